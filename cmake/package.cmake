# The Debian packages: `cpack -G DEB` in a build folder after a build makes
# two, split where Homescape loads its browser module. zorva-system holds
# the seven programs with their helper programs, desktop entries, icons,
# AppStream metadata and manual pages; zorva-browser holds the browser
# module, the only part that needs the web engine, so that the suite
# installs without the engine and Homescape says which package to add.
# Whatever is installed without a COMPONENT goes into zorva-system. The
# libraries they link are found by dpkg-shlibdeps; what no binary links but
# the programs load at run time is listed here.

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL suite browser)
set(CPACK_PACKAGE_NAME zorva)
set(CPACK_PACKAGE_VERSION ${ZORVA_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "Zorva System developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped as Debian strips its own: the debug information goes into a
# -dbgsym package of each (.ddeb, under /usr/lib/debug/.build-id/, found by
# the binaries' build IDs), and the compiler's notes no binary needs are
# dropped before the split (cmake/debian/sections.cmake).
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_SOURCE_DIR}/cmake/debian/sections.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_SOURCE_DIR}/cmake/debian/dbgsym.cmake")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Both come from one source tree; its name is also that of the packages'
# private library folder.
set(CPACK_DEBIAN_PACKAGE_SOURCE zorva)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zorva System developers <maintainers@zorva.org>")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Each description's first line is its synopsis, given nowhere else.
set(CPACK_DEBIAN_SUITE_PACKAGE_NAME ${ZORVA_SUITE_PACKAGE})
set(CPACK_DEBIAN_SUITE_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_SUITE_DESCRIPTION "make-believe desktop environment of seven small programs
Zorva System 11 is a suite of small windowed programs that together present
a make-believe operating environment: Homescape (the desktop, with its
clock, notes and folder windows), Dialboard (settings), Zorva Deskwork
(writing and sketching), machinfo (about this computer), Zorva Notejot
(short notes), startbar (a launcher) and Zorva Photoframe (a picture
viewer).
.
Homescape's browser window is in the package ${ZORVA_BROWSER_PACKAGE}.")
# Loaded at run time, linked by nothing: the Wayland platform plugin (X11's
# comes with Qt's GUI library), the SVG image plugin (the pictures and icons
# drawn in SVG), the faces with the declared faces' metrics, and the theme
# that holds the icons.
set(CPACK_DEBIAN_SUITE_PACKAGE_DEPENDS "qt6-wayland, libqt6svg6, fonts-liberation2, hicolor-icon-theme")
set(CPACK_DEBIAN_SUITE_PACKAGE_RECOMMENDS "${ZORVA_BROWSER_PACKAGE} (= ${ZORVA_PACKAGE_VERSION}), xdg-utils")

set(CPACK_DEBIAN_BROWSER_PACKAGE_NAME ${ZORVA_BROWSER_PACKAGE})
set(CPACK_DEBIAN_BROWSER_PACKAGE_SECTION web)
set(CPACK_DEBIAN_BROWSER_DESCRIPTION "web browser window of Zorva Homescape
Zorva Homescape, the desktop of the make-believe Zorva System 11, opens
its browser window from this module, which brings the Qt WebEngine
browser engine with it. Homescape loads it the first time the window is
opened; without it the rest of the suite works as before.")
# The module is built against the programs of the same build.
set(CPACK_DEBIAN_BROWSER_PACKAGE_DEPENDS "${ZORVA_SUITE_PACKAGE} (= ${ZORVA_PACKAGE_VERSION})")

# Each package's copyright file and changelog, in its own doc folder.
set(doc_dir "${CMAKE_BINARY_DIR}/doc")
set(licence "${ZORVA_ASSETS}/shell/licence.txt")
set(debian "${CMAKE_SOURCE_DIR}/cmake/debian")
add_custom_command(OUTPUT "${doc_dir}/copyright" "${doc_dir}/changelog.gz"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${doc_dir}"
  COMMAND "${CMAKE_COMMAND}" "-DLICENCE=${licence}" "-DHEADER=${debian}/copyright.in"
          "-DCHANGELOG=${debian}/changelog" "-DOUT=${doc_dir}" -P "${debian}/docs.cmake"
  DEPENDS "${licence}" "${debian}/copyright.in" "${debian}/changelog" "${debian}/docs.cmake"
  COMMENT "Copyright file and changelog of the packages")
add_custom_target(zorva_package_docs ALL DEPENDS "${doc_dir}/copyright" "${doc_dir}/changelog.gz")
foreach(component suite browser)
  string(TOUPPER ${component} c)
  install(FILES "${doc_dir}/copyright" "${doc_dir}/changelog.gz"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${ZORVA_${c}_PACKAGE} COMPONENT ${component})
endforeach()

include(CPack)
