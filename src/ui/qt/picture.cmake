# Pictures that Qt reads (any format it knows) as region input: the Qt
# windows and mimozabs-inspect's region command.
include(${PROJECT_SOURCE_DIR}/src/ui/common/region_core.cmake)
if(NOT TARGET mimozabs_ui_picture)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  add_library(mimozabs_ui_picture STATIC ${PROJECT_SOURCE_DIR}/src/ui/qt/region_qimage.cpp)
  target_include_directories(mimozabs_ui_picture PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(mimozabs_ui_picture PUBLIC mimozabs_region Qt6::Gui)
endif()
