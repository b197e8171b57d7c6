# Tests of the windows, included from src/ui/qt/CMakeLists.txt.
set(ui_tests ${PROJECT_SOURCE_DIR}/tests/ui)

# The shape's plain part, with GoogleTest.
add_executable(test_ui_region ${ui_tests}/region_data_test.cpp)
target_link_libraries(test_ui_region PRIVATE mimozabs_region GTest::gtest GTest::gtest_main)
target_include_directories(test_ui_region PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(test_ui_region PRIVATE MIMOZABS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(test_ui_region DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ui)

# The setup dialog's shared rules, without a toolkit.
add_executable(test_ui_setup_controller ${ui_tests}/setup_controller_test.cpp)
target_link_libraries(test_ui_setup_controller PRIVATE mimozabs_ui_common GTest::gtest GTest::gtest_main)
target_include_directories(test_ui_setup_controller PRIVATE ${PROJECT_SOURCE_DIR}/tests)
gtest_discover_tests(test_ui_setup_controller DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ui)

# The progress bar's rule, without a toolkit.
add_executable(test_ui_progress_rule ${ui_tests}/progress_rule_test.cpp)
target_link_libraries(test_ui_progress_rule PRIVATE GTest::gtest GTest::gtest_main)
target_include_directories(test_ui_progress_rule PRIVATE ${PROJECT_SOURCE_DIR}/src)
gtest_discover_tests(test_ui_progress_rule DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ui)

# mimozabs-inspect region on kept pictures.
set(region_fixtures ${ui_tests}/fixtures)
foreach(picture IN ITEMS progress_folder holes24)
  if(picture STREQUAL progress_folder)
    set(file ${PROJECT_SOURCE_DIR}/src/ui/common/resources/progress_folder.bmp)
  else()
    set(file ${region_fixtures}/${picture}.bmp)
  endif()
  add_test(NAME inspect_region_${picture}
           COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:mimozabs-inspect> -DPICTURE=${file}
                   -DEXPECTED=${region_fixtures}/${picture}.region -P ${ui_tests}/inspect_region.cmake)
endforeach()
add_test(NAME inspect_region_refused
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:mimozabs-inspect>
                 -DPICTURE=${region_fixtures}/too_many_runs.bmp
                 "-DREFUSAL=ﾋﾞｯﾄﾏｯﾌﾟの形状が不適です" -P ${ui_tests}/inspect_region.cmake)
add_test(NAME inspect_region_unreadable
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:mimozabs-inspect>
                 -DPICTURE=${region_fixtures}/no_such_picture.bmp
                 "-DREFUSAL=mimozabs-inspect: cannot read '${region_fixtures}/no_such_picture.bmp': No such file or directory"
                 -P ${ui_tests}/inspect_region.cmake)
# A picture that only the toolkit reads gives the same shape as the bitmap.
add_test(NAME inspect_region_holes_png
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:mimozabs-inspect> -DPICTURE=${region_fixtures}/holes.png
                 -DEXPECTED=${region_fixtures}/holes24.region -P ${ui_tests}/inspect_region.cmake)
set_tests_properties(inspect_region_progress_folder inspect_region_holes24 inspect_region_holes_png inspect_region_refused
                     inspect_region_unreadable PROPERTIES LABELS ui)

find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME ui_pictures_match_generator
           COMMAND ${CMAKE_COMMAND} -DPYTHON=${Python3_EXECUTABLE}
                   -DSOURCE=${PROJECT_SOURCE_DIR}/src/ui/common/resources
                   -DOUT=${CMAKE_CURRENT_BINARY_DIR}/drawn_pictures -P ${ui_tests}/pictures_match.cmake)
  set_tests_properties(ui_pictures_match_generator PROPERTIES LABELS ui)
endif()

# The windows, with Qt Test on the offscreen platform: one program per file.
set(CMAKE_AUTOMOC ON)
foreach(name IN ITEMS rgn form_dll about_form setup_form real_pass)
  add_executable(test_ui_${name} ${ui_tests}/${name}_test.cpp ${ui_tests}/ui_test_support.h)
  target_link_libraries(test_ui_${name} PRIVATE mimozabs_ui Qt6::Test)
  target_include_directories(test_ui_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${ui_tests})
  add_test(NAME ui_${name} COMMAND test_ui_${name})
  set_tests_properties(ui_${name} PROPERTIES LABELS ui ENVIRONMENT
                       "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${ui_tests}/lsan.supp")
endforeach()

# The program itself, copied into a host folder and started as the host does.
if(TARGET mimozabs)
  add_executable(test_ui_program ${ui_tests}/program_test.cpp ${ui_tests}/program_host.h ${ui_tests}/ui_test_support.h)
  target_link_libraries(test_ui_program PRIVATE mimozabs_ui Qt6::Test)
  target_include_directories(test_ui_program PRIVATE ${PROJECT_SOURCE_DIR}/tests ${ui_tests})
  target_compile_definitions(test_ui_program PRIVATE MIMOZABS_PROGRAM="$<TARGET_FILE:mimozabs>")
  add_dependencies(test_ui_program mimozabs)
  add_test(NAME ui_program COMMAND test_ui_program)
  set_tests_properties(ui_program PROPERTIES LABELS ui ENVIRONMENT
                       "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${ui_tests}/lsan.supp")
endif()

# The real shaped window on an X screen: xvfb-run gives one. Screenshots go
# to <build>/screenshots.
add_executable(test_ui_screen ${ui_tests}/screen_test.cpp ${ui_tests}/ui_test_support.h ${ui_tests}/x_server.h
               ${ui_tests}/program_host.h)
target_link_libraries(test_ui_screen PRIVATE mimozabs_ui Qt6::Test)
target_include_directories(test_ui_screen PRIVATE ${PROJECT_SOURCE_DIR}/tests ${ui_tests})
target_compile_definitions(test_ui_screen PRIVATE MIMOZABS_SCREENSHOT_DIR="${PROJECT_BINARY_DIR}/screenshots")
# The titles as the X server holds them, read through the X library.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(test_ui_screen PRIVATE PkgConfig::XCB)
if(TARGET mimozabs)
  target_compile_definitions(test_ui_screen PRIVATE MIMOZABS_PROGRAM="$<TARGET_FILE:mimozabs>")
  add_dependencies(test_ui_screen mimozabs)
endif()
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  add_test(NAME ui_screen
           COMMAND ${XVFB_RUN} -a -s "-screen 0 1024x768x24" $<TARGET_FILE:test_ui_screen>)
  set_tests_properties(ui_screen PROPERTIES LABELS "ui;xvfb" ENVIRONMENT
                       "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${ui_tests}/lsan.supp")
endif()

# Real passes against the sample site.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  foreach(target test_ui_real_pass test_ui_screen)
    target_compile_definitions(${target} PRIVATE MIMOZABS_PYTHON="${Python3_EXECUTABLE}"
                               MIMOZABS_SITE_SCRIPT="${PROJECT_SOURCE_DIR}/tests/site/site.py")
  endforeach()
endif()
