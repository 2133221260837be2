# Writes a program's manual page from its own --help and --version text.
#   cmake -DPROGRAM=<built program> -DOUT=<file.1.gz> -P manpage.cmake
# The NAME line is the summary, the second line of --help.
execute_process(COMMAND "${PROGRAM}" --help
                OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${rc})")
endif()
string(REGEX MATCH "^[^\n]*\n([^\n]*)" _ "${help}")
string(REGEX REPLACE "\\.$" "" summary "${CMAKE_MATCH_1}")
# "Zorva Homescape 11.10.8050": the page is named after the program file,
# not the title's first word.
execute_process(COMMAND "${PROGRAM}" --version OUTPUT_VARIABLE version RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --version failed (${rc})")
endif()
string(REGEX REPLACE "^.* ([^ \n]+)\n?$" "\\1" version "${version}")
string(REGEX REPLACE "\\.gz$" "" page "${OUT}")
execute_process(COMMAND help2man --no-info --section=1 "--name=${summary}" "--version-string=${version}"
                        --output=${page} "${PROGRAM}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${PROGRAM}")
endif()
# Reproducible: no name or time stamp in the gzip header.
execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip failed for ${page}")
endif()
