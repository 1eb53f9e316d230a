# libdeflate, linked statically into both builds so that both carry the same
# version, whatever the machine has installed: on Linux the libdeflate.a of
# Debian's libdeflate-dev; for Windows the libdeflatestatic.lib that
# script/build-libdeflate-mingw builds from Debian's source package of that
# same version into build/libdeflate-mingw. Gives the target cw::libdeflate.
if(WIN32)
  set(CASEWRIGHT_LIBDEFLATE_DIR "${PROJECT_SOURCE_DIR}/build/libdeflate-mingw"
      CACHE PATH "libdeflate built for mingw-w64 (script/build-libdeflate-mingw)")
  set(_cw_libdeflate_include "${CASEWRIGHT_LIBDEFLATE_DIR}/include")
  set(_cw_libdeflate_library "${CASEWRIGHT_LIBDEFLATE_DIR}/lib/libdeflatestatic.lib")
  if(NOT EXISTS "${_cw_libdeflate_include}/libdeflate.h" OR NOT EXISTS "${_cw_libdeflate_library}")
    message(FATAL_ERROR "libdeflate for mingw-w64 is missing in ${CASEWRIGHT_LIBDEFLATE_DIR}: "
                        "run script/build-libdeflate-mingw (script/setup --windows does)")
  endif()
else()
  find_path(_cw_libdeflate_include libdeflate.h)
  find_library(_cw_libdeflate_library NAMES libdeflate.a)
  if(NOT _cw_libdeflate_include OR NOT _cw_libdeflate_library)
    message(FATAL_ERROR "the static libdeflate is missing: install libdeflate-dev (script/setup does)")
  endif()
endif()
add_library(cw::libdeflate STATIC IMPORTED GLOBAL)
set_target_properties(cw::libdeflate PROPERTIES
  IMPORTED_LOCATION "${_cw_libdeflate_library}"
  INTERFACE_INCLUDE_DIRECTORIES "${_cw_libdeflate_include}")

# The version of the other build's libdeflate, as its header gives it, for the
# test that both builds link the same one: the Windows build reads the Linux
# header, the Linux build that of build/libdeflate-mingw (when built).
if(WIN32)
  set(_cw_other_libdeflate_header /usr/include/libdeflate.h)
else()
  set(_cw_other_libdeflate_header "${PROJECT_SOURCE_DIR}/build/libdeflate-mingw/include/libdeflate.h")
endif()
set(CASEWRIGHT_OTHER_BUILD_LIBDEFLATE_VERSION "")
if(EXISTS "${_cw_other_libdeflate_header}")
  file(STRINGS "${_cw_other_libdeflate_header}" _cw_line REGEX "^#define[ \t]+LIBDEFLATE_VERSION_STRING")
  string(REGEX REPLACE "^.*\"([^\"]*)\".*$" "\\1" CASEWRIGHT_OTHER_BUILD_LIBDEFLATE_VERSION "${_cw_line}")
endif()
