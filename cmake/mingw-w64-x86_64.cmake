# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model,
# so that std::thread and std::mutex work), zlib from libz-mingw-w64-dev, and
# wine to run the test executables on the build machine.
#
#   cmake --preset windows && cmake --build --preset windows && ctest --preset windows

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_cw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_cw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_cw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_cw_triplet}-windres)
set(CMAKE_AR ${_cw_triplet}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_cw_triplet}-gcc-ranlib-posix CACHE FILEPATH "")

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${_cw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs need Windows Vista (6.0) or later: they import functions that
# came with it (GetTickCount64, SetFileInformationByHandle). The PE header
# names that version as the oldest system and subsystem they run on.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,--major-os-version,6,--minor-os-version,0,--major-subsystem-version,6,--minor-subsystem-version,0")

# The executable links everything statically: take libz.a, not the import
# library of zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

# Test executables run under wine (cmake/wine-run.sh), in a prefix of their
# own below the build folder that the first run creates; see that script.
find_program(CASEWRIGHT_WINE NAMES wine wine64 wine-stable)
if(NOT CASEWRIGHT_WINEPREFIX)
  set(CASEWRIGHT_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix the tests run in")
endif()
if(CASEWRIGHT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      /usr/bin/env
      "WINEPREFIX=${CASEWRIGHT_WINEPREFIX}"
      "CASEWRIGHT_WINE=${CASEWRIGHT_WINE}"
      "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
endif()
