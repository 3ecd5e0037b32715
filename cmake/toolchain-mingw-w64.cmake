# Cross-compiles for Windows x64 with Debian's mingw-w64 (apt-get install -y g++-mingw-w64-x86-64-posix).
# The posix thread model: the default (win32) one has no std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZN_MINGW_TRIPLET x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER ${ZN_MINGW_TRIPLET}-gcc-posix)
find_program(CMAKE_CXX_COMPILER ${ZN_MINGW_TRIPLET}-g++-posix)
find_program(CMAKE_RC_COMPILER ${ZN_MINGW_TRIPLET}-windres)
if(NOT CMAKE_CXX_COMPILER)
    message(FATAL_ERROR "${ZN_MINGW_TRIPLET}-g++-posix not found. Install it with: "
                        "apt-get install -y g++-mingw-w64-x86-64-posix")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${ZN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained executable: no MinGW runtime DLLs to ship or to find under wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
