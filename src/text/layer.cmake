# The half-width katakana tables are derived at build time from Unicode's
# compatibility mapping (Python's unicodedata), never typed by hand.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(katakana_tables ${PROJECT_BINARY_DIR}/generated/text/katakana_tables.inc)
add_custom_command(
  OUTPUT ${katakana_tables}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/text
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/src/text/gen_katakana_tables.py
          ${katakana_tables}
  DEPENDS ${PROJECT_SOURCE_DIR}/src/text/gen_katakana_tables.py
  COMMENT "Deriving the half-width katakana tables"
  VERBATIM)
target_sources(mimozabs_text PRIVATE ${katakana_tables})
target_include_directories(mimozabs_text PRIVATE ${PROJECT_BINARY_DIR}/generated)
