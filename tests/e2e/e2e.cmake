# End-to-end tests and the sample listings site they run against. The site is
# Python 3 (standard library only); MIMOZABS_PYTHON names the interpreter for
# every test that starts it.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(MIMOZABS_PYTHON ${Python3_EXECUTABLE} CACHE INTERNAL "Python for the sample site")
endif()
set(MIMOZABS_SITE_SCRIPT ${PROJECT_SOURCE_DIR}/tests/site/site.py CACHE INTERNAL "The sample site")

if(NOT CMAKE_CROSSCOMPILING)
  include(${PROJECT_SOURCE_DIR}/tests/site/tests.cmake)
endif()
