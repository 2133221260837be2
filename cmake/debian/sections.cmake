# Run by CPack after the install into its staging folder, before the
# packages are made: removes from every ELF file the sections that only say
# which compiler built it (.comment, .note), as Debian's dh_strip does.
find_program(OBJCOPY NAMES objcopy REQUIRED)
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(f IN LISTS files)
  if(IS_SYMLINK "${f}")
    continue()
  endif()
  file(READ "${f}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${OBJCOPY}" --remove-section=.comment --remove-section=.note "${f}"
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "objcopy failed on ${f}: ${err}")
    endif()
  endif()
endforeach()
