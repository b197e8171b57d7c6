# Whole passes run against the sample listings site with the build's own downloader.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  target_compile_definitions(test_app PRIVATE MIMOZABS_PYTHON="${Python3_EXECUTABLE}"
                             MIMOZABS_SITE_SCRIPT="${PROJECT_SOURCE_DIR}/tests/site/site.py"
                             MIMOZABS_XMLTV_CHECK="${PROJECT_SOURCE_DIR}/tests/store/xmltv_check.py")
endif()
