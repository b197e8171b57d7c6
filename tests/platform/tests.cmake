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
