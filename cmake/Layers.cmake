# The folder of each layer that holds its per-system code: src/NAME/win32 in
# the Windows build, src/NAME/posix otherwise.
if(WIN32)
  set(MIMOZABS_SYSTEM_FOLDER win32)
else()
  set(MIMOZABS_SYSTEM_FOLDER posix)
endif()

# mimozabs_layer(NAME DEPS...): a static library of every .cpp in src/NAME (and
# its per-system folder, which only the platform layer has), linked to the
# layers it builds on. A layer may add its own settings in src/NAME/layer.cmake.
function(mimozabs_layer name)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp
       ${PROJECT_SOURCE_DIR}/src/${name}/${MIMOZABS_SYSTEM_FOLDER}/*.cpp)
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(mimozabs_${name} STATIC ${sources})
  target_include_directories(mimozabs_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(dep ${ARGN})
    target_link_libraries(mimozabs_${name} PUBLIC mimozabs_${dep})
  endforeach()
  include(${PROJECT_SOURCE_DIR}/src/${name}/layer.cmake OPTIONAL)
endfunction()

# mimozabs_layer_tests(NAME): one GoogleTest binary test_NAME of every .cpp in
# tests/NAME. tests/NAME/tests.cmake may add settings or further targets.
#
# Files named *_win32_test.cpp test Windows services and build only for
# Windows; the files in MIMOZABS_POSIX_ONLY_TESTS test POSIX services (or use
# them to drive the test) and build only for Linux.
set(MIMOZABS_POSIX_ONLY_TESTS
    # starting programs with posix_spawn, the flock mark, links and modes
    platform/process_test.cpp platform/test_child.cpp platform/planted_link_test.cpp
    platform/single_instance_test.cpp platform/files_test.cpp platform/temp_files_test.cpp
    # iconv as the reference reading
    platform/codec_iconv_test.cpp text/page_convert_test.cpp
    # the tool and children run through fork, kill and the shell
    text/inspect_convert_test.cpp store/merge_kill_test.cpp store/xmltv_kill_test.cpp
    app/pass_faults_test.cpp app/pass_leftovers_test.cpp
    # symbolic links planted in the host's folders
    app/pass_hostile_folders_test.cpp
    # passes in forked children against sample sites of their own
    app/pass_downloader_test.cpp
    # the https sample site with a test CA made by openssl, started per test
    fetch/downloader_https_test.cpp
    # XMLTV's validator and Python's XML parser run on the written file
    app/pass_xmltv_test.cpp)

function(mimozabs_layer_tests name)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  if(WIN32)
    foreach(file ${MIMOZABS_POSIX_ONLY_TESTS})
      list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/tests/${file})
    endforeach()
  else()
    list(FILTER sources EXCLUDE REGEX "_win32_test\\.cpp$")
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE mimozabs_engine GTest::gtest GTest::gtest_main)
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(WIN32)
    # The sample site's control requests (tests/support/sample_site.h).
    target_link_libraries(test_${name} PRIVATE ws2_32)
  endif()
  target_compile_definitions(test_${name} PRIVATE
      MIMOZABS_SOURCE_DIR="${PROJECT_SOURCE_DIR}" MIMOZABS_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(CMAKE_CROSSCOMPILING)
    # One test per program, run under the emulator (Wine) by ctest.
    add_test(NAME test_${name} COMMAND test_${name} --gtest_brief=1)
    set_tests_properties(test_${name} PROPERTIES LABELS ${name})
  else()
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${name})
  endif()
  include(${PROJECT_SOURCE_DIR}/tests/${name}/tests.cmake OPTIONAL)
endfunction()
