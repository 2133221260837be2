# Helpers shared by the window libraries, programs and tests.

include(GNUInstallDirs)

# The Debian packages (cmake/package.cmake): what is installed goes into the
# suite's package unless its install rule names another component.
set(ZORVA_PACKAGE_VERSION 11.10.8050)
set(ZORVA_SUITE_PACKAGE zorva-system)
set(ZORVA_BROWSER_PACKAGE zorva-browser)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME suite)

# The platform library and the browser module: private to the suite, in a
# folder of its own that the programs name in their run path, in the build
# tree as installed (bin/../<this>). Debian's folder for a package's private
# libraries, which the dynamic linker's cache leaves alone: no package runs
# ldconfig.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(ZORVA_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/zorva)
else()
  set(ZORVA_PRIVATE_LIBDIR lib/zorva)
endif()

set(ZORVA_ASSETS "${CMAKE_SOURCE_DIR}/assets")
# Pictures shown by the programs' first windows: Homescape's and
# Photoframe's splashes, and the pointer of every window.
set(ZORVA_STARTUP_PICTURES platform/pointer.png shell/splash.png photoframe/splash.png)

# A static window library: every .cpp/.h in the folder, plus the images of
# assets/<folder> compiled in under the prefix /<folder>.
function(zorva_window_library target folder)
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/..")
  target_link_libraries(${target} PUBLIC zorva_platform ${ARGN})
  zorva_add_assets(${target} ${folder})
endfunction()

function(zorva_add_assets target folder)
  file(GLOB files CONFIGURE_DEPENDS
       "${ZORVA_ASSETS}/${folder}/*.png" "${ZORVA_ASSETS}/${folder}/*.svg"
       "${ZORVA_ASSETS}/${folder}/*.ico" "${ZORVA_ASSETS}/${folder}/*.txt")
  if(files)
    qt_add_resources(${target} "${target}_assets" PREFIX "/${folder}"
                     BASE "${ZORVA_ASSETS}/${folder}" FILES ${files})
  endif()
  # The first windows' pictures also go in decoded (<name>.pixels beside
  # them), stored as they are, so that nothing is decoded or inflated and no
  # image plugin is looked for before a program's first window is shown.
  set(pixels)
  foreach(picture IN LISTS ZORVA_STARTUP_PICTURES)
    if(picture MATCHES "^${folder}/(.*)$")
      set(name "${CMAKE_MATCH_1}")
      set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_pixels/${name}.pixels")
      add_custom_command(OUTPUT "${out}"
        COMMAND ${ZORVA_BUILD_TOOL_ENV} $<TARGET_FILE:zorva_pixels> "${ZORVA_ASSETS}/${picture}" "${out}"
        DEPENDS zorva_pixels "${ZORVA_ASSETS}/${picture}"
        COMMENT "Decoded ${picture}")
      list(APPEND pixels "${out}")
    endif()
  endforeach()
  if(pixels)
    qt_add_resources(${target} "${target}_pixels" PREFIX "/${folder}"
                     BASE "${CMAKE_CURRENT_BINARY_DIR}/${target}_pixels" FILES ${pixels}
                     OPTIONS -no-compress)
  endif()
endfunction()

# Icon sizes of the hicolor theme given to every program, beside the SVG.
set(ZORVA_ICON_SIZES 16 22 24 32 48 64 128)

# A run of a built tool at build time: Qt without a display, and no leak
# report from a sanitizer build failing the build.
set(ZORVA_BUILD_TOOL_ENV "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0)

# A deliverable: programs/<dir>/main.cpp linked with the named window
# libraries, installed with its desktop entry, its icon at every size, its
# AppStream metadata and a manual page made from its --help. The list of
# deliverables is the global property ZORVA_PROGRAMS (tests and packaging).
function(zorva_program target)
  cmake_parse_arguments(P "" "OUTPUT_NAME;DESKTOP;ICON;METAINFO" "LIBS" ${ARGN})
  add_executable(${target} main.cpp)
  target_link_libraries(${target} PRIVATE ${P_LIBS})
  # Every program can print, through the module loaded at the first print.
  add_dependencies(${target} zorva_print)
  if(P_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME "${P_OUTPUT_NAME}")
  endif()
  # The build tree is laid out as installed, so the program runs with the
  # installed run path there too. The build-tree path CMake wrote ended in
  # an empty entry: the loader looked in the working folder for every
  # library the program needs.
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin"
                        INSTALL_RPATH "$ORIGIN/../${ZORVA_PRIVATE_LIBDIR}"
                        BUILD_WITH_INSTALL_RPATH ON)
  set_property(GLOBAL APPEND PROPERTY ZORVA_PROGRAMS ${target})
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(P_DESKTOP)
    install(FILES "${P_DESKTOP}" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  endif()
  if(P_METAINFO)
    install(FILES "${P_METAINFO}" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  endif()
  if(P_ICON)
    get_filename_component(icon_ext "${P_ICON}" EXT)
    install(FILES "${P_ICON}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
            RENAME "${target}${icon_ext}")
    set(icon_dir "${CMAKE_CURRENT_BINARY_DIR}/icons")
    set(pngs)
    foreach(size IN LISTS ZORVA_ICON_SIZES)
      list(APPEND pngs "${icon_dir}/${size}x${size}/${target}.png")
      install(FILES "${icon_dir}/${size}x${size}/${target}.png"
              DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_command(OUTPUT ${pngs}
      COMMAND ${ZORVA_BUILD_TOOL_ENV} $<TARGET_FILE:zorva_svgicon> "${P_ICON}" "${icon_dir}" ${target} ${ZORVA_ICON_SIZES}
      DEPENDS zorva_svgicon "${P_ICON}"
      COMMENT "Icons of ${target}")
    add_custom_target(${target}_icons ALL DEPENDS ${pngs})
  endif()
  set(exe ${target})
  if(P_OUTPUT_NAME)
    set(exe ${P_OUTPUT_NAME})
  endif()
  add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${target}.1.gz"
    COMMAND ${ZORVA_BUILD_TOOL_ENV} "${CMAKE_COMMAND}" -DPROGRAM=$<TARGET_FILE:${target}>
            "-DOUT=${CMAKE_CURRENT_BINARY_DIR}/${target}.1.gz" -P "${CMAKE_SOURCE_DIR}/cmake/manpage.cmake"
    DEPENDS ${target} "${CMAKE_SOURCE_DIR}/cmake/manpage.cmake"
    COMMENT "Manual page of ${target}")
  add_custom_target(${target}_man ALL DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/${target}.1.gz")
  install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${target}.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          RENAME "${exe}.1.gz")
endfunction()

# A QtTest behaviour test, run headless against the fake host.
function(zorva_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE zorva_fakehost Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    LABELS behaviour
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ZORVA_SANITIZER_ENV}")
endfunction()

# A real-window test: a bash script under tests/e2e run against the built programs.
function(zorva_e2e name script)
  add_test(NAME ${name} COMMAND bash "${CMAKE_SOURCE_DIR}/tests/e2e/${script}")
  set_tests_properties(${name} PROPERTIES
    LABELS e2e
    TIMEOUT 120
    ENVIRONMENT "ZORVA_BIN=${CMAKE_BINARY_DIR}/bin;ZORVA_ARTIFACTS=${CMAKE_BINARY_DIR}/artifacts;${ZORVA_SANITIZER_ENV}")
endfunction()
