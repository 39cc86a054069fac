# 64-bit Windows. The programs run here under Wine, which CTest puts in front of every test program.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_prefix x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

find_program(KALMO_WINE NAMES wine wine64)
if(KALMO_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KALMO_WINE})
endif()
