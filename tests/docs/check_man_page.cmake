# Checks the manual page: cmake -DPAGE=docs/fbrenew.1 [-DPROGRAM=build/fbrenew]
#   -DCHECK=lint|examples -P check_man_page.cmake
# lint: groff renders the page without a single warning (what man -l runs).
# examples: every example of the program's help screen is in the page.
if(CHECK STREQUAL "lint")
  find_program(GROFF groff)
  if(NOT GROFF)
    # Marked skipped by the test's SKIP_REGULAR_EXPRESSION.
    message(FATAL_ERROR "groff is not installed (Debian package groff-base): apt-get install groff-base")
  endif()
  execute_process(COMMAND ${GROFF} -ww -z -man ${PAGE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0 OR NOT output STREQUAL "")
    message(FATAL_ERROR "groff -ww -z -man ${PAGE} (status ${status}):\n${output}")
  endif()
elseif(CHECK STREQUAL "examples")
  execute_process(COMMAND ${PROGRAM} --help
                  RESULT_VARIABLE status OUTPUT_VARIABLE help)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help ended with status ${status}")
  endif()
  file(READ ${PAGE} page)
  string(REPLACE "\r\n" "\n" help "${help}")
  string(REGEX MATCHALL "\n     FBRENEW [^\n]+" examples "${help}")
  list(LENGTH examples count)
  if(count EQUAL 0)
    message(FATAL_ERROR "no examples found in the help screen:\n${help}")
  endif()
  foreach(example IN LISTS examples)
    string(REGEX REPLACE "^\n     FBRENEW " "fbrenew " command "${example}")
    string(FIND "${page}" "\n${command}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the page lacks the help screen's example:\n${command}")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "CHECK must be lint or examples")
endif()
