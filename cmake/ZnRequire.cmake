# zn_require_pkg(<prefix> <pkg-config module> <apt package>)
# Finds a pkg-config module as an imported target PkgConfig::<prefix>, or stops with the apt-get
# line that installs it.
find_package(PkgConfig REQUIRED)
function(zn_require_pkg prefix module apt)
    pkg_check_modules(${prefix} QUIET IMPORTED_TARGET GLOBAL ${module})
    if(NOT ${prefix}_FOUND)
        message(FATAL_ERROR "${module} not found. Install it with: apt-get install -y ${apt}")
    endif()
endfunction()

# zn_add_gtest(<target> SOURCES ... LIBS ... [TIMEOUT s] [LABELS ...])
# Builds one GoogleTest executable and registers every test case as its own CTest entry.
include(GoogleTest)
function(zn_add_gtest target)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 60)
    endif()
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
        PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}" ${ARG_PROPERTIES})
endfunction()
