# The layer rule of the GUI, checked on the sources and on what the
# compiler read:
#
#   cmake -DSOURCE_DIR=<repository> [-DBUILD_DIR=<build> -DNINJA=<ninja>]
#         [-DDEPS=<file> -DDEPS_BASE=<folder>] -P cmake/CheckLayers.cmake
#
# (CTest runs it as the test gui_layers after the build, and on the small
# tree of tests/data/layers as gui_layers_check.) A file of a GUI layer
# includes headers of its own layer and of those below it, never a higher
# layer's; a file of a library below the GUI includes no GUI header at all.
# The build holds the rule only for an include by bare name (each layer's
# library exports its own folder); a path relative to the file
# ("../groups/guigroup.h"), one from the repository top or from any folder
# above the header, in quotes or angle brackets, reaches a header of any
# layer, and so does a path the preprocessor puts together (a macro, a
# continued line, a comment before the path, #include_next). So the check
# judges both:
#   - every include line of every file, resolved here, named by file and
#     line:
#     - a path that names a file from the including file's folder is that
#       file, as the compiler takes it first;
#     - any other path names each file whose path ends in it (its leading
#       "../" dropped): the files an include folder of some library could
#       hold; or whose path it ends in: the same file in another copy of
#       the repository. It is allowed when one of them is allowed, as the
#       compiler finds that one on the layer's own include folders;
#   - every header the compiler read for each source it compiled, from the
#     build's own dependency lists (Ninja's: "ninja -t deps" in BUILD_DIR;
#     or DEPS, a file in that form, its relative paths from DEPS_BASE),
#     judged against the source's layer, whatever spelling brought it in.
#     A header's own includes are judged through the sources that include
#     it. A header already named by an include line is not named again.
# A library's folder "internal" (mpc/internal) holds headers private to
# that library: a file of another library includes none of them (its
# tests, not checked here, may). Each include of a higher layer's header,
# or of another library's private one, is printed as file:line (or, found
# only in a dependency list, as file: includes header), and the check
# fails. Paths that name no file of the libraries (Qt, Qwt, the standard
# library, generated headers) are none of its business.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers.cmake: -DSOURCE_DIR=<repository> is missing")
endif()
get_filename_component(_root "${SOURCE_DIR}" ABSOLUTE)
cmake_path(SET _root NORMALIZE "${_root}/")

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

# A path, absolute or relative to the folder base, relative to the
# repository's top.
function(_in_repository path base out)
  if(IS_ABSOLUTE "${path}")
    cmake_path(SET _full NORMALIZE "${path}")
  else()
    cmake_path(SET _full NORMALIZE "${base}/${path}")
  endif()
  cmake_path(RELATIVE_PATH _full BASE_DIRECTORY "${_root}" OUTPUT_VARIABLE _relative)
  set(${out} "${_relative}" PARENT_SCOPE)
endfunction()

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

# Why a file of folder dir and rank may not include header.
function(_why dir rank header out)
  _layer_name("${header}" _above)
  get_filename_component(_hdir "${header}" DIRECTORY)
  if(_hdir MATCHES "^(.+)/internal(/|$)")
    set(_above "${CMAKE_MATCH_1}")
    set(_where "private to it")
  elseif(rank EQUAL 0)
    set(_where "above the libraries below the GUI")
  elseif(_file_rank_${header} EQUAL rank)
    set(_where "beside ${_name_of_${dir}}")
  else()
    set(_where "above ${_name_of_${dir}}")
  endif()
  set(${out} "${header} is of the layer ${_above}, ${_where}" PARENT_SCOPE)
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
    _in_repository("${_path}" "${_root}${_dir}" _beside)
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
      # Named here, not again from a dependency list.
      foreach(_header IN LISTS _named)
        set("_named_${_file}|${_header}" TRUE)
      endforeach()
      # The line number of the include, for the report.
      file(READ "${_root}${_file}" _text)
      string(FIND "${_text}" "${_line}" _at)
      string(SUBSTRING "${_text}" 0 ${_at} _before)
      string(REGEX REPLACE "[^\n]" "" _breaks "${_before}")
      string(LENGTH "${_breaks}" _number)
      math(EXPR _number "${_number} + 1")
      _why("${_dir}" ${_rank} "${_refused}" _why)
      string(STRIP "${_line}" _line)
      message(NOTICE "${_file}:${_number}: ${_line}: ${_why}")
      math(EXPR _faults "${_faults} + 1")
    endif()
  endforeach()
