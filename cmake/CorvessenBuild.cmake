# Project-wide compiler settings, ccache and the shared precompiled header.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

# Executables and shared libraries land side by side so that the host, the
# demo platform and the tests find libApp, libtoolkit and libplatform.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib")

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    # Precompiled headers change mtimes and defines on every rebuild; these
    # sloppiness settings let ccache still hit. Paths are taken relative to the
    # checkout, so that a fresh clone in another folder (CI) hits too.
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
        CCACHE_NOHASHDIR=true
        ${CCACHE_PROGRAM})
endif()

set(CORVESSEN_PCH_HEADER "${CMAKE_CURRENT_LIST_DIR}/corvessen_pch.h")

# CI builds treat every warning as an error, so that a warning never lands.
option(CORVESSEN_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

# `scripts/test --sanitize` builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; undefined behaviour stops the program, so that a
# test fails instead of printing a report nobody reads.
option(CORVESSEN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(CORVESSEN_SANITIZE)
    set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    # -O1, as the sanitizers' own documentation advises: g++ at -O2 with them
    # takes many times as long on the large parsers, and -O1 keeps stacks
    # readable while the instrumented code still runs at a usable speed.
    # -g1 keeps the line tables a report's stack needs and drops the rest of
    # the debug information, which made up most of the build's time and disk.
    add_compile_options(${sanitizers} -O1 -g1)
    add_link_options(${sanitizers})
endif()

# Qt's keywords (signals, slots, emit, foreach) would clash with other
# libraries' names; the code spells them Q_SIGNALS, Q_SLOTS and Q_EMIT.
add_compile_definitions(QT_NO_KEYWORDS)

# Warnings and the shared precompiled header. A precompiled header costs
# about 150 MB of disk and a compile of its own, so only a library of at least
# CORVESSEN_PCH_MIN_SOURCES sources gets one; programs (tests, fuzz targets,
# benchmarks, tools) and libraries marked FEW_SOURCES go without. With a
# header for every library the build outgrew a CI machine's disk.
set(CORVESSEN_PCH_MIN_SOURCES 12)

function(corvessen_target target)
    cmake_parse_arguments(ARG "FEW_SOURCES" "" "" ${ARGN})
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
    if(CORVESSEN_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE" AND NOT ARG_FEW_SOURCES)
        # A library's sources are listed by its folder's CMakeLists.txt, read
        # after this call: count them once the whole project is read. (A
        # deferred call reads its arguments when it runs, so the name is
        # written into it now.)
        cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}\"
            CALL _corvessen_precompile_if_large ${target})")
    endif()
endfunction()

function(_corvessen_precompile_if_large target)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count GREATER_EQUAL CORVESSEN_PCH_MIN_SOURCES)
        target_precompile_headers(${target} PRIVATE "${CORVESSEN_PCH_HEADER}")
    endif()
endfunction()

include(CorvessenLayers)
