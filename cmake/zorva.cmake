# Helpers shared by the window libraries, programs and tests.

set(ZORVA_ASSETS "${CMAKE_SOURCE_DIR}/assets")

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
endfunction()

# A deliverable: programs/<dir>/main.cpp linked with the named window libraries,
# installed with its desktop entry and icon.
function(zorva_program target)
  cmake_parse_arguments(P "" "OUTPUT_NAME;DESKTOP;ICON" "LIBS" ${ARGN})
  add_executable(${target} main.cpp)
  target_link_libraries(${target} PRIVATE ${P_LIBS})
  if(P_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME "${P_OUTPUT_NAME}")
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
  install(TARGETS ${target} RUNTIME DESTINATION bin)
  if(P_DESKTOP)
    install(FILES "${P_DESKTOP}" DESTINATION share/applications)
  endif()
  if(P_ICON)
    get_filename_component(icon_ext "${P_ICON}" EXT)
    install(FILES "${P_ICON}" DESTINATION share/icons/hicolor/scalable/apps
            RENAME "${target}${icon_ext}")
  endif()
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

# A program that loads window modules (the browser): every platform symbol is
# linked in and exported to the modules, which use the program's one runtime
# and host rather than copies of their own.
function(zorva_export_platform target)
  target_link_options(${target} PRIVATE
    "LINKER:--whole-archive" "$<TARGET_FILE:zorva_platform>" "LINKER:--no-whole-archive"
    "LINKER:--dynamic-list=${CMAKE_SOURCE_DIR}/cmake/zorva-exports.list")
endfunction()
