# The Windows build of the host beside the Linux one: when Debian's mingw-w64 cross compiler is
# installed, build/win32 is configured with cmake/toolchain-mingw-w64.cmake and built with the
# rest (the core, the Win32 files, zephyrnest-probe.exe and the Windows tests, nothing else).
# tests/host/win32.wine.test.mjs runs them under wine.
include_guard(GLOBAL)
find_program(ZN_MINGW_CXX x86_64-w64-mingw32-g++-posix)
option(ZN_BUILD_WIN32 "Cross-compile the Windows host core and its tests into build/win32" ON)
if(NOT ZN_BUILD_WIN32)
    return()
endif()
if(NOT ZN_MINGW_CXX)
    message(WARNING "x86_64-w64-mingw32-g++-posix missing: the Windows build is skipped "
                    "(apt-get install -y g++-mingw-w64-x86-64-posix)")
    return()
endif()

include(ExternalProject)
set(win32_args
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-mingw-w64.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DZN_BUILD_SERVER=OFF
    -DZN_BUILD_BENCH=OFF
    -DZN_BUILD_TESTS=ON)
if(CMAKE_CXX_COMPILER_LAUNCHER)
    list(APPEND win32_args -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
                           -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER})
endif()
ExternalProject_Add(zn_win32
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/win32
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    CMAKE_ARGS ${win32_args}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)
