# The Debian package: cmake --build <dir> --target package makes
# orvantis_<version>_<arch>.deb with CPack's DEB generator. Besides what a
# plain install puts in place (CMakeLists.txt), it holds the weekly job of
# one board: a systemd service and timer (installed, not enabled), their
# settings in /etc/default/orvantis (a conffile), and the script the service
# runs; the Debian copyright file and changelog go to the documentation
# directory. These are in the component "deb", which a plain `cmake
# --install` leaves out, as it leaves out /etc and /usr/lib/systemd.
# The units go to /usr/lib/systemd/system: /lib is a link to /usr/lib on
# Debian 12 and later, and Debian 13's lintian rejects files under /lib.
set(ORVANTIS_DEB_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(ORVANTIS_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/orvantis)

install(FILES ${ORVANTIS_DEB_DIR}/orvantis.service ${ORVANTIS_DEB_DIR}/orvantis.timer
  DESTINATION /usr/lib/systemd/system COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${ORVANTIS_DEB_DIR}/orvantis.default DESTINATION /etc/default RENAME orvantis
  COMPONENT deb EXCLUDE_FROM_ALL)
install(PROGRAMS ${ORVANTIS_DEB_DIR}/orvantis-weekly DESTINATION lib/orvantis
  COMPONENT deb EXCLUDE_FROM_ALL)

# The copyright file is LICENSE under a header; the changelog is compressed.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ORVANTIS_LICENSE_TEXT)
configure_file(${ORVANTIS_DEB_DIR}/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/deb/copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/deb/copyright DESTINATION ${ORVANTIS_DOCDIR}
  COMPONENT deb EXCLUDE_FROM_ALL)
if(ORVANTIS_GZIP)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/deb/changelog.gz
    COMMAND ${CMAKE_COMMAND} -DGZIP=${ORVANTIS_GZIP} -DIN=${ORVANTIS_DEB_DIR}/changelog
      -DOUT=${CMAKE_CURRENT_BINARY_DIR}/deb/changelog.gz -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/gzip.cmake
    DEPENDS ${ORVANTIS_DEB_DIR}/changelog VERBATIM)
  add_custom_target(orvantis-changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/deb/changelog.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/deb/changelog.gz DESTINATION ${ORVANTIS_DOCDIR}
    COMPONENT deb EXCLUDE_FROM_ALL)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvantis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ORVANTIS developers")
set(CPACK_PACKAGE_CONTACT "ORVANTIS developers <orvantis@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# One package of the program's files and the "deb" component; not LICENSE,
# which the copyright file stands for.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified deb)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME orvantis)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ORVANTIS developers <orvantis@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "ORVANTIS counts, for every echo area tag of an Ezycom bulletin board,\n\
the messages that Ezymail tossed in and scanned out during the last seven\n\
days, and writes one plain-text report per network of its ORVANTIS.CFG.\n\
Every Ezycom version is read (1.02, and 1.10 to 2.00).\n\
.\n\
The package holds a systemd timer for the weekly run of one board,\n\
installed but not enabled; its settings are in /etc/default/orvantis.")
# The target's architecture, not the build machine's: a cross build with
# cmake/aarch64-linux-gnu.cmake makes orvantis_<version>_arm64.deb.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL aarch64)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
# The maintainer scripts are those Debian's own packages carry for units
# installed but not enabled (as dh_installsystemd --no-enable writes them,
# but that an upgrade restarts the timer only, never a weekly run in
# progress), by hand since CPack packs: a timer the sysop enabled stays
# enabled across upgrades and is forgotten on purge, the units are stopped
# on removal, and systemd reloads them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${ORVANTIS_DEB_DIR}/conffiles
  ${ORVANTIS_DEB_DIR}/postinst ${ORVANTIS_DEB_DIR}/prerm ${ORVANTIS_DEB_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries' package names and versions from dpkg-shlibdeps, where it is
# (Debian package dpkg-dev). The helper script needs runuser, of util-linux,
# which every Debian system has.
find_program(ORVANTIS_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(ORVANTIS_DPKG_SHLIBDEPS)
if(ORVANTIS_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(STATUS "No dpkg-shlibdeps (Debian package dpkg-dev): the package will list no library dependencies")
endif()
include(CPack)
