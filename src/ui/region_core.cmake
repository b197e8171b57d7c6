# The window shape's plain part (no toolkit): region data and the bitmap
# reader, shared by the progress window, mimozabs-inspect and the fuzz target.
# With the toolkit on, mimozabs_ui_picture adds pictures that Qt reads.
if(NOT TARGET mimozabs_region)
  add_library(mimozabs_region STATIC
      ${PROJECT_SOURCE_DIR}/src/ui/region_data.cpp
      ${PROJECT_SOURCE_DIR}/src/ui/bmp_picture.cpp)
  target_include_directories(mimozabs_region PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(MIMOZABS_UI)
    find_package(Qt6 REQUIRED COMPONENTS Gui)
    add_library(mimozabs_ui_picture STATIC ${PROJECT_SOURCE_DIR}/src/ui/region_qimage.cpp)
    target_link_libraries(mimozabs_ui_picture PUBLIC mimozabs_region Qt6::Gui)
  endif()
endif()
