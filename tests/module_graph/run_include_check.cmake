# Runs the include check on the small tree in includes/ and compares the faults it reports,
# line for line, with includes/expected.txt; the check itself must fail.
cmake_minimum_required(VERSION 3.25)
set(_tree ${CMAKE_CURRENT_LIST_DIR}/includes)
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${_tree} -DGRAPH=${_tree}/module_graph.cmake
                        -P ${CMAKE_CURRENT_LIST_DIR}/../../cmake/check_includes.cmake
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(_rc EQUAL 0)
  message(FATAL_ERROR "The include check passed a tree full of faults:\n${_out}${_err}")
endif()
string(REGEX MATCHALL "[^\n]+" _lines "${_err}")
list(FILTER _lines INCLUDE REGEX "^[a-z].*:[0-9]*:? ")
list(SORT _lines)
file(STRINGS ${_tree}/expected.txt _expected)
list(SORT _expected)
if(NOT _lines STREQUAL _expected)
  string(REPLACE ";" "\n" _lines "${_lines}")
  string(REPLACE ";" "\n" _expected "${_expected}")
  message(FATAL_ERROR "The include check reported\n${_lines}\nbut should have reported\n${_expected}")
endif()
