# Checks of the sources and of the Linux tool; the Windows build's tool is
# compared with the Linux one in scripts/test.sh.
if(CMAKE_CROSSCOMPILING)
  return()
endif()

# The committed table of named character references matches its generator.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME parse.entity_names_generated
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/gen_entity_names.py --check)
  set_tests_properties(parse.entity_names_generated PROPERTIES LABELS parse)
endif()

# mimozabs-inspect tokens on a small page shows the nodes one a line.
add_test(NAME parse.inspect_tokens
         COMMAND sh -c "\"$1\" tokens \"$2\" | diff -u \"$3\" -" sh
                 $<TARGET_FILE:mimozabs-inspect>
                 ${PROJECT_SOURCE_DIR}/tests/parse/data/tokens_page.html
                 ${PROJECT_SOURCE_DIR}/tests/parse/data/tokens_page.expected)
add_test(NAME parse.inspect_tokens_missing_file
         COMMAND $<TARGET_FILE:mimozabs-inspect> tokens ${PROJECT_SOURCE_DIR}/tests/parse/data/no_such_page.html)
set_tests_properties(parse.inspect_tokens_missing_file PROPERTIES WILL_FAIL TRUE)
set_tests_properties(parse.inspect_tokens parse.inspect_tokens_missing_file PROPERTIES LABELS parse)

# mimozabs-inspect check on the stored pages (the report the README shows)
# and on a page with a landmark moved; its exit statuses.
add_test(NAME parse.inspect_check
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/parse/inspect_check.sh $<TARGET_FILE:mimozabs-inspect>
                 ${PROJECT_SOURCE_DIR}/tests/parse/pages ${PROJECT_SOURCE_DIR}/tests/parse/data/check_pages.expected
                 ${CMAKE_CURRENT_BINARY_DIR}/inspect_check)
set_tests_properties(parse.inspect_check PROPERTIES LABELS parse)

# check and the pass judge the same pages alike: check exits 1 exactly when
# a pass over the page alone tells it (every layout variant of the sample site).
if(Python3_FOUND)
  add_test(NAME parse.check_against_pass
           COMMAND sh ${PROJECT_SOURCE_DIR}/tests/parse/check_against_pass.sh $<TARGET_FILE:mimozabs-inspect>
                   ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/site/site.py
                   ${CMAKE_CURRENT_BINARY_DIR}/check_against_pass)
  set_tests_properties(parse.check_against_pass PROPERTIES LABELS parse)
endif()
