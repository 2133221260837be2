# The Debian package of the suite: `cpack -G DEB` in a build folder after a
# build. Whatever the project installs goes in (programs, modules, helper
# programs, desktop entries, icons, metadata, manual pages); the libraries
# they need are found by dpkg-shlibdeps. What no binary links but the suite
# needs at run time is listed here.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorva-system)
set(CPACK_PACKAGE_VERSION 11.10.8050)
set(CPACK_PACKAGE_VENDOR "Zorva System developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make-believe desktop environment of seven small programs")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "make-believe desktop environment of seven small programs
 Zorva System 11 is a suite of small windowed programs that together present
 a make-believe operating environment: Homescape (the desktop, with its
 clock, notes and folder windows), Dialboard (settings), Zorva Deskwork
 (writing and sketching), machinfo (about this computer), Zorva Notejot
 (short notes), startbar (a launcher) and Zorva Photoframe (a picture
 viewer).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zorva System developers <zorva@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Loaded at run time, linked by nothing: the Wayland platform plugin (X11's
# comes with Qt's GUI library), the faces with the declared faces' metrics,
# and the theme that holds the icons.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland, fonts-liberation2, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")

include(CPack)
