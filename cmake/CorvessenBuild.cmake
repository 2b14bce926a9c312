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

# Unity builds: each target's sources are compiled in batches, one
# translation unit per batch, so that the project's headers are parsed and
# their templates instantiated once per batch rather than once per source.
# Sources whose file-local names clash with another's in the same target are
# listed in CorvessenUnity.cmake and compiled on their own.
# The fuzzing build compiles copies of the layers' sources in another
# folder, where the list does not reach: it keeps one source per unit.
option(CORVESSEN_UNITY_BUILD "Compile each target's sources in batches" ON)
if(CORVESSEN_UNITY_BUILD AND NOT CORVESSEN_FUZZ)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
    include(CorvessenUnity)
endif()

# lld links the programs and shared libraries in an eighth of GNU ld's time.
find_program(CORVESSEN_LLD ld.lld)
if(CORVESSEN_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# CI builds treat every warning as an error, so that a warning never lands.
option(CORVESSEN_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

# `scripts/test --sanitize` builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; undefined behaviour stops the program, so that a
# test fails instead of printing a report nobody reads.
option(CORVESSEN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(CORVESSEN_SANITIZE)
    set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    # Three of UBSan's checks were two fifths of a product source's compile
    # time and add little here (see README.md): a null access faults and
    # AddressSanitizer reports it with its stack; x86-64 performs a
    # misaligned access correctly (g++ makes one check of null and alignment:
    # both go, or neither saves); and the access a wrapped-around pointer
    # leads to is checked. The fuzzing build keeps all three for the parsers.
    list(APPEND sanitizers -fno-sanitize=null,alignment,pointer-overflow)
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

# Warnings and the precompiled headers. Parsing Qt, the standard library and
# GoogleTest is most of what a translation unit costs, and a precompiled
# header costs a compile of its own and about 150 MB of disk: with g++ the
# build makes one header for each kind of target and every target of that
# kind reuses it (REUSE_FROM), instead of one per library. The kinds differ
# in the definitions their headers are parsed with, which g++ checks when it
# loads a header (-Winvalid-pch, an error in CI): the libraries that forbid
# casts from ASCII (QT_NO_CAST_FROM_ASCII), every other library and program,
# and the test programs, whose header adds GoogleTest and Qt Test
# (CorvessenTests.cmake). A target that links no Qt goes without. Other
# compilers (clang++ in the fuzzing build) keep a header per library of at
# least CORVESSEN_PCH_MIN_SOURCES sources that is not marked FEW_SOURCES.
set(CORVESSEN_PCH_MIN_SOURCES 12)
set(CORVESSEN_PCH_SHARED OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(CORVESSEN_PCH_SHARED ON)
endif()

# The warnings of every target. -Wpedantic also decides how g++ parses (it
# leaves __cpp_runtime_arrays undefined), so a precompiled header must be
# made with it too.
function(corvessen_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
    # g++ takes every source of a unity batch for an included header, and
    # warns of a type of its anonymous namespace in a coroutine's frame.
    get_target_property(unity ${target} UNITY_BUILD)
    if(unity)
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    if(CORVESSEN_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

function(corvessen_target target)
    cmake_parse_arguments(ARG "FEW_SOURCES" "" "" ${ARGN})
    corvessen_warnings(${target})
    get_target_property(type ${target} TYPE)
    if(NOT CORVESSEN_PCH_SHARED AND (ARG_FEW_SOURCES OR type STREQUAL "EXECUTABLE"))
        return()
    endif()
    # A target's sources and definitions are set by its folder's
    # CMakeLists.txt, read after this call: choose once the whole project is
    # read. (A deferred call reads its arguments when it runs, so the name is
    # written into it now.)
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}\"
        CALL _corvessen_precompile ${target})")
endfunction()

# The target whose precompiled header the targets of one kind reuse: an
# object library of one empty source, with the definitions that every target
# of that kind has and no others.
function(_corvessen_pch_donor donor)
    if(TARGET ${donor})
        return()
    endif()
    set(source "${CMAKE_BINARY_DIR}/${donor}.cpp")
    if(NOT EXISTS "${source}")
        file(WRITE "${source}" "")
    endif()
    add_library(${donor} OBJECT EXCLUDE_FROM_ALL "${source}")
    set_target_properties(${donor} PROPERTIES AUTOMOC OFF AUTORCC OFF)
    corvessen_warnings(${donor})
    # Qt Core alone brings the definitions every program of Qt has
    # (QT_CORE_LIB, QT_NO_DEBUG), the include folders of Gui and Widgets
    # none: the header's parse does not depend on them.
    target_link_libraries(${donor} PRIVATE Qt6::Core QCoro6::Core)
    target_include_directories(${donor} PRIVATE
        $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
    if(donor STREQUAL "corvessen_pch_checked")
        target_compile_definitions(${donor} PRIVATE QT_NO_CAST_FROM_ASCII)
    endif()
    target_precompile_headers(${donor} PRIVATE "${CORVESSEN_PCH_HEADER}")
endfunction()

# Whether `target` links Qt, directly or through the project's libraries: a
# target without Qt lacks the definitions the shared headers are made with.
function(_corvessen_links_qt result target)
    set(${result} FALSE PARENT_SCOPE)
    set(pending ${target})
    set(seen "")
    while(pending)
        list(POP_FRONT pending item)
        if(item IN_LIST seen OR NOT TARGET "${item}")
            continue()
        endif()
        list(APPEND seen ${item})
        if(item MATCHES "^Qt6::")
            set(${result} TRUE PARENT_SCOPE)
            return()
        endif()
        get_target_property(imported ${item} IMPORTED)
        if(imported)
            continue()
        endif()
        foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
            get_target_property(links ${item} ${property})
            if(links)
                list(APPEND pending ${links})
            endif()
        endforeach()
    endwhile()
endfunction()

function(_corvessen_precompile target)
    get_target_property(explicit ${target} CORVESSEN_PCH_DONOR)
    if(explicit)
        target_precompile_headers(${target} REUSE_FROM ${explicit})
        return()
    endif()
    if(CORVESSEN_PCH_SHARED)
        _corvessen_links_qt(links_qt ${target})
        if(NOT links_qt)
            return()
        endif()
        get_target_property(definitions ${target} COMPILE_DEFINITIONS)
        if("QT_NO_CAST_FROM_ASCII" IN_LIST definitions)
            set(donor corvessen_pch_checked)
        else()
            set(donor corvessen_pch_plain)
        endif()
        _corvessen_pch_donor(${donor})
        target_precompile_headers(${target} REUSE_FROM ${donor})
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count GREATER_EQUAL CORVESSEN_PCH_MIN_SOURCES)
        target_precompile_headers(${target} PRIVATE "${CORVESSEN_PCH_HEADER}")
    endif()
endfunction()

include(CorvessenLayers)
