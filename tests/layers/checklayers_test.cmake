# The layer check (cmake/CheckLayers.cmake) on the small tree of
# tests/data/layers, with the dependency lists the compiler gives for its
# sources: it fails, naming exactly the includes marked there. An include
# line marked "// refused" is named by file and line; one marked
# "// refused (dependency list)", whose path only the compiler puts
# together, is named by its file, from the compiler's list.
#
#   cmake -DCHECK=<CheckLayers.cmake> -DFIXTURE=<tests/data/layers> -DCXX=<compiler>
#         -DWORK=<scratch folder> -P checklayers_test.cmake
cmake_minimum_required(VERSION 3.25)

# The compiler's lists, in the form "ninja -t deps" prints: an object line,
# then its source and every file it read, indented. Headers it cannot find
# are listed as written (-MG).
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(GLOB_RECURSE sources "${FIXTURE}/*.cpp")
set(lists)
string(ASCII 31 space) # an escaped space of a path, while the list is split
foreach(source IN LISTS sources)
  file(RELATIVE_PATH object "${FIXTURE}" "${source}")
  execute_process(COMMAND "${CXX}" -MM -MG -MT "${object}.o" -I "${FIXTURE}" "${source}"
    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE made ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${CXX} -MM ${source} failed (${rc}):\n${err}")
  endif()
  string(REPLACE "\\\n" " " made "${made}")
  string(REPLACE "\\ " "${space}" made "${made}")
  string(REGEX REPLACE "^[^:]*:[ \t]*" "" made "${made}")
  string(STRIP "${made}" made)
  string(REGEX REPLACE "[ \t\n]+" ";" read "${made}")
  string(APPEND lists "${object}.o: #deps 0, deps mtime 1 (VALID)\n")
  foreach(path IN LISTS read)
    string(REPLACE "${space}" " " path "${path}")
    string(APPEND lists "    ${path}\n")
  endforeach()
endforeach()
file(WRITE "${WORK}/deps.txt" "${lists}")

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE} -DDEPS=${WORK}/deps.txt -DDEPS_BASE=${WORK}
    -P ${CHECK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)

# What it refused: "file:line: ..." and "file: includes ..." lines.
set(refused)
string(REPLACE "\n" ";" lines "${out}${err}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ :]+:[0-9]+): ")
    list(APPEND refused "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^([^ :]+): includes ")
    list(APPEND refused "${CMAKE_MATCH_1}")
  endif()
endforeach()

# What it should refuse: the marked lines, and the files of lines marked
# for the dependency list.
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
    elseif(line MATCHES "// refused \\(dependency list\\)$")
      list(APPEND marked "${file}")
    endif()
  endforeach()
endforeach()

list(REMOVE_DUPLICATES marked)
list(SORT refused)
list(SORT marked)
if(rc EQUAL 0 OR NOT refused STREQUAL marked)
  list(JOIN marked "\n  " marked)
  list(JOIN refused "\n  " refused)
  message(FATAL_ERROR "The layer check (exit ${rc}) should refuse\n  ${marked}\nand refused\n  ${refused}\n"
    "Its output:\n${out}${err}")
endif()
