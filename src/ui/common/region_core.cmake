# The window shape's plain part (no toolkit): region data and the bitmap
# reader, shared by both builds' progress windows, mimozabs-inspect and the
# fuzz target.
if(NOT TARGET mimozabs_region)
  add_library(mimozabs_region STATIC
      ${PROJECT_SOURCE_DIR}/src/ui/common/region_data.cpp
      ${PROJECT_SOURCE_DIR}/src/ui/common/bmp_picture.cpp)
  target_include_directories(mimozabs_region PUBLIC ${PROJECT_SOURCE_DIR}/src)
endif()
