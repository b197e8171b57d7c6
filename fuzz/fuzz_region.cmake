include(${PROJECT_SOURCE_DIR}/src/ui/common/region_core.cmake)
target_link_libraries(fuzz_region PRIVATE mimozabs_region)
