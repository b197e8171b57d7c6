# The program's own version block is made from the project version.
foreach(part MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    set(MIMOZABS_VERSION_${part} 0)
  else()
    set(MIMOZABS_VERSION_${part} ${PROJECT_VERSION_${part}})
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/src/platform/own_version.h.in
               ${PROJECT_BINARY_DIR}/generated/platform/own_version.h @ONLY)
target_include_directories(mimozabs_platform PRIVATE ${PROJECT_BINARY_DIR}/generated)
