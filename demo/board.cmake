# The demo board on 15 December 2026: mkboard writes the same files twice,
# ORVANTIS runs on them, the busy networks list their areas and the quiet
# one lists none. Called by CTest with MKBOARD, ORVANTIS, DEMO and WORK set.
function(fail what)
  message(FATAL_ERROR "demo board: ${what}")
endfunction()

# Compared as hex: file(READ) as text would drop the CRs.
function(expect file text)
  file(READ ${WORK}/${file} got HEX)
  string(HEX "${text}" want)
  string(FIND "${got}" "${want}" at)
  math(EXPR odd "${at} % 2")
  if(at EQUAL -1 OR odd)
    file(READ ${WORK}/${file} shown)
    fail("${file} lacks '${text}':\n${shown}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/again)
file(COPY ${DEMO}/ORVANTIS.CFG DESTINATION ${WORK})
foreach(dir ${WORK} ${WORK}/again)
  execute_process(COMMAND ${MKBOARD} ${DEMO}/areas.txt 2026-12-15
    WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    fail("mkboard ended with ${rc}")
  endif()
endforeach()
foreach(name MESSAGES.EZY EZYMAIL.LOG)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${name} ${WORK}/again/${name}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    fail("${name} differs between two runs for the same day")
  endif()
endforeach()
file(SIZE ${WORK}/MESSAGES.EZY size)
if(NOT size EQUAL 1947)
  fail("MESSAGES.EZY has ${size} bytes, not 11 records of 177")
endif()

# libfaketime is preloaded ahead of a sanitizer runtime; let ASan allow it.
if(DEFINED ENV{ASAN_OPTIONS} AND NOT "$ENV{ASAN_OPTIONS}" STREQUAL "")
  set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:verify_asan_link_order=0")
else()
  set(ENV{ASAN_OPTIONS} "verify_asan_link_order=0")
endif()
set(ENV{ORVANTIS_BOARD} "Quillhouse Demo BBS")
# An ordinary board: orvantis --check finds nothing wrong, says so, and
# writes nothing.
execute_process(COMMAND faketime "2026-12-15 12:00:00" ${ORVANTIS} --check EZYMAIL.LOG
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${out}" "The run would succeed, and nothing looks wrong." at)
string(FIND "${out}" "warning" warned)
file(GLOB written ${WORK}/*ECHO.TXT)
if(NOT rc EQUAL 0 OR at EQUAL -1 OR NOT warned EQUAL -1 OR NOT err STREQUAL "" OR written)
  fail("orvantis --check on the demo board: status ${rc}:\n${out}${err}")
endif()
execute_process(COMMAND faketime "2026-12-15 12:00:00" ${ORVANTIS} EZYMAIL.LOG
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("orvantis ended with ${rc}:\n${out}")
endif()
string(FIND "${out}" "ORVANTIS 1.1 finished..." at)
if(at EQUAL -1)
  fail("no closing line:\n${out}")
endif()

expect(WECHO.TXT " Echomail Statistics for Quillhouse Demo BBS \r\n from 9-12-2026 to 15-12-2026.\r\n")
expect(WECHO.TXT "     WN.CHAT ")
expect(FECHO.TXT "     FIDO.SYSOP ")
expect(QECHO.TXT "Number\r\n\r\n\r\n     Total number of Incoming Messages : 0\r\n     Total number of Outgoing Messages : 0\r\n")
if(EXISTS ${WORK}/RECHO.TXT OR EXISTS ${WORK}/LECHO.TXT)
  fail("a report for a group that is not in ORVANTIS.CFG")
endif()

# mkboard --help prints its usage and writes nothing; an unknown option is
# a wrong command line, not a file it cannot read.
file(MAKE_DIRECTORY ${WORK}/help)
execute_process(COMMAND ${MKBOARD} --help WORKING_DIRECTORY ${WORK}/help
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${out}" "Usage: mkboard AREAS [YYYY-MM-DD]\n" at)
file(GLOB written ${WORK}/help/*)
if(NOT rc EQUAL 0 OR NOT at EQUAL 0 OR NOT err STREQUAL "" OR written)
  fail("mkboard --help: status ${rc}, output:\n${out}${err}")
endif()
execute_process(COMMAND ${MKBOARD} --areas ${DEMO}/areas.txt WORKING_DIRECTORY ${WORK}/help
  RESULT_VARIABLE rc ERROR_VARIABLE err)
string(FIND "${err}" "mkboard: unknown option --areas\nUsage: mkboard" at)
file(GLOB written ${WORK}/help/*)
if(NOT rc EQUAL 1 OR NOT at EQUAL 0 OR written)
  fail("mkboard --areas: status ${rc}:\n${err}")
endif()
