# `cpack -G DEB` in a build folder makes the Debian package kalmo-itn: the component "itn" alone (the converter,
# its manual page, copyright and change log), with its dependencies found by dpkg-shlibdeps.
if(WIN32)
    return()
endif()

set(CPACK_PACKAGE_NAME kalmo-itn)
set(CPACK_PACKAGE_VENDOR Kalmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kalmo <kalmo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "route lists to navigator itineraries (.itn) and GPX routes")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL itn)
set(CPACK_DEBIAN_ITN_PACKAGE_NAME kalmo-itn)
set(CPACK_DEBIAN_ITN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The synopsis is the summary above; this is the text below it.
set(CPACK_DEBIAN_ITN_DESCRIPTION
    "kalmo-itn reads the route lists (Weglisten) that a route planner writes as
text files, picks their way points and writes them as itineraries for
navigators (.itn) or as GPX 1.1 routes. A limit of way points per itinerary
splits long routes for older navigators. The program speaks German.")

include(CPack)
