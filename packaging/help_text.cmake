# Writes what PROGRAM prints for --help and --version into OUTPUT, touching
# the file only when that text changed: the manual page made from it is then
# written again only when the program says something new, not on every link.
# cmake -DPROGRAM=... -DOUTPUT=... -P help_text.cmake
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE help_status)
execute_process(COMMAND ${PROGRAM} --version OUTPUT_VARIABLE version RESULT_VARIABLE version_status)
if(NOT help_status EQUAL 0 OR NOT version_status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help or --version failed")
endif()
set(text "${version}\n${help}")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT text STREQUAL old)
  file(WRITE ${OUTPUT} "${text}")
endif()
