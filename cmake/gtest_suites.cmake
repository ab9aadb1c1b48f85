# Run by CTest (through the include file oxel_gtest_suites writes): lists the
# cases of a GoogleTest program and writes its tests into OXEL_SUITES_FILE.
# Up to OXEL_SUITES_PER_PROCESS suites that follow each other in the listing
# run in one process (--gtest_filter=<suite>.*:<suite>.*...), named
# <prefix>/<suite>,<suite>,..., so the sanitizers start and check for leaks once
# per few suites instead of once per case; GoogleTest's output names each
# failed case.
# A case of OXEL_OWN_PROCESS ("suite.case", comma-separated) runs alone, as the
# test <prefix>/<suite>.<case>, and its suite's process leaves it out.
# The suites of OXEL_PROGRAM_SUITES (comma-separated) start the program; each
# runs under OXEL_PRIVATE_DISPLAY_RUNNER (tests/support/private_display.sh: an Xvfb server of its
# own) when there is one, beside the other tests, else alone under the resource
# lock "varelo_program". A program suite of more than
# OXEL_PROGRAM_CASES_PER_SHARD cases on private displays is cut into shards
# (GoogleTest's GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX), <prefix>/<suite>/<n>,
# which run side by side: every copy of the program a test starts has ports and
# a display of its own. They and the suites of OXEL_ALONE_SUITES run in a
# process of their own, as <prefix>/<suite>.
# A test holding a suite of OXEL_CLIPBOARD_SUITES (comma-separated) takes the
# resource lock "desktop_clipboard": those suites copy to and paste from the
# shared display's clipboard, which a test process beside them could take over
# or leave without an owner in between.
# Inputs: OXEL_EXE, OXEL_PREFIX, OXEL_WORK, OXEL_CASE_TIMEOUT, OXEL_MAX_TIMEOUT,
# OXEL_ENVIRONMENT, OXEL_OWN_PROCESS, OXEL_PROGRAM_SUITES, OXEL_ALONE_SUITES,
# OXEL_CLIPBOARD_SUITES, OXEL_SUITE_LOCKS, OXEL_SUITE_SECONDS, OXEL_PRIVATE_DISPLAY_RUNNER, OXEL_SUITES_FILE,
# OXEL_PROGRAM_CASES_PER_SHARD, OXEL_PORT_LOCK_RUNNER, OXEL_PORT_WAIT_LIMIT.
# A test holding a suite named in OXEL_SUITE_LOCKS ("suite:lock", comma-separated)
# takes that lock as well, and one named in OXEL_SUITE_SECONDS ("suite:seconds")
# a time-out of at least those seconds; a lock "udp_port_<n>" or "tcp_port_<n>" also runs the
# test under OXEL_PORT_LOCK_RUNNER, which holds port n for this machine's runs.
cmake_policy(VERSION 3.25)
execute_process(COMMAND "${OXEL_EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${OXEL_WORK}"
  TIMEOUT 120
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the cases of ${OXEL_EXE} failed (${result}):\n${listing}\n${errors}")
endif()

string(REPLACE "," ";" own "${OXEL_OWN_PROCESS}")
string(REPLACE "," ";" program_suites "${OXEL_PROGRAM_SUITES}")
string(REPLACE "," ";" alone_suites "${OXEL_ALONE_SUITES}")
string(REPLACE "," ";" clipboard_suites "${OXEL_CLIPBOARD_SUITES}")
string(REPLACE "," ";" suite_locks "${OXEL_SUITE_LOCKS}")
string(REPLACE "," ";" suite_seconds "${OXEL_SUITE_SECONDS}")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(alone)
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(cases_${suite} 0)
    set(enabled_${suite} 0)
    set(alone_${suite})
  elseif(suite AND line MATCHES "^  ([^ ]+)")
    set(case "${CMAKE_MATCH_1}")
    if("${suite}.${case}" IN_LIST own)
      list(APPEND alone "${suite}.${case}")
      list(APPEND alone_${suite} "${suite}.${case}")
    else()
      math(EXPR cases_${suite} "${cases_${suite}} + 1")
      if(NOT case MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
        math(EXPR enabled_${suite} "${enabled_${suite}} + 1")
      endif()
    endif()
  endif()
endforeach()

# The longest a test waits for another run on this machine to let a fixed
# port go (more than a few runs' program suites on that port, one after another).
if(NOT DEFINED OXEL_PORT_WAIT_LIMIT)
  set(OXEL_PORT_WAIT_LIMIT 1800)
endif()
if(NOT DEFINED OXEL_PROGRAM_CASES_PER_SHARD)
  set(OXEL_PROGRAM_CASES_PER_SHARD 12)
endif()
set(shard_environment)
set(text "# Written by cmake/gtest_suites.cmake from ${OXEL_EXE} --gtest_list_tests.\n")
# add_one(<test name> <filter> <cases> <enabled cases> <suite>)
macro(add_one name filter cases enabled suite_name)
  # Each case keeps the time it had as a test of its own, up to a ceiling.
  math(EXPR timeout "${cases} * ${OXEL_CASE_TIMEOUT}")
  if(timeout GREATER OXEL_MAX_TIMEOUT)
    set(timeout ${OXEL_MAX_TIMEOUT})
  endif()
  set(case_seconds ${OXEL_CASE_TIMEOUT})
  string(REPLACE "," ";" suites_of_test "${suite_name}")
  foreach(pair IN LISTS suite_seconds)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 long_suite)
    list(GET pair 1 seconds)
    if("${long_suite}" IN_LIST suites_of_test AND seconds GREATER timeout)
      set(timeout ${seconds})
    endif()
    if("${long_suite}" IN_LIST suites_of_test AND seconds GREATER case_seconds)
      set(case_seconds ${seconds})
    endif()
  endforeach()
  set(private_display FALSE)
  if("${suite_name}" IN_LIST program_suites AND OXEL_PRIVATE_DISPLAY_RUNNER)
    set(private_display TRUE)
  endif()
  set(command "[==[${OXEL_EXE}]==] [==[--gtest_filter=${filter}]==]")
  if(private_display)
    set(command "[==[${OXEL_PRIVATE_DISPLAY_RUNNER}]==] ${command}")
  endif()
  set(properties "")
  set(environment ${OXEL_ENVIRONMENT} ${shard_environment})
  if("${suite_name}" IN_LIST program_suites)
    # Each case of a program suite has a watchdog (tests/support/case_watchdog.h):
    # twice its seconds, as a case on two loaded cores takes up to twice
    # its time on a quiet machine, and never past the test's own time-out.
    math(EXPR watchdog_seconds "${case_seconds} * 2")
    list(APPEND environment "OXEL_TEST_CASE_SECONDS=${watchdog_seconds}" "OXEL_TEST_RUN_SECONDS=${timeout}")
  endif()
  if(environment)
    list(JOIN environment ";" environment)
    string(APPEND properties " ENVIRONMENT [==[${environment}]==]")
  endif()
  if(${enabled} EQUAL 0)
    string(APPEND properties " DISABLED TRUE")
  endif()
  set(locks)
  foreach(one IN LISTS suites_of_test)
    if("${one}" IN_LIST clipboard_suites)
      list(APPEND locks desktop_clipboard)
      break()
    endif()
  endforeach()
  foreach(pair IN LISTS suite_locks)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 locked_suite)
    list(GET pair 1 lock)
    if("${locked_suite}" IN_LIST suites_of_test)
      list(APPEND locks ${lock})
    endif()
  endforeach()
  if(NOT private_display AND "${suite_name}" IN_LIST program_suites)
    # On the shared display they run with no other test beside them: they
    # drive the program by keys and read its picture off the display, where the
    # windows of tests running beside them can take the focus or cover it.
    list(APPEND locks varelo_program)
    string(APPEND properties " RUN_SERIAL TRUE")
  endif()
  if("${suite_name}" IN_LIST program_suites)
    # Each case starts the program (about 6 s under the sanitizers) and the
    # suites take turns on their lock: told their cost, CTest starts them
    # first, so that the other tests run beside them instead of after them.
    math(EXPR cost "${cases} * 6")
    string(APPEND properties " COST ${cost}")
  endif()
  # A fixed port is also locked across the test runs of this machine
  # (OXEL_PORT_LOCK_RUNNER, tests/support/hold_port_locks.sh): the test waits
  # for another run as long as that run stated it may hold the port, up to
  # OXEL_PORT_WAIT_LIMIT seconds, and its own time counts from the runner's
  # line that it holds the ports.
  set(fixed_ports)
  foreach(lock IN LISTS locks)
    if(lock MATCHES "^(udp|tcp)_port_([0-9]+)$")
      list(APPEND fixed_ports ${CMAKE_MATCH_2})
    endif()
  endforeach()
  if(fixed_ports)
    list(JOIN fixed_ports " " fixed_ports)
    set(command "[==[${OXEL_PORT_LOCK_RUNNER}]==] --wait-limit ${OXEL_PORT_WAIT_LIMIT} ${timeout} ${fixed_ports} -- ${command}")
    string(APPEND properties " TIMEOUT_AFTER_MATCH [==[${timeout};^hold_port_locks: holding port]==]")
    # Room for the wait and the runner's last look before it gives up.
    math(EXPR timeout "${timeout} + ${OXEL_PORT_WAIT_LIMIT} + 60")
  endif()
  set(properties "WORKING_DIRECTORY [==[${OXEL_WORK}]==] TIMEOUT ${timeout} ${properties}")
  if(locks)
    # One bracket argument keeps the list whole.
    string(APPEND properties " RESOURCE_LOCK [==[${locks}]==]")
  endif()
  string(APPEND text "add_test([==[${name}]==] ${command})\n")
  string(APPEND text "set_tests_properties([==[${name}]==] PROPERTIES ${properties})\n")
