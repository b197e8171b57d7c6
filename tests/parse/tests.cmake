# The committed table of named character references matches its generator.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME parse.entity_names_generated
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/gen_entity_names.py --check)
  set_tests_properties(parse.entity_names_generated PROPERTIES LABELS parse)
endif()
