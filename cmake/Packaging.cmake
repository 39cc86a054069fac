# `cpack -G DEB` in a build folder makes the Debian packages, one per component: kalmo-itn (the converter, its
# manual page, copyright and change log) always, and kalmo (the window program, its menu entry, icon, metadata
# and manual page) when the build keeps Kalmo's settings in the user's home (KALMO_SETTINGS_IN_HOME, the preset
# "package"). The dependencies of both are found by dpkg-shlibdeps; kalmo also needs Qt's translations.
if(WIN32)
    return()
endif()

set(CPACK_PACKAGE_NAME kalmo)
set(CPACK_PACKAGE_VENDOR Kalmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kalmo <kalmo@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL itn)
if(KALMO_WINDOW AND KALMO_SETTINGS_IN_HOME)
    list(APPEND CPACK_COMPONENTS_ALL kalmo)
endif()
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Each package's synopsis is the first line of its description (no common summary is set, so CPack adds none).

set(CPACK_DEBIAN_ITN_PACKAGE_NAME kalmo-itn)
set(CPACK_DEBIAN_ITN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_ITN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_ITN_DESCRIPTION
    "route lists to navigator itineraries (.itn) and GPX routes
kalmo-itn reads the route lists (Weglisten) that a route planner writes as
text files, picks their way points and writes them as itineraries for
navigators (.itn) or as GPX 1.1 routes. A limit of way points per itinerary
splits long routes for older navigators. The program speaks German.")

set(CPACK_DEBIAN_KALMO_PACKAGE_NAME kalmo)
set(CPACK_DEBIAN_KALMO_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_KALMO_PACKAGE_SECTION utils)
# Qt's own dialogs (the folder browser) speak German with Qt's translations; dpkg-shlibdeps adds the
# libraries.
set(CPACK_DEBIAN_KALMO_PACKAGE_DEPENDS qt6-translations-l10n)
# The window's captions are laid out for Tahoma's widths, which DejaVu Sans Condensed has.
set(CPACK_DEBIAN_KALMO_PACKAGE_RECOMMENDS fonts-dejavu-extra)
set(CPACK_DEBIAN_KALMO_PACKAGE_SUGGESTS kalmo-itn)
set(CPACK_DEBIAN_KALMO_DESCRIPTION
    "carries route lists from a route planner to the navigator
Kalmo watches the folder into which a route planner writes its route lists
(Weglisten, text files) and, while a navigator is attached, turns every new
or changed route list into an itinerary (.itn) on it about a second later,
without anyone pressing a button. It serves navigators mounted as a drive:
a folder ITN takes itineraries, a folder Garmin/GPX takes GPX routes. A
window shows the device, the last itinerary written and the files on both
sides, and deletes the files ticked there.

The settings are kept in ~/.config/kalmo/Kalmo.ini. The program speaks
German.")

include(CPack)