endmacro()
# Suites of one program share a process, a dozen at a time: every process pays
# the sanitizers' start and exit leak check (about half a CPU-second), more
# than most suites take. A suite that starts the program, needs a fresh
# process, or whose cases are all disabled keeps a test of its own.
if(NOT DEFINED OXEL_SUITES_PER_PROCESS)
  set(OXEL_SUITES_PER_PROCESS 12)
endif()
# add_suites(<suites> <cases> <enabled cases>): one test running <suites> (a
# list) in one process, without the cases that run alone.
macro(add_suites names cases enabled)
  set(filters)
  set(excluded)
  foreach(one IN ITEMS ${names})
    list(APPEND filters "${one}.*")
    list(APPEND excluded ${alone_${one}})
  endforeach()
  # A macro's arguments are not variables: join a copy.
  set(joined ${names})
  list(JOIN joined "," joined)
  list(JOIN filters ":" filter)
  if(excluded)
    list(JOIN excluded ":" left_out)
    string(APPEND filter "-${left_out}")
  endif()
  # A single suite is passed by name: it may be one that starts the program.
  add_one("${OXEL_PREFIX}/${joined}" "${filter}" ${cases} ${enabled} "${joined}")
endmacro()
set(group_names)
set(group_cases 0)
set(group_enabled 0)
macro(flush_group)
  if(group_names)
    add_suites("${group_names}" ${group_cases} ${group_enabled})
  endif()
  set(group_names)
  set(group_cases 0)
  set(group_enabled 0)
