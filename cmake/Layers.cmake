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
function(mimozabs_layer_tests name)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE mimozabs_engine GTest::gtest GTest::gtest_main)
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(test_${name} PRIVATE
      MIMOZABS_SOURCE_DIR="${PROJECT_SOURCE_DIR}" MIMOZABS_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${name})
  include(${PROJECT_SOURCE_DIR}/tests/${name}/tests.cmake OPTIONAL)
endfunction()
