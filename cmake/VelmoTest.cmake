# velmo_add_test(name SOURCES ... LIBS ...)
# One QtTest executable registered with CTest. Every run gets the offscreen
# platform, a fixed time zone, and a fresh temporary current folder and
# runtime folder (made by tests/run-in-temp.sh), so tests never share a
# database or a second-copy lock.
#
# velmo_add_store_test(name SOURCES ... LIBS ...) is the same for a test of
# the data layer: it links no widget, so it builds with the windows off.
function(velmo_add_store_test name)
    velmo_add_test(${name} ${ARGN} SUPPORT velmo_store_testsupport)
endfunction()

function(velmo_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT;SUPPORT" "SOURCES;LIBS" ${ARGN})
    if(NOT T_SUPPORT)
        set(T_SUPPORT velmo_testsupport)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_SUPPORT} ${T_LIBS} Qt6::Test)
    add_test(NAME ${name}
             COMMAND ${PROJECT_SOURCE_DIR}/tests/run-in-temp.sh $<TARGET_FILE:${name}>)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Asia/Hong_Kong;LC_ALL=C.UTF-8;VELMO_HELP_DIR=${PROJECT_SOURCE_DIR}/help")
endfunction()
