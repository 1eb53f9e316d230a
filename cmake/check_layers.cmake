# Checks that the folders depend one way: front end -> job -> stages ->
# report -> platform. Every #include "folder/..." of a folder's sources must
# name one of the folders it may use, and so must every library cw_<folder>
# its CMakeLists.txt files name (cw_desktop and cw_ui_model are ui's); outside
# platform/ only the headers at the top of platform/ (its interface) may be
# included, not those of its common/, linux/ and win32/ folders.
#
#   cmake -DSOURCE_DIR=<tree> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers.cmake: SOURCE_DIR not set")
endif()

# folder: the folders its sources may include from (besides its own and the
# platform interface).
set(_cw_layers
  "platform:"
  "report:"
  "archive:report"
  "incident:report"
  "dirinfo:report"
  "sysinfo:report"
  "compare:report"
  "job:report archive incident dirinfo sysinfo"
  "ui:report archive incident dirinfo sysinfo job"
)

# The folders whose libraries are named cw_<folder>, and the front ends.
set(_cw_known app ui)
foreach(_cw_layer IN LISTS _cw_layers)
  string(REGEX REPLACE ":.*$" "" _cw_folder "${_cw_layer}")
  list(APPEND _cw_known ${_cw_folder})
endforeach()

set(_cw_faults "")
foreach(_cw_layer IN LISTS _cw_layers)
  string(REPLACE ":" ";" _cw_parts "${_cw_layer}")
  list(GET _cw_parts 0 _cw_folder)
  list(LENGTH _cw_parts _cw_count)
  set(_cw_allowed ${_cw_folder})
  if(_cw_count GREATER 1)
    list(GET _cw_parts 1 _cw_uses)
    string(REPLACE " " ";" _cw_uses "${_cw_uses}")
    list(APPEND _cw_allowed ${_cw_uses})
  endif()
  list(JOIN _cw_allowed ", " _cw_rule)
  set(_cw_rule "${_cw_folder}/ may use only ${_cw_rule} and platform")
  file(GLOB_RECURSE _cw_files "${SOURCE_DIR}/${_cw_folder}/*.h" "${SOURCE_DIR}/${_cw_folder}/*.cpp")
  if(NOT _cw_files)
    list(APPEND _cw_faults "${_cw_folder}/: no sources found")
  endif()
  foreach(_cw_file IN LISTS _cw_files)
    file(STRINGS "${_cw_file}" _cw_includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]*\"")
    file(RELATIVE_PATH _cw_name "${SOURCE_DIR}" "${_cw_file}")
    foreach(_cw_line IN LISTS _cw_includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" _cw_path "${_cw_line}")
      string(REGEX REPLACE "/.*$" "" _cw_top "${_cw_path}")
      if(_cw_top STREQUAL "platform")
        if(NOT _cw_folder STREQUAL "platform" AND _cw_path MATCHES "^platform/.+/")
          list(APPEND _cw_faults "${_cw_name}: includes ${_cw_path}, which is inside the platform layer")
        endif()
      elseif(NOT _cw_top IN_LIST _cw_allowed)
        list(APPEND _cw_faults "${_cw_name}: includes ${_cw_path} (${_cw_rule})")
      endif()
    endforeach()
  endforeach()
  file(GLOB_RECURSE _cw_lists "${SOURCE_DIR}/${_cw_folder}/CMakeLists.txt")
  foreach(_cw_list IN LISTS _cw_lists)
    file(RELATIVE_PATH _cw_name "${SOURCE_DIR}" "${_cw_list}")
    file(STRINGS "${_cw_list}" _cw_lines REGEX "cw_[a-z_]+")
    foreach(_cw_line IN LISTS _cw_lines)
      string(REGEX MATCHALL "cw_[a-z_]+" _cw_targets "${_cw_line}")
      foreach(_cw_target IN LISTS _cw_targets)
        string(REGEX REPLACE "^cw_" "" _cw_top "${_cw_target}")
        if(_cw_top STREQUAL "desktop" OR _cw_top STREQUAL "ui_model")
          set(_cw_top ui)
        endif()
        if(_cw_top IN_LIST _cw_known AND NOT _cw_top IN_LIST _cw_allowed AND NOT _cw_top STREQUAL "platform")
          list(APPEND _cw_faults "${_cw_name}: names ${_cw_target} (${_cw_rule})")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(_cw_faults)
  list(JOIN _cw_faults "\n  " _cw_text)
  message(FATAL_ERROR "Dependencies against the direction of the layers:\n  ${_cw_text}")
endif()
message(STATUS "Layers: every include and every library named goes downwards")
