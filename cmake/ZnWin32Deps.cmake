# Libraries of the Windows build that Debian ships only for Linux, used in forms that need no
# Linux binary:
#   zn_win32_boost  Boost's headers (Boost.JSON header-only, compiled once in
#                   src/main/win32_boost_json.cpp)
#   GTest::gtest, GTest::gtest_main, GTest::gmock  built from the sources of libgtest-dev
include_guard(GLOBAL)

# The host's /usr/include cannot go on the cross compiler's path (its C library headers would
# win), so Boost alone is reached through a folder holding a link to it.
set(ZN_BOOST_ROOT /usr/include/boost CACHE PATH "Boost headers for the Windows build")
if(NOT EXISTS ${ZN_BOOST_ROOT}/json.hpp)
    message(FATAL_ERROR "Boost.JSON headers not found. Install them with: apt-get install -y libboost-json1.81-dev")
endif()
set(boost_link_dir ${CMAKE_BINARY_DIR}/win32-boost-include)
file(MAKE_DIRECTORY ${boost_link_dir})
file(CREATE_LINK ${ZN_BOOST_ROOT} ${boost_link_dir}/boost SYMBOLIC)
add_library(zn_win32_boost INTERFACE)
target_include_directories(zn_win32_boost SYSTEM INTERFACE ${boost_link_dir})
target_compile_definitions(zn_win32_boost INTERFACE BOOST_JSON_NO_LIB BOOST_CONTAINER_NO_LIB BOOST_ALL_NO_LIB)

if(ZN_BUILD_TESTS AND NOT TARGET GTest::gtest)
    set(ZN_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
    if(NOT EXISTS ${ZN_GTEST_SOURCE}/CMakeLists.txt)
        message(FATAL_ERROR "GoogleTest sources not found. Install them with: apt-get install -y libgtest-dev libgmock-dev")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${ZN_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(lib gtest gtest_main gmock)
        if(NOT TARGET GTest::${lib})
            add_library(GTest::${lib} ALIAS ${lib})
        endif()
    endforeach()
endif()
