# FetchPage is tested against the sample listings site with the build's own downloader.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  target_compile_definitions(test_fetch PRIVATE MIMOZABS_PYTHON="${Python3_EXECUTABLE}"
                             MIMOZABS_SITE_SCRIPT="${PROJECT_SOURCE_DIR}/tests/site/site.py")
endif()
if(WIN32)
  # Trusts the sample site's test CA in a Wine prefix (scripts/network-passes.sh).
  add_executable(trust_test_ca ${PROJECT_SOURCE_DIR}/tests/site/trust_test_ca_win32.cpp)
  target_compile_definitions(trust_test_ca PRIVATE UNICODE _UNICODE)
  target_link_options(trust_test_ca PRIVATE -municode)
  target_link_libraries(trust_test_ca PRIVATE crypt32)
endif()