endforeach()

# The compiler's dependency lists: for each object, its source first, then
# every file it read.
set(_deps_file)
if(BUILD_DIR AND NINJA)
  set(_deps_file "${BUILD_DIR}/CMakeFiles/korvan_layer_deps.txt")
  get_filename_component(_deps_base "${BUILD_DIR}" ABSOLUTE)
  execute_process(COMMAND "${NINJA}" -t deps WORKING_DIRECTORY "${BUILD_DIR}"
    OUTPUT_FILE "${_deps_file}" RESULT_VARIABLE _rc ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "CheckLayers.cmake: \"ninja -t deps\" in ${BUILD_DIR} failed (${_rc}): ${_err}")
  endif()
elseif(DEPS)
  set(_deps_file "${DEPS}")
  get_filename_component(_deps_base "${DEPS_BASE}" ABSOLUTE)
endif()

# Judges the files an object's source read (the list _read) against the
# source's layer.
function(_judge_read source)
  if(NOT DEFINED _file_rank_${source})
    return()
  endif()
  get_filename_component(_dir "${source}" DIRECTORY)
  set(_rank ${_file_rank_${source}})
  foreach(_header IN LISTS _read)
    if(_header STREQUAL source)
      continue()
    endif()
    _allowed("${_dir}" ${_rank} "${_header}" _ok)
    if(_ok)
      continue()
    endif()
    # An include line that names it, in the source or a file it read, has
    # said so already.
    set(_said FALSE)
    foreach(_by IN LISTS _read ITEMS "${source}")
      if(DEFINED "_named_${_by}|${_header}")
        set(_said TRUE)
        break()
      endif()
    endforeach()
    if(NOT _said)
      _why("${_dir}" ${_rank} "${_header}" _why)
      message(NOTICE "${source}: includes ${_header} (the compiler's dependency list): ${_why}")
      math(EXPR _faults "${_faults} + 1")
    endif()
  endforeach()
  set(_faults ${_faults} PARENT_SCOPE)
endfunction()

set(_judged 0)
if(_deps_file)
  # Object lines, and the lines of files that may be in the repository
  # (relative paths, absolute ones under it).
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" _root_pattern "${_root}")
  file(STRINGS "${_deps_file}" _deps_lines REGEX "^[^ ]|^    ([^/]|${_root_pattern})")
  set(_source)
  set(_read)
  set(_first FALSE)
  foreach(_line IN LISTS _deps_lines)
    if(NOT _line MATCHES "^    (.*)$")
      _judge_read("${_source}")
      set(_source)
      set(_read)
      # An object's list: its source comes first.
      set(_first TRUE)
      continue()
    endif()
    set(_path "${CMAKE_MATCH_1}")
    if(NOT DEFINED "_resolved_${_path}")
      _in_repository("${_path}" "${_deps_base}" _relative)
      if(NOT DEFINED _file_rank_${_relative})
        set(_relative "")
      endif()
      set("_resolved_${_path}" "${_relative}")
    endif()
    set(_relative "${_resolved_${_path}}")
    if(_first)
      set(_first FALSE)
      set(_source "${_relative}")
      if(_relative)
        math(EXPR _judged "${_judged} + 1")
      endif()
    elseif(_relative)
      list(APPEND _read "${_relative}")
    endif()
  endforeach()
  _judge_read("${_source}")
  if(_judged EQUAL 0)
    message(FATAL_ERROR "CheckLayers.cmake: the dependency lists (${_deps_file}) hold no source of the "
      "repository: build first")
  endif()
endif()

list(LENGTH _files _checked)
if(_faults GREATER 0)
  message(FATAL_ERROR "${_faults} include(s) of a higher GUI layer's or another library's private header in "
    "${_checked} files: a file includes headers of its own layer and of those below it "
    "(qtcore/src/CMakeLists.txt), and no other library's internal/ header")
endif()
if(_deps_file)
  set(_compiled ", ${_judged} sources as the compiler read them")
else()
  set(_compiled " (no dependency lists: the include lines only)")
endif()
message(STATUS "${_checked} files${_compiled}: no include of a higher GUI layer's header or of another library's private one")
