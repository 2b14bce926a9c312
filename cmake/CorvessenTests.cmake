# One GoogleTest executable per feature folder, registered with CTest as one
# test. Widgets run on the offscreen platform; web views without the sandbox,
# which needs privileges CI does not have.
#
#   corvessen_add_test(NAME name SOURCES ... [LIBRARIES ...] [WRAPPER script] [TIMEOUT s])

find_package(Qt6 REQUIRED COMPONENTS Test)
# Qt Test defines the build and source folder of each program for
# QFINDTESTDATA, which no test uses; a definition that differs between
# programs would keep them from sharing one precompiled header.
get_target_property(qt_test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${qt_test_definitions}")

# The tests' own code drives the libraries, which are built as the program
# ships: it is compiled at -O1, which takes a fifth less time than -O2 (a
# Debug build keeps -O0, the sanitized build has -O1 throughout).
set(corvessen_test_code_options $<$<NOT:$<CONFIG:Debug>>:-O1>)
# The sanitized build instruments what ships and the demo platform, its
# peer; the tests' own code, over half of that build's compile time, is
# compiled without the checks and still links the runtime (see README.md).
if(CORVESSEN_SANITIZE)
    list(APPEND corvessen_test_code_options -fno-sanitize=all)
endif()

# The test programs' precompiled header, made once (see CorvessenBuild.cmake):
# what every test program links, and so every definition all of them have.
if(CORVESSEN_PCH_SHARED)
    set(source "${CMAKE_BINARY_DIR}/corvessen_pch_tests.cpp")
    if(NOT EXISTS "${source}")
        file(WRITE "${source}" "")
    endif()
    add_library(corvessen_pch_tests OBJECT EXCLUDE_FROM_ALL "${source}")
    set_target_properties(corvessen_pch_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
    corvessen_warnings(corvessen_pch_tests)
    target_compile_options(corvessen_pch_tests PRIVATE ${corvessen_test_code_options})
    target_link_libraries(corvessen_pch_tests PRIVATE
        GTest::gtest Qt6::Widgets Qt6::Network Qt6::Test QCoro6::Core QCoro6::Network)
    target_precompile_headers(corvessen_pch_tests PRIVATE
        "${CMAKE_CURRENT_LIST_DIR}/corvessen_pch_tests.h")
endif()

# Gives a test program, or a library of the tests, the tests' precompiled header.
function(corvessen_test_target target)
    corvessen_target(${target})
    target_compile_options(${target} PRIVATE ${corvessen_test_code_options})
    if(CORVESSEN_PCH_SHARED)
        set_property(TARGET ${target} PROPERTY CORVESSEN_PCH_DONOR corvessen_pch_tests)
    endif()
endfunction()

function(corvessen_add_test)
    cmake_parse_arguments(ARG "" "NAME;WRAPPER;TIMEOUT" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    corvessen_test_target(${ARG_NAME})
    target_link_libraries(${ARG_NAME} PRIVATE test_support ${ARG_LIBRARIES})
    set(command $<TARGET_FILE:${ARG_NAME}>)
    if(ARG_WRAPPER)
        set(command "${ARG_WRAPPER}" ${command})
    endif()
    add_test(NAME ${ARG_NAME} COMMAND ${command})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 600)
    endif()
    set_tests_properties(${ARG_NAME} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QT_LOGGING_RULES=qt.qpa.*=false")
endfunction()
