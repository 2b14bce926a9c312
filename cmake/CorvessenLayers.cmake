# Layers: each folder of a library is a target of its own, and a target sees
# only the headers of the folders it links. Every header is included by its
# path from the repository root ("app/auth/auth_gate.h"), so a target's include
# root is a folder of links that holds its own folder's path alone; linking a
# layer adds that layer's root. An include that points the wrong way, or at a
# folder the target does not link, then fails to compile.

set(CORVESSEN_LAYER_ROOTS "${CMAKE_BINARY_DIR}/layer_roots")

# Gives `target` an include root holding `path` (a folder or a file, relative
# to the repository root) under its own relative path.
function(corvessen_expose target path)
    set(root "${CORVESSEN_LAYER_ROOTS}/${target}")
    get_filename_component(parent "${root}/${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    if(NOT EXISTS "${root}/${path}")
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${path}" "${root}/${path}" SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC "${root}")
endfunction()

# corvessen_layer(name PATHS folder-or-file... [DEPENDS layer-or-library...]
#                 [FEW_SOURCES])
#
# An object library whose objects go into the library that links it
# directly; what it may use is exactly what DEPENDS names. A layer of a few
# sources says FEW_SOURCES: where each library has a precompiled header of its
# own (not with g++, see CorvessenBuild.cmake), it goes without.
function(corvessen_layer name)
    cmake_parse_arguments(ARG "FEW_SOURCES" "" "PATHS;DEPENDS" ${ARGN})
    add_library(${name} OBJECT)
    if(ARG_FEW_SOURCES)
        corvessen_target(${name} FEW_SOURCES)
    else()
        corvessen_target(${name})
    endif()
    foreach(path IN LISTS ARG_PATHS)
        corvessen_expose(${name} "${path}")
    endforeach()
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()
