# The layer rule of the GUI, checked on the sources:
#
#   cmake -DSOURCE_DIR=<repository> -P cmake/CheckLayers.cmake
#
# (CTest runs it as the test gui_layers, and on the small tree of
# tests/data/layers as gui_layers_check.) A file of a GUI layer includes
# headers of its own layer and of those below it, never a higher layer's;
# a file of a library below the GUI includes no GUI header at all. The
# build holds the rule only for an include by bare name (each layer's
# library exports its own folder); a path relative to the file
# ("../groups/guigroup.h"), one from the repository top or from any folder
# above the header, in quotes or angle brackets, reaches a header of any
# layer. So this check resolves every include itself:
#   - a path that names a file from the including file's folder is that
#     file, as the compiler takes it first;
#   - any other path names each file whose path ends in it (its leading
#     "../" dropped): the files an include folder of some library could
#     hold; or whose path it ends in: the same file in another copy of the
#     repository. It is allowed when one of them is allowed, as the
#     compiler finds that one on the layer's own include folders.
# A library's folder "internal" (mpc/internal) holds headers private to
# that library: a file of another library includes none of them (its
# tests, not checked here, may). Each include of a higher layer's header,
# or of another library's private one, is printed as file:line, and the
# check fails. Paths that name no file of the libraries (Qt, Qwt, the
# standard library, generated headers) are none of its business.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers.cmake: -DSOURCE_DIR=<repository> is missing")
endif()
cmake_path(SET _root NORMALIZE "${SOURCE_DIR}/")

# The layers from the bottom (qtcore/src/CMakeLists.txt), and their rank: a
# file includes headers of its own folder and of the folders of a lower
# rank. The blend views stand on the groups, beside the main window.
set(_layers
  qtcore/src/common      1
  qtcore/src/dialogs     2
  qtcore/src/plots       3
  qtcore/src/properties  4
  qtcore/src/models      5
  qtcore/src/groups      6
  qtcore/src/mainwindow  7
  sitemodels/gui         7)
while(_layers)
  list(POP_FRONT _layers _folder _rank)
  set(_rank_of_${_folder} ${_rank})
  string(REPLACE "qtcore/src/" "" _name_of_${_folder} "${_folder}")
endwhile()

# Every other folder with sources is a library below the GUI (rank 0), but
# for those of programs built on the whole stack and for build trees.
set(_programs app bench fuzz scripts tests)
file(GLOB _tops RELATIVE "${_root}" LIST_DIRECTORIES true "${_root}*")
set(_files)
foreach(_top IN LISTS _tops)
  if(NOT IS_DIRECTORY "${_root}${_top}" OR _top MATCHES "^[.]|^build" OR _top IN_LIST _programs
     OR EXISTS "${_root}${_top}/CMakeCache.txt")
    continue()
  endif()
  file(GLOB_RECURSE _found RELATIVE "${_root}" "${_root}${_top}/*.h" "${_root}${_top}/*.hpp"
       "${_root}${_top}/*.cpp" "${_root}${_top}/*.cc" "${_root}${_top}/*.c")
  list(APPEND _files ${_found})
endforeach()

# Every file by its name, with the rank of its folder.
foreach(_file IN LISTS _files)
  get_filename_component(_dir "${_file}" DIRECTORY)
  if(DEFINED _rank_of_${_dir})
    set(_file_rank_${_file} ${_rank_of_${_dir}})
  elseif(_dir MATCHES "^qtcore/src/")
    message(SEND_ERROR "${_file}: ${_dir} is no layer of the GUI: add it to the table of cmake/CheckLayers.cmake")
    set(_file_rank_${_file} 0)
  else()
    set(_file_rank_${_file} 0)
  endif()
  get_filename_component(_name "${_file}" NAME)
  list(APPEND _files_named_${_name} "${_file}")
endforeach()

# Whether a file of folder dir and rank may include header.
function(_allowed dir rank header out)
  get_filename_component(_hdir "${header}" DIRECTORY)
  set(_hrank ${_file_rank_${header}})
  if(_hdir MATCHES "^(.+)/internal(/|$)")
    # Private: only from the folder of its library, and below.
    string(FIND "${dir}/" "${CMAKE_MATCH_1}/" _at)
    if(_at EQUAL 0)
      set(${out} TRUE PARENT_SCOPE)
    else()
      set(${out} FALSE PARENT_SCOPE)
    endif()
  elseif(_hrank EQUAL 0 OR _hdir STREQUAL dir OR _hrank LESS rank)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(_layer_name header out)
  get_filename_component(_hdir "${header}" DIRECTORY)
  if(DEFINED _name_of_${_hdir})
    set(${out} "${_name_of_${_hdir}}" PARENT_SCOPE)
  else()
    set(${out} "${_hdir}" PARENT_SCOPE)
  endif()
