# Run by CTest through mirvane_gtest_suites(): lists the tests of EXE and
# writes OUT, one add_test() per suite (per case for the suites that match
# OWN_PROCESS).
execute_process(COMMAND "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  TIMEOUT 120
  OUTPUT_VARIABLE output
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}):\n${output}")
endif()

# Names are identifiers, digits and "/"; what follows a "#" on a line is a
# parameter's printed value and may hold anything, so it goes first.
string(REGEX REPLACE "[ ]*#[^\n]*" "" output "${output}")
string(REGEX REPLACE "[][;\\\\\"]" "" output "${output}")
string(REPLACE "\n" ";" lines "${output}")

set(script "")
set(suite "")
set(count 0)
macro(add_one name filter)
  string(APPEND script "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n")
  string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${LABELS}]==] WORKING_DIRECTORY [==[${WORKING_DIR}]==])\n")
  if(NOT COST STREQUAL "")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES COST ${COST})\n")
  endif()
  math(EXPR count "${count} + 1")
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^  ([^ ]+)$")
    if(suite STREQUAL "")
      message(FATAL_ERROR "${EXE}: a test outside a suite: ${line}")
    endif()
    if(own)
      add_one("${PREFIX}${suite}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}")
    endif()
  elseif(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    set(own FALSE)
    if(NOT OWN_PROCESS STREQUAL "" AND suite MATCHES "${OWN_PROCESS}")
      set(own TRUE)
    endif()
    if(NOT own)
      add_one("${PREFIX}${suite}" "${suite}.*")
    endif()
  elseif(NOT line STREQUAL "" AND NOT line MATCHES "^Running main")
    message(FATAL_ERROR "${EXE}: an unexpected line in its test list: ${line}")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${EXE} lists no tests")
endif()
file(WRITE "${OUT}" "${script}")
