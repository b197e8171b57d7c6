# The program's own version block is made from the project version. Its source
# is an interface source, so every program linked with the platform layer
# compiles it in (an object in a static library would be left out, since no
# code refers to it).
foreach(part MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    set(MIMOZABS_VERSION_${part} 0)
  else()
    set(MIMOZABS_VERSION_${part} ${PROJECT_VERSION_${part}})
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/src/platform/own_version_block.cpp.in
               ${PROJECT_BINARY_DIR}/generated/own_version_block.cpp @ONLY)
target_sources(mimozabs_platform INTERFACE ${PROJECT_BINARY_DIR}/generated/own_version_block.cpp)
