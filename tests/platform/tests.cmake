# The version that the program's own version block must show: the project
# version in four parts.
set(version_parts ${PROJECT_VERSION_MAJOR})
foreach(part MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND version_parts 0)
  else()
    list(APPEND version_parts ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN version_parts "." four_part_version)
target_compile_definitions(test_platform PRIVATE MIMOZABS_TEST_PROJECT_VERSION="${four_part_version}")

# mimozabs-inspect over the fixtures: what a maintainer sees. The Windows
# build's tool is compared with the Linux one in scripts/test.sh instead.
if(CMAKE_CROSSCOMPILING)
  return()
endif()
# mimozabs-inspect over the fixtures: what a maintainer sees.
set(data ${PROJECT_SOURCE_DIR}/tests/platform/data)
add_test(NAME inspect.version.fixture
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:mimozabs-inspect>
                 "-DARGS=version;${data}/version/version_fixture.dll"
                 -DEXPECTED=${data}/version/version_fixture.expected
                 -P ${PROJECT_SOURCE_DIR}/tests/platform/inspect_output.cmake)
add_test(NAME inspect.settings.fixture
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:mimozabs-inspect>
                 "-DARGS=settings;${data}/settings/ytk.ini"
                 -DEXPECTED=${data}/settings/ytk.ini.expected
                 -P ${PROJECT_SOURCE_DIR}/tests/platform/inspect_output.cmake)
# Numbers with a leading blank read as the pass reads them.
add_test(NAME inspect.settings.numbers
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:mimozabs-inspect>
                 "-DARGS=settings;${data}/settings/numbers/ytk.ini"
                 -DEXPECTED=${data}/settings/numbers/ytk.ini.expected
                 -P ${PROJECT_SOURCE_DIR}/tests/platform/inspect_output.cmake)
set_tests_properties(inspect.version.fixture inspect.settings.fixture inspect.settings.numbers
                     PROPERTIES LABELS platform)
