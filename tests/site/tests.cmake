# The tests of the sample listings site (Python's unittest), once per build.
if(MIMOZABS_PYTHON)
  add_test(NAME site_unittest
           COMMAND ${MIMOZABS_PYTHON} -m unittest discover -s ${PROJECT_SOURCE_DIR}/tests/site
                   -p "test_*.py")
  # Nothing of the engine runs in them, so the sanitizer build leaves them out.
  set_tests_properties(site_unittest PROPERTIES LABELS "site;nosan" TIMEOUT 120)
endif()
