# One GoogleTest executable per feature folder, registered with CTest as one
# test. Widgets run on the offscreen platform; web views without the sandbox,
# which needs privileges CI does not have.
#
#   corvessen_add_test(NAME name SOURCES ... [LIBRARIES ...] [WRAPPER script] [TIMEOUT s])
function(corvessen_add_test)
    cmake_parse_arguments(ARG "" "NAME;WRAPPER;TIMEOUT" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    corvessen_target(${ARG_NAME})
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
