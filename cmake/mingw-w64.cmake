# Shared part of the mingw-w64 toolchain files: expects MINGW_TRIPLE. Debian
# ships two thread models of the compiler; the posix one is named with a
# -posix suffix, while the unsuffixed name may point at the win32 one.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static linking keeps libstdc++, libgcc and winpthread inside the .exe, so it
# imports only DLLs that every Windows has, and wine needs no extra search path.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Tests run the .exe files through wine; a preset or the command line may
# name another emulator.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(FDPRESERVE_WINE NAMES ${MINGW_WINE_NAMES} PATHS /usr/lib/wine)
  if(FDPRESERVE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${FDPRESERVE_WINE})
  endif()
endif()
