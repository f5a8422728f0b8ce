# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads).
# Its tests run under wine64 where a machine cannot run 32-bit programs.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLE x86_64-w64-mingw32)
# Debian's `wine` starts the 32-bit loader whenever wine32 is installed, so the
# 64-bit loader is asked for by name.
set(MINGW_WINE_NAMES wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
