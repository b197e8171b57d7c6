# What both builds' windows share, without a toolkit: the region builder, the
# texts, sizes and placement rules, the station grid's rows, what the setup
# dialog saves and how an error is reported; as the library
# mimozabs_ui_common. Included by src/ui/qt and src/ui/win32.
include(${PROJECT_SOURCE_DIR}/src/ui/common/region_core.cmake)
if(NOT TARGET mimozabs_ui_common)
  add_library(mimozabs_ui_common STATIC
      ${PROJECT_SOURCE_DIR}/src/ui/common/error_report.cpp
      ${PROJECT_SOURCE_DIR}/src/ui/common/program_start.cpp
      ${PROJECT_SOURCE_DIR}/src/ui/common/setup_controller.cpp
      ${PROJECT_SOURCE_DIR}/src/ui/common/station_grid.cpp)
  target_include_directories(mimozabs_ui_common PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(mimozabs_ui_common PUBLIC mimozabs_engine mimozabs_region)
endif()