endmacro()
foreach(suite IN LISTS suites)
  if(cases_${suite} EQUAL 0)
    continue()
  endif()
  if("${suite}" IN_LIST program_suites AND OXEL_PRIVATE_DISPLAY_RUNNER
     AND enabled_${suite} GREATER OXEL_PROGRAM_CASES_PER_SHARD)
    # Round up: every shard runs at most that many of the suite's cases.
    math(EXPR shards "(${enabled_${suite}} + ${OXEL_PROGRAM_CASES_PER_SHARD} - 1) / ${OXEL_PROGRAM_CASES_PER_SHARD}")
    math(EXPR shard_cases "(${cases_${suite}} + ${shards} - 1) / ${shards}")
    math(EXPR shard_enabled "(${enabled_${suite}} + ${shards} - 1) / ${shards}")
    math(EXPR last "${shards} - 1")
    foreach(index RANGE ${last})
      set(shard_environment "GTEST_TOTAL_SHARDS=${shards}" "GTEST_SHARD_INDEX=${index}")
      math(EXPR number "${index} + 1")
      set(filter "${suite}.*")
      if(alone_${suite})
        list(JOIN alone_${suite} ":" left_out)
        string(APPEND filter "-${left_out}")
      endif()
      add_one("${OXEL_PREFIX}/${suite}/${number}" "${filter}" ${shard_cases} ${shard_enabled} "${suite}")
    endforeach()
    set(shard_environment)
    continue()
  endif()
  if("${suite}" IN_LIST program_suites OR "${suite}" IN_LIST alone_suites OR enabled_${suite} EQUAL 0)
    add_suites("${suite}" ${cases_${suite}} ${enabled_${suite}})
    continue()
  endif()
  list(APPEND group_names "${suite}")
  math(EXPR group_cases "${group_cases} + ${cases_${suite}}")
  math(EXPR group_enabled "${group_enabled} + ${enabled_${suite}}")
  list(LENGTH group_names group_size)
  if(group_size GREATER_EQUAL OXEL_SUITES_PER_PROCESS)
    flush_group()
  endif()
endforeach()
flush_group()
foreach(case IN LISTS alone)
  string(REGEX REPLACE "\\..*" "" case_suite "${case}")
  add_one("${OXEL_PREFIX}/${case}" "${case}" 1 1 "${case_suite}")
endforeach()
file(WRITE "${OXEL_SUITES_FILE}" "${text}")