endfunction()

set(_faults 0)
set(_include_line "^[ \t]*#[ \t]*include[ \t]*[<\"]([^\">]+)[\">]")
foreach(_file IN LISTS _files)
  get_filename_component(_dir "${_file}" DIRECTORY)
  set(_rank ${_file_rank_${_file}})
  file(STRINGS "${_root}${_file}" _includes REGEX "${_include_line}")
  foreach(_line IN LISTS _includes)
    string(REGEX REPLACE "${_include_line}.*" "\\1" _path "${_line}")
    get_filename_component(_name "${_path}" NAME)
    if(NOT DEFINED _files_named_${_name})
      continue()
    endif()
    # From the including file's folder first.
    if(IS_ABSOLUTE "${_path}")
      cmake_path(SET _beside NORMALIZE "${_path}")
    else()
      cmake_path(SET _beside NORMALIZE "${_root}${_dir}/${_path}")
    endif()
    cmake_path(RELATIVE_PATH _beside BASE_DIRECTORY "${_root}" OUTPUT_VARIABLE _beside)
    if(DEFINED _file_rank_${_beside} AND NOT IS_DIRECTORY "${_root}${_beside}")
      set(_named "${_beside}")
    else()
      # Any file whose path ends in the include's, or the other way round.
      # (A root's ".." is the root: "../../x.h" ends as "/x.h".)
      cmake_path(SET _tail NORMALIZE "/${_path}")
      if(IS_ABSOLUTE "${_path}")
        cmake_path(SET _tail NORMALIZE "${_path}")
      endif()
      string(LENGTH "${_tail}" _tail_length)
      set(_named)
      foreach(_header IN LISTS _files_named_${_name})
        set(_long "/${_header}")
        set(_short "${_tail}")
        string(LENGTH "${_long}" _length)
        math(EXPR _from "${_length} - ${_tail_length}")
        if(_from LESS 0)
          set(_long "${_tail}")
          set(_short "/${_header}")
          math(EXPR _from "0 - ${_from}")
        endif()
        string(SUBSTRING "${_long}" ${_from} -1 _end)
        if(_end STREQUAL _short)
          list(APPEND _named "${_header}")
        endif()
      endforeach()
    endif()
    set(_refused)
    foreach(_header IN LISTS _named)
      _allowed("${_dir}" ${_rank} "${_header}" _ok)
      if(_ok)
        set(_refused)
        break()
      endif()
      if(NOT _refused)
        set(_refused "${_header}")
      endif()
    endforeach()
    if(_refused)
      # The line number of the include, for the report.
      file(READ "${_root}${_file}" _text)
      string(FIND "${_text}" "${_line}" _at)
      string(SUBSTRING "${_text}" 0 ${_at} _before)
      string(REGEX REPLACE "[^\n]" "" _breaks "${_before}")
      string(LENGTH "${_breaks}" _number)
      math(EXPR _number "${_number} + 1")
      _layer_name("${_refused}" _above)
      get_filename_component(_hdir "${_refused}" DIRECTORY)
      if(_hdir MATCHES "^(.+)/internal(/|$)")
        set(_above "${CMAKE_MATCH_1}")
        set(_where "private to it")
      elseif(_rank EQUAL 0)
        set(_where "above the libraries below the GUI")
      elseif(_file_rank_${_refused} EQUAL _rank)
        set(_where "beside ${_name_of_${_dir}}")
      else()
        set(_where "above ${_name_of_${_dir}}")
      endif()
      string(STRIP "${_line}" _line)
      message(NOTICE "${_file}:${_number}: ${_line}: ${_refused} is of the layer ${_above}, ${_where}")
      math(EXPR _faults "${_faults} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH _files _checked)
if(_faults GREATER 0)
  message(FATAL_ERROR "${_faults} include(s) of a higher GUI layer's or another library's private header in "
    "${_checked} files: a file includes headers of its own layer and of those below it "
    "(qtcore/src/CMakeLists.txt), and no other library's internal/ header")
endif()
message(STATUS "${_checked} files: no include of a higher GUI layer's header or of another library's private one")
