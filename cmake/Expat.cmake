# expat, the XML parser of GPX and KML files, for the conversion engine in kalmo_core: Debian's on Linux
# (libexpat1-dev); for Windows a static library built from Debian's source by scripts/build-expat-windows.sh
# (scripts/setup.sh --windows runs it), which the toolchain files find in the build folder.
find_package(EXPAT)
if(NOT EXPAT_FOUND)
    if(WIN32)
        message(FATAL_ERROR "expat for Windows is missing: scripts/build-expat-windows.sh builds it")
    endif()
    message(FATAL_ERROR "expat is missing: scripts/setup.sh installs it (libexpat1-dev)")
endif()
target_link_libraries(kalmo_core PRIVATE EXPAT::EXPAT)
if(WIN32)
    # Linked into the programs, not imported from a DLL.
    target_compile_definitions(kalmo_core PRIVATE XML_STATIC)
endif()
