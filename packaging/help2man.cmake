# Writes a manual page with help2man from a program's --help and --version, dated DATE
# (YYYY-MM-DD) rather than the month of the build, so that the page is the same on every
# build.
# cmake -DHELP2MAN=... -DPROGRAM=... -DINCLUDE=... -DNAME=... -DDATE=... -DOUTPUT=... -P help2man.cmake
execute_process(
  COMMAND ${HELP2MAN} --no-info --name ${NAME} --include ${INCLUDE} --output ${OUTPUT}.tmp
          ${PROGRAM}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${PROGRAM}")
endif()
file(READ ${OUTPUT}.tmp page)
string(REGEX REPLACE "(\n\\.TH [^\n\"]*\"[^\n\"]*\") \"[^\n\"]*\"" "\\1 \"${DATE}\"" page "${page}")
file(WRITE ${OUTPUT} "${page}")
file(REMOVE ${OUTPUT}.tmp)
