# The layer check (cmake/CheckLayers.cmake) on the small tree of
# tests/data/layers: it fails, naming by file and line exactly the includes
# marked "// refused" there.
#
#   cmake -DCHECK=<CheckLayers.cmake> -DFIXTURE=<tests/data/layers> -P checklayers_test.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE} -P ${CHECK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)

# What it refused: "file:line: ..." lines.
set(refused)
string(REPLACE "\n" ";" lines "${out}${err}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ :]+:[0-9]+): ")
    list(APPEND refused "${CMAKE_MATCH_1}")
  endif()
endforeach()

# What it should refuse: the marked lines.
set(marked)
file(GLOB_RECURSE files RELATIVE "${FIXTURE}" "${FIXTURE}/*.h" "${FIXTURE}/*.cpp")
foreach(file IN LISTS files)
  file(READ "${FIXTURE}/${file}" text)
  string(REPLACE "\n" ";" text "${text}")
  set(number 0)
  foreach(line IN LISTS text)
    math(EXPR number "${number} + 1")
    if(line MATCHES "// refused$")
      list(APPEND marked "${file}:${number}")
    endif()
  endforeach()
endforeach()

list(SORT refused)
list(SORT marked)
if(rc EQUAL 0 OR NOT refused STREQUAL marked)
  list(JOIN marked "\n  " marked)
  list(JOIN refused "\n  " refused)
  message(FATAL_ERROR "The layer check (exit ${rc}) should refuse\n  ${marked}\nand refused\n  ${refused}\n"
    "Its output:\n${out}${err}")
endif()
