# Registers a GoogleTest program with CTest one test per test suite: CTest
# runs the suite's cases in one process ("--gtest_filter=Suite.*"), so the
# sanitizers' start-up is paid once a suite, not once a case. A suite named
# in OWN_PROCESS (a regular expression over suite names) keeps one CTest test
# per case, for cases that must not share a process. Test names are
# "program:Suite" ("program:Suite.Case"): the thread programs repeat some
# suite names of the others. COST gives each test of the program that cost
# for CTest's first run, before it has measured any: a program of long
# tests then starts them first, not last behind hundreds of short ones.
#
# As gtest_discover_tests(DISCOVERY_MODE PRE_TEST), the list is taken from
# the built program when CTest runs, and taken again when the program is
# newer than the list.
set(MIRVANE_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/GTestSuitesAdd.cmake)

function(mirvane_gtest_suites target)
  cmake_parse_arguments(A "" "OWN_PROCESS;COST" "LABELS" ${ARGN})
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(exe [==[$<TARGET_FILE:${target}>]==])
if(EXISTS \"\${exe}\")
  if(NOT EXISTS [==[${list_file}]==] OR \"\${exe}\" IS_NEWER_THAN [==[${list_file}]==])
    execute_process(COMMAND [==[${CMAKE_COMMAND}]==]
      -D \"EXE=\${exe}\"
      -D [==[OUT=${list_file}]==]
      -D [==[PREFIX=${target}:]==]
      -D [==[LABELS=${A_LABELS}]==]
      -D [==[OWN_PROCESS=${A_OWN_PROCESS}]==]
      -D [==[COST=${A_COST}]==]
      -D [==[WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}]==]
      -P [==[${MIRVANE_GTEST_SUITES_SCRIPT}]==]
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      file(REMOVE [==[${list_file}]==])
      message(FATAL_ERROR \"listing the tests of \${exe} failed\")
    endif()
  endif()
  include([==[${list_file}]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
