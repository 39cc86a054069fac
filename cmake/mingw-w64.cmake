# Cross build for Windows with Debian's mingw-w64 (the POSIX thread model, for std::thread and std::mutex).
# Included by the toolchain file of each processor, which sets mingw_prefix and CMAKE_SYSTEM_PROCESSOR first.
# The programs are linked statically, so they import only the system's DLLs.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

# Debian's libraries for the target, and expat, which scripts/build-expat-windows.sh builds into the build folder.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH kalmo_source)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix} ${kalmo_source}/build/expat/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
