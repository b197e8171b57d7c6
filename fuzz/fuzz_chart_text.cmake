# The page target checks the one-pass rewrite loops against the literal ones
# kept with the tests.
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
