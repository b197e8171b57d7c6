# Tests of the Win32 windows under Wine, included from
# src/ui/win32/CMakeLists.txt. The windows need a display: xvfb-run gives each
# run a virtual one, and scripts/wine-run.sh a private Wine prefix (Japanese
# locale, the window font mapped to IPAPGothic) that keeps that display.
set(ui_win32_tests ${PROJECT_SOURCE_DIR}/tests/ui_win32)
find_program(XVFB_RUN xvfb-run)

add_executable(test_ui_win32
    ${ui_win32_tests}/win32_test_main.cpp
    ${ui_win32_tests}/form_dll_test.cpp
    ${ui_win32_tests}/about_form_test.cpp
    ${ui_win32_tests}/setup_form_test.cpp
    ${MIMOZABS_UI_RESOURCES})
target_include_directories(test_ui_win32 PRIVATE ${PROJECT_SOURCE_DIR}/tests ${ui_win32_tests}
                           ${MIMOZABS_UI_RESOURCE_INCLUDES})
target_link_libraries(test_ui_win32 PRIVATE mimozabs_ui_win32 GTest::gtest)
target_link_options(test_ui_win32 PRIVATE -mconsole)

if(XVFB_RUN)
  add_test(NAME ui_win32_windows
           COMMAND ${XVFB_RUN} -a -s "-screen 0 1024x768x24"
                   ${CMAKE_COMMAND} -E env MIMOZABS_WINE_KEEP_DISPLAY=1
                   ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh $<TARGET_FILE:test_ui_win32>)
  set_tests_properties(ui_win32_windows PROPERTIES LABELS "ui;wine;xvfb" TIMEOUT 300)
endif()

# The program itself, started as the host starts it; with the sample site's
# address in MIMOZABS_SITE_BASE also a real pass with screenshots.
add_executable(test_ui_win32_program ${ui_win32_tests}/win32_test_main.cpp ${ui_win32_tests}/program_test.cpp)
target_include_directories(test_ui_win32_program PRIVATE ${PROJECT_SOURCE_DIR}/tests ${ui_win32_tests})
# ws2_32: the sample site's control requests (tests/support/sample_site.h).
target_link_libraries(test_ui_win32_program PRIVATE mimozabs_ui_win32 GTest::gtest ws2_32)
target_link_options(test_ui_win32_program PRIVATE -mconsole)
# Wine reaches the Linux file system as drive Z:.
target_compile_definitions(test_ui_win32_program PRIVATE MIMOZABS_PROGRAM="Z:$<TARGET_FILE:mimozabs>")
add_dependencies(test_ui_win32_program mimozabs)
