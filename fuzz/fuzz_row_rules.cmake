# The row rules target checks the one-walk rules against their plain forms
# kept with the tests.
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
