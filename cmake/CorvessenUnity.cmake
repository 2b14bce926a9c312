# The sources that a unity build compiles on their own: each defines a
# file-local name (in an anonymous namespace, or static) that another source
# of the same target defines too, or an overload that makes another source's
# call ambiguous. A new source that clashes fails to compile with
# "redefinition of", "conflicting declaration" or "is ambiguous": list it in
# CorvessenUnityApart.cmake, or give the name a spelling of its own.
#
#   corvessen_unity_apart(target source...)   paths from the repository root

function(corvessen_unity_apart target)
    set_property(GLOBAL APPEND PROPERTY corvessen_unity_apart "${target}")
    set_property(GLOBAL PROPERTY corvessen_unity_apart_${target} ${ARGN})
endfunction()

# Run once the whole project is read: a source's property belongs to the
# folder that made its target.
function(_corvessen_unity_mark_apart)
    get_property(targets GLOBAL PROPERTY corvessen_unity_apart)
    foreach(target IN LISTS targets)
        if(NOT TARGET ${target})
            continue()
        endif()
        get_property(sources GLOBAL PROPERTY corvessen_unity_apart_${target})
        list(TRANSFORM sources PREPEND "${PROJECT_SOURCE_DIR}/")
        # A listed source that its target no longer has (renamed, moved,
        # dropped) would keep the list from saying what is apart.
        get_target_property(listed ${target} SOURCES)
        get_target_property(own_dir ${target} SOURCE_DIR)
        set(own "")
        foreach(source IN LISTS listed)
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${own_dir}" NORMALIZE)
            list(APPEND own "${source}")
        endforeach()
        foreach(source IN LISTS sources)
            if(NOT source IN_LIST own)
                message(FATAL_ERROR "CorvessenUnityApart.cmake: ${target} has no source ${source}")
            endif()
        endforeach()
        set_source_files_properties(${sources} TARGET_DIRECTORY ${target}
            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL _corvessen_unity_mark_apart)

include(CorvessenUnityApart)
