# cmake -DPROGRAM=<program> -DOUTPUT=<file> "-DSEE_ALSO=<page;...>" -P man-commands.cmake
# Writes a help2man include file with the --help of each of PROGRAM's
# subcommands (those its own --help lists under "Subcommands:"), so that the
# manual page of a program with subcommands tells their options too, and a
# SEE ALSO section naming the other pages.

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${PROGRAM} --help failed")
endif()

set(include "")
string(FIND "${help}" "\nSubcommands:\n" start)
if(start GREATER_EQUAL 0)
  string(SUBSTRING "${help}" ${start} -1 listed)
  string(REGEX MATCHALL "\n  [a-z][a-z-]*  " names "${listed}")
  string(APPEND include "[COMMANDS]\n")
  foreach(name IN LISTS names)
    string(STRIP "${name}" name)
    execute_process(COMMAND ${PROGRAM} ${name} --help OUTPUT_VARIABLE text RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${PROGRAM} ${name} --help failed")
    endif()
    # As roff text shown as it is: backslashes escaped, no line taken for a
    # request.
    string(REPLACE "\\" "\\e" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    string(APPEND include ".SS ${name}\n.nf\n${text}.fi\n")
  endforeach()
endif()
string(APPEND include "[SEE ALSO]\n")
set(references "")
foreach(page IN LISTS SEE_ALSO)
  list(APPEND references ".BR ${page} (1)")
endforeach()
list(JOIN references ",\n" references)
string(APPEND include "${references}\n")
file(WRITE ${OUTPUT} "${include}")
