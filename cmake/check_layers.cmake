# Checks the shape of the tree, on the sources alone (no build needed):
#
# 1. The folders depend one way: app -> ui -> job -> stages -> report ->
#    platform -> portable. Every #include "folder/..." of a folder's sources
#    must name one of the folders it may use, and so must every library
#    cw_<folder> its CMakeLists.txt files name (cw_desktop and cw_ui_model are
#    ui's); nothing includes app/. Outside platform/ only the headers at the
#    top of platform/ (one per service) may be included, not those of its
#    common/, linux/ and win32/ folders.
# 2. Only the operating-system layer calls the operating system: a header
#    in angle brackets other than those of the C and C++ libraries, zlib and libdeflate
#    (<windows.h>, <unistd.h>, <sys/...>, a toolkit's) may be included only in
#    the places listed in _cw_os_places below.
# 3. No cycles between modules. A module is a header with its .cpp
#    (archive/zip_writer.h + archive/zip_writer.cpp); A depends on B when
#    A.h or A.cpp includes B.h. Each dependency on a cycle is printed with
#    the cycle it closes.
#
#   cmake -DSOURCE_DIR=<tree> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers.cmake: SOURCE_DIR not set")
endif()

# folder: the folders its sources may include from (besides its own). Every
# folder above platform may also use platform and portable.
set(_cw_layers
  "portable:"
  "platform:portable"
  "report:"
  "archive:report"
  "incident:report"
  "dirinfo:report"
  "sysinfo:report"
  "compare:report"
  "job:report archive incident dirinfo sysinfo"
  "ui:report archive incident dirinfo sysinfo job"
  "app:report archive incident dirinfo sysinfo compare job ui"
)

# The files that may call the operating system or a toolkit (regular
# expressions on the path below SOURCE_DIR): the OS layer, the per-OS
# collectors of the system inventory, and the toolkit front ends.
set(_cw_os_places
  "^platform/linux/"
  "^platform/win32/"
  "^sysinfo/[^/]+_linux\\.cpp$"
  "^sysinfo/[^/]+_win32\\.cpp$"
  "^sysinfo/cpuid_[^/]+\\.cpp$"
  "^ui/qt/"
  "^ui/win32/"
)
set(_cw_os_places_text "platform/linux/, platform/win32/, sysinfo/*_linux.cpp, sysinfo/*_win32.cpp, \
sysinfo/cpuid_*.cpp, ui/qt/, ui/win32/")

# The headers in angle brackets that are no call of the operating system:
# those of the C++ library (no ".h"), of the C library, zlib and libdeflate.
set(_cw_c_headers
  assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h math.h
  setjmp.h signal.h stdalign.h stdarg.h stdatomic.h stdbool.h stddef.h stdint.h stdio.h stdlib.h
  string.h tgmath.h time.h uchar.h wchar.h wctype.h zlib.h libdeflate.h)

# The folders whose libraries are named cw_<folder>.
set(_cw_known "")
foreach(_cw_layer IN LISTS _cw_layers)
  string(REGEX REPLACE ":.*$" "" _cw_folder "${_cw_layer}")
  list(APPEND _cw_known ${_cw_folder})
endforeach()

