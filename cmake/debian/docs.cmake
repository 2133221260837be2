# Makes a package's documentation files: the machine-readable copyright
# file (the header, then the licence agreement the programs show, as a
# license paragraph) and the changelog compressed the way Debian's tools
# do it (gzip -9n: no name, no time, so every build makes the same bytes).
# -DLICENCE= -DHEADER= -DCHANGELOG= -DOUT=<folder>
file(READ "${HEADER}" header)
file(READ "${LICENCE}" licence)
# The agreement opens with an empty line; the paragraph's text starts after it.
string(REGEX REPLACE "^\n+" "" licence "${licence}")
string(REGEX REPLACE "\n+$" "" licence "${licence}")
string(REPLACE "\n" "\n " licence " ${licence}")
# An empty line inside a paragraph is written as a lone full stop.
string(REGEX REPLACE "\n \n" "\n .\n" licence "${licence}")
string(REGEX REPLACE "\n \n" "\n .\n" licence "${licence}")
file(WRITE "${OUT}/copyright" "${header}${licence}\n")

execute_process(COMMAND gzip -9nc "${CHANGELOG}" OUTPUT_FILE "${OUT}/changelog.gz" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on ${CHANGELOG}")
endif()
