# The XMLTV document names the program's version.
target_compile_definitions(mimozabs_store PRIVATE MIMOZABS_VERSION_TEXT="${PROJECT_VERSION}")
