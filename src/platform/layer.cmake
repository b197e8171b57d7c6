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
if(WIN32)
  # The wide Windows API only, without the rarely used parts of <windows.h>;
  # Windows 7 and later.
  target_compile_definitions(mimozabs_platform PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                             _WIN32_WINNT=0x0601)
  # The wide command line (shell32), the HTTP client (winhttp) and the
  # certificate checks that tell why a TLS session failed (crypt32).
  target_link_libraries(mimozabs_platform PUBLIC shell32 winhttp crypt32)
  # Every program carries the icon and the version block as resources,
  # compiled by windres; an interface source, as on Linux.
  set(MIMOZABS_FOUR_PART_VERSION
      ${PROJECT_VERSION_MAJOR}.${MIMOZABS_VERSION_MINOR}.${MIMOZABS_VERSION_PATCH}.${MIMOZABS_VERSION_TWEAK})
  set(MIMOZABS_ICON_FILE ${PROJECT_BINARY_DIR}/generated/mimozabs.ico)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(
    OUTPUT ${MIMOZABS_ICON_FILE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/png_to_ico.py
            ${PROJECT_SOURCE_DIR}/src/ui/common/resources/mimozabs_icon.png ${MIMOZABS_ICON_FILE}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/png_to_ico.py ${PROJECT_SOURCE_DIR}/src/ui/common/resources/mimozabs_icon.png
    COMMENT "Making the program icon"
    VERBATIM)
  add_custom_target(mimozabs_icon DEPENDS ${MIMOZABS_ICON_FILE})
  configure_file(${PROJECT_SOURCE_DIR}/src/platform/win32/program_resources.rc.in
                 ${PROJECT_BINARY_DIR}/generated/program_resources.rc @ONLY)
  set_source_files_properties(${PROJECT_BINARY_DIR}/generated/program_resources.rc PROPERTIES
                              OBJECT_DEPENDS ${MIMOZABS_ICON_FILE})
  target_sources(mimozabs_platform INTERFACE ${PROJECT_BINARY_DIR}/generated/program_resources.rc)
  add_dependencies(mimozabs_platform mimozabs_icon)
else()
  configure_file(${PROJECT_SOURCE_DIR}/src/platform/own_version_block.cpp.in
                 ${PROJECT_BINARY_DIR}/generated/own_version_block.cpp @ONLY)
  target_sources(mimozabs_platform INTERFACE ${PROJECT_BINARY_DIR}/generated/own_version_block.cpp)
endif()

# The code page 932 tables are made at build time from glibc iconv "CP932" on
# the build machine (also when the target is Windows) and compiled in, so that
# every build gives the same bytes and none converts through iconv at run time.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(cp932_tables ${PROJECT_BINARY_DIR}/generated/platform/cp932_tables.inc)
add_custom_command(
  OUTPUT ${cp932_tables}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/platform
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/src/platform/gen_cp932_tables.py
          ${cp932_tables}
  DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/gen_cp932_tables.py
  COMMENT "Making the code page 932 tables from glibc iconv"
  VERBATIM)
target_sources(mimozabs_platform PRIVATE ${cp932_tables})
target_include_directories(mimozabs_platform PRIVATE ${PROJECT_BINARY_DIR}/generated)

# zlib decodes compressed answers (platform/inflate_stream.h): the system's on
# Linux (zlib1g-dev), Debian's MinGW-w64 build linked statically on Windows
# (libz-mingw-w64-dev, the toolchain's own root for either processor).
if(WIN32)
  find_library(MIMOZABS_ZLIB NAMES libz.a z REQUIRED)
  find_path(MIMOZABS_ZLIB_INCLUDE zlib.h REQUIRED)
  target_include_directories(mimozabs_platform PRIVATE ${MIMOZABS_ZLIB_INCLUDE})
  target_link_libraries(mimozabs_platform PUBLIC ${MIMOZABS_ZLIB})
else()
  find_package(ZLIB REQUIRED)
  target_link_libraries(mimozabs_platform PUBLIC ZLIB::ZLIB)
endif()

# The Linux build's HTTP client (platform/posix/http_get.cpp): libcurl.
if(NOT WIN32)
  find_package(CURL REQUIRED)
  target_link_libraries(mimozabs_platform PUBLIC CURL::libcurl)
endif()
