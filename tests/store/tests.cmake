# mimozabs-inspect xmltv over a cache of the sample site: valid XMLTV (the
# validator of xmltv-util) holding every row that "pass" computes, read back
# by Python's XML parser.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME store.inspect_xmltv
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/store/xmltv_check.py inspect
                   $<TARGET_FILE:mimozabs-inspect> ${PROJECT_SOURCE_DIR}/tests/site/site.py)
  # Copies of "pass" and "xmltv" at once with one "--now" clock never share
  # a temporary folder.
  add_test(NAME store.inspect_parallel
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/store/xmltv_check.py parallel
                   $<TARGET_FILE:mimozabs-inspect> ${PROJECT_SOURCE_DIR}/tests/site/site.py)
  set_tests_properties(store.inspect_xmltv store.inspect_parallel PROPERTIES LABELS store)
endif()
