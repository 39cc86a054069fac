# 32-bit Windows, for older systems and their 32-bit sync software. Built, never run: this machine's kernel
# runs no 32-bit program, so the binary layouts that the remote API fixes are checked when compiling.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(mingw_prefix i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
