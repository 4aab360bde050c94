# What a desktop install holds besides the binary: the menu entry, the icons drawn at every
# size, the software centre's entry with a screenshot taken by the game, the manual page and
# the copyright file; and the Debian package made of it all (scripts/package.sh).
include(GNUInstallDirs)

# SKERRIT_APP_ID, the desktop's one name for the game, is read from the code by the root file.
set(SKERRIT_RELEASE_DATE 2026-12-25)
set(SKERRIT_RELEASE_DATE_RFC2822 "Fri, 25 Dec 2026 12:00:00 +0000")
set(SKERRIT_HOMEPAGE "https://corvala.example/skerrit" CACHE STRING "The game's home page")
set(SKERRIT_MAINTAINER "Corvala <skerrit@corvala.example>" CACHE STRING "Who answers for the package")
set(SKERRIT_SHOT_WIDTH 720)
set(SKERRIT_SHOT_HEIGHT 1280)

set(dist ${CMAKE_CURRENT_BINARY_DIR}/dist)
set(src ${CMAKE_CURRENT_SOURCE_DIR}/dist)
configure_file(${src}/skerrit.desktop.in ${dist}/${SKERRIT_APP_ID}.desktop @ONLY)
configure_file(${src}/skerrit.metainfo.xml.in ${dist}/${SKERRIT_APP_ID}.metainfo.xml @ONLY)
configure_file(${src}/skerrit.6.in ${dist}/skerrit.6 @ONLY)
configure_file(${src}/copyright.in ${dist}/copyright @ONLY)
configure_file(${src}/changelog.in ${dist}/changelog @ONLY)

# The icons, and the store's screenshot: eight long hops into a run, made by the screenshot mode.
set(icon_sizes 16 24 32 48 64 128 256 512)
set(icons)
foreach(n ${icon_sizes})
  list(APPEND icons ${dist}/icons/${n}x${n}/apps/${SKERRIT_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${icons}
  COMMAND skerrit_icons --hicolor ${dist}/icons ${SKERRIT_APP_ID}
  DEPENDS skerrit_icons COMMENT "Drawing the desktop icons")
add_custom_command(OUTPUT ${dist}/screenshot-1.png
  COMMAND skerrit --screenshot ${dist}/screenshot-1.png --size ${SKERRIT_SHOT_WIDTH}x${SKERRIT_SHOT_HEIGHT}
    --ads none --seed 3 --tap 40:right --tap 70:right --tap 100:right --tap 130:right --tap 160:right
    --tap 190:right --tap 220:right --tap 250:right --frames 270
  DEPENDS skerrit COMMENT "Taking the software centre's screenshot")
add_custom_target(skerrit_desktop_data ALL DEPENDS ${icons} ${dist}/screenshot-1.png)

install(FILES ${dist}/${SKERRIT_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${dist}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${dist}/${SKERRIT_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${dist}/skerrit.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${dist}/copyright ${dist}/changelog DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/skerrit)

# The Debian package: cpack -G DEB from this build (scripts/package.sh runs it).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skerrit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Corvala)
set(CPACK_PACKAGE_CONTACT ${SKERRIT_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-tap arcade game: hop up an endless staircase")
# Lines of at most 80 characters, as Debian wants them.
set(CPACK_PACKAGE_DESCRIPTION "Skerrit is a one-screen arcade game played in single taps or clicks. A
tap on the left half of the screen hops the block one step up the staircase,
on the right half two steps, over the gaps. A wall of spikes follows from the
left, faster the further you pull ahead. Diamonds buy masks for the block;
the best score is marked on its step.

It also runs headless, frame by frame and deterministically, for replays and
tests, and writes screenshots of any moment of play.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${SKERRIT_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not seen by dpkg-shlibdeps: the font the game draws its text in, the opener of the store page.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# The binary in /usr/games, manual page and changelog gzipped: done on the package's copy.
set(CPACK_PRE_BUILD_SCRIPTS ${src}/DebianLayout.cmake)
include(CPack)
