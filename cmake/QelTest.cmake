# qel_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [GUI])
# One test program per unit; GUI programs get a QApplication, the others a QCoreApplication.
function(qel_add_test name)
    cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    if(T_GUI)
        target_link_libraries(${name} PRIVATE qel_test_gui_main)
    else()
        target_link_libraries(${name} PRIVATE qel_test_main)
    endif()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
    gtest_discover_tests(${name}
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        DISCOVERY_TIMEOUT 60)
endfunction()