set(_cw_faults "")
set(_cw_os_faults "")
set(_cw_modules "")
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
  if(NOT _cw_folder STREQUAL "portable" AND NOT _cw_folder STREQUAL "platform")
    list(APPEND _cw_allowed platform portable)
  endif()
  list(REMOVE_DUPLICATES _cw_allowed)
  list(JOIN _cw_allowed ", " _cw_rule)
  set(_cw_rule "${_cw_folder}/ may use only ${_cw_rule}")
  file(GLOB_RECURSE _cw_files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${_cw_folder}/*.h"
       "${SOURCE_DIR}/${_cw_folder}/*.cpp")
  if(NOT _cw_files)
    list(APPEND _cw_faults "${_cw_folder}/: no sources found")
  endif()
  set(_cw_os_place FALSE)
  foreach(_cw_name IN LISTS _cw_files)
    file(STRINGS "${SOURCE_DIR}/${_cw_name}" _cw_includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    string(REGEX REPLACE "\\.(h|cpp)$" "" _cw_module "${_cw_name}")
    list(APPEND _cw_modules ${_cw_module})
    set(_cw_os_place FALSE)
    foreach(_cw_place IN LISTS _cw_os_places)
      if(_cw_name MATCHES "${_cw_place}")
        set(_cw_os_place TRUE)
      endif()
    endforeach()
    foreach(_cw_line IN LISTS _cw_includes)
      if(_cw_line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
        set(_cw_header "${CMAKE_MATCH_1}")
        if(NOT _cw_os_place AND (_cw_header MATCHES "[./]" OR _cw_header MATCHES "^Q")
           AND NOT _cw_header IN_LIST _cw_c_headers)
          list(APPEND _cw_os_faults "${_cw_name}: includes <${_cw_header}>")
        endif()
        continue()
      endif()
      if(NOT _cw_line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+/[^\"]*)\"")
        continue()
      endif()
      set(_cw_path "${CMAKE_MATCH_1}")
      string(REGEX REPLACE "/.*$" "" _cw_top "${_cw_path}")
      if(_cw_top STREQUAL "platform" AND NOT _cw_folder STREQUAL "platform"
         AND _cw_path MATCHES "^platform/.+/")
        list(APPEND _cw_faults "${_cw_name}: includes ${_cw_path}, which is inside the platform layer")
      elseif(NOT _cw_top IN_LIST _cw_allowed)
        list(APPEND _cw_faults "${_cw_name}: includes ${_cw_path} (${_cw_rule})")
      endif()
      if(_cw_path MATCHES "\\.h$")
        string(REGEX REPLACE "\\.h$" "" _cw_target "${_cw_path}")
        if(NOT _cw_target STREQUAL _cw_module)
          list(APPEND "_cw_edges_${_cw_module}" "${_cw_target}")
        endif()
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
        if(_cw_top IN_LIST _cw_known AND NOT _cw_top IN_LIST _cw_allowed)
          list(APPEND _cw_faults "${_cw_name}: names ${_cw_target} (${_cw_rule})")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

# Cycles: the strongly connected components of the modules (Tarjan's walk,
# without recursion). In a component of more than one module every edge lies
# on a cycle; each such edge fails, printed with the way back from its end
# to its start.
list(REMOVE_DUPLICATES _cw_modules)
list(SORT _cw_modules)
set(_cw_counter 0)
set(_cw_stack "")
set(_cw_components "")
foreach(_cw_root IN LISTS _cw_modules)
  if(DEFINED "_cw_index_${_cw_root}")
    continue()
  endif()
  set(_cw_path "${_cw_root}")
  set("_cw_index_${_cw_root}" ${_cw_counter})
  set("_cw_low_${_cw_root}" ${_cw_counter})
  math(EXPR _cw_counter "${_cw_counter} + 1")
  set("_cw_next_${_cw_root}" 0)
  list(APPEND _cw_stack "${_cw_root}")
  set("_cw_on_${_cw_root}" TRUE)
  while(_cw_path)
    list(GET _cw_path -1 _cw_top)
    set(_cw_edges "${_cw_edges_${_cw_top}}")
    list(LENGTH _cw_edges _cw_count)
    set(_cw_i "${_cw_next_${_cw_top}}")
    if(_cw_i LESS _cw_count)
      math(EXPR "_cw_next_${_cw_top}" "${_cw_i} + 1")
      list(GET _cw_edges ${_cw_i} _cw_to)
      if(NOT _cw_to IN_LIST _cw_modules)
        continue()
      endif()
      if(NOT DEFINED "_cw_index_${_cw_to}")
        set("_cw_index_${_cw_to}" ${_cw_counter})
        set("_cw_low_${_cw_to}" ${_cw_counter})
        math(EXPR _cw_counter "${_cw_counter} + 1")
        set("_cw_next_${_cw_to}" 0)
        list(APPEND _cw_stack "${_cw_to}")
        set("_cw_on_${_cw_to}" TRUE)
        list(APPEND _cw_path "${_cw_to}")
      elseif(_cw_on_${_cw_to} AND _cw_index_${_cw_to} LESS _cw_low_${_cw_top})
        set("_cw_low_${_cw_top}" "${_cw_index_${_cw_to}}")
      endif()
    else()
      list(POP_BACK _cw_path)
      if(_cw_path)
        list(GET _cw_path -1 _cw_parent)
        if(_cw_low_${_cw_top} LESS _cw_low_${_cw_parent})
          set("_cw_low_${_cw_parent}" "${_cw_low_${_cw_top}}")
        endif()
      endif()
      if(_cw_low_${_cw_top} EQUAL _cw_index_${_cw_top})
        list(FIND _cw_stack "${_cw_top}" _cw_at)
        list(SUBLIST _cw_stack ${_cw_at} -1 _cw_component)
        list(SUBLIST _cw_stack 0 ${_cw_at} _cw_stack)
        foreach(_cw_module IN LISTS _cw_component)
          set("_cw_on_${_cw_module}" FALSE)
        endforeach()
        list(LENGTH _cw_component _cw_count)
        if(_cw_count GREATER 1)
          list(SORT _cw_component)
          list(JOIN _cw_component "," _cw_members)
          list(APPEND _cw_components "${_cw_members}")
        endif()
      endif()
    endif()
  endwhile()
endforeach()

set(_cw_cycle_faults "")
foreach(_cw_members IN LISTS _cw_components)
  string(REPLACE "," ";" _cw_component "${_cw_members}")
  foreach(_cw_from IN LISTS _cw_component)
    foreach(_cw_to IN LISTS "_cw_edges_${_cw_from}")
      if(NOT _cw_to IN_LIST _cw_component)
        continue()
      endif()
      # The shortest way back from _cw_to to _cw_from inside the component.
      set(_cw_queue "${_cw_to}")
      set(_cw_seen "${_cw_to}")
      set("_cw_back_${_cw_to}" "")
      while(_cw_queue)
        list(POP_FRONT _cw_queue _cw_at)
        if(_cw_at STREQUAL _cw_from)
          break()
        endif()
        foreach(_cw_step IN LISTS "_cw_edges_${_cw_at}")
          if(_cw_step IN_LIST _cw_component AND NOT _cw_step IN_LIST _cw_seen)
            list(APPEND _cw_seen "${_cw_step}")
            list(APPEND _cw_queue "${_cw_step}")
            set("_cw_back_${_cw_step}" "${_cw_at}")
          endif()
        endforeach()
      endwhile()
      set(_cw_cycle "${_cw_from}")
      set(_cw_at "${_cw_from}")
      while(NOT _cw_at STREQUAL _cw_to)
        set(_cw_at "${_cw_back_${_cw_at}}")
        list(PREPEND _cw_cycle "${_cw_at}")
      endwhile()
      # Written from its first module in name order, each cycle once.
      set(_cw_first "${_cw_cycle}")
      list(SORT _cw_first)
      list(GET _cw_first 0 _cw_first)
      list(FIND _cw_cycle "${_cw_first}" _cw_at)
      list(SUBLIST _cw_cycle ${_cw_at} -1 _cw_tail)
      list(SUBLIST _cw_cycle 0 ${_cw_at} _cw_head)
      set(_cw_cycle ${_cw_tail} ${_cw_head} ${_cw_first})
      list(JOIN _cw_cycle " -> " _cw_text)
      list(APPEND _cw_cycle_faults "${_cw_text}")
    endforeach()
  endforeach()
endforeach()

set(_cw_text "")
if(_cw_faults)
  list(JOIN _cw_faults "\n  " _cw_list)
  string(APPEND _cw_text "\nDependencies against the direction of the layers:\n  ${_cw_list}")
endif()
if(_cw_os_faults)
  list(JOIN _cw_os_faults "\n  " _cw_list)
  string(APPEND _cw_text "\nCalls of the operating system or a toolkit outside the files that may make them"
                         " (${_cw_os_places_text}):\n  ${_cw_list}")
endif()
if(_cw_cycle_faults)
  list(REMOVE_DUPLICATES _cw_cycle_faults)
  list(JOIN _cw_cycle_faults "\n  " _cw_list)
  string(APPEND _cw_text "\nCycles between modules:\n  ${_cw_list}")
endif()
if(_cw_text)
  message(FATAL_ERROR "${_cw_text}")
endif()
message(STATUS "Layers: every include and every library named goes downwards, only the OS layer calls the "
               "operating system, and no module depends on itself")
