# Read by CTest (through TEST_INCLUDE_FILES) before it runs: lists the suites
# of one GoogleTest executable and adds one test per batch of neighbouring
# suites. A sanitizer build spends about half a second starting a test
# executable and checking it for leaks at exit, so one process per suite cost
# more than many of the suites themselves; batches keep that to a few dozen
# starts while still spreading the work over the cores. Each batch carries its
# suites' names as labels, so `ctest -L '^Suite$'` runs the batch holding that
# suite. The list is kept beside the executable and made again only when the
# executable changed. Each batch writes its GoogleTest XML under test-results/,
# which scripts/build-report counts (skips included: a batch with some skipped
# tests still passes as a whole). A batch that runs past GUSTLINE_TEST_TIMEOUT
# seconds is stopped and reported as a timeout under its name, so a hung test
# costs minutes, not the whole CI allowance. Every batch waits for the fixture
# steps its executable names (gustline_tests FIXTURES). The timeout and the
# fixtures are read when CTest includes the list, so changing them does not
# need the suites listed again.
if(NOT EXISTS "${GUSTLINE_SUITES_EXE}")
  add_test("${GUSTLINE_SUITES_TARGET}_NOT_BUILT" "${GUSTLINE_SUITES_EXE}")
  return()
endif()

if(NOT EXISTS "${GUSTLINE_SUITES_OUT}" OR "${GUSTLINE_SUITES_EXE}" IS_NEWER_THAN "${GUSTLINE_SUITES_OUT}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${GUSTLINE_SUITES_OUT}")
  execute_process(
    COMMAND "${GUSTLINE_CMAKE}" -E env "${GUSTLINE_SUITES_ENV}" "${GUSTLINE_SUITES_EXE}" --gtest_list_tests
    WORKING_DIRECTORY "${GUSTLINE_SUITES_WORKDIR}"
    TIMEOUT 120
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_err
    RESULT_VARIABLE listed)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "${GUSTLINE_SUITES_EXE} --gtest_list_tests failed (${listed}):\n${listing}${listing_err}")
  endif()
  # Suite lines start in column one and end with a dot ("Suite." or
  # "Prefix/Suite/0.  # TypeParam = ..."); test lines are indented.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  # A batch closes once it holds this many tests or suites, whichever
  # comes first.
  set(batch_tests 24)
  set(batch_suites 8)
  set(script "")
  set(batch "")
  set(batch_size 0)
  macro(gustline_close_batch)
    if(batch)
      list(GET batch 0 first)
      list(LENGTH batch suites_in_batch)
      string(REPLACE "/" "_" xml_name "${first}")
      if(suites_in_batch GREATER 1)
        math(EXPR others "${suites_in_batch} - 1")
        set(name "${GUSTLINE_SUITES_TARGET}.${first}+${others}")
      else()
        set(name "${GUSTLINE_SUITES_TARGET}.${first}")
      endif()
      list(TRANSFORM batch APPEND ".*" OUTPUT_VARIABLE patterns)
      list(JOIN patterns ":" filter)
      string(APPEND script
        "add_test([==[${name}]==] [==[${GUSTLINE_SUITES_EXE}]==]"
        " [==[--gtest_filter=${filter}]==] --gtest_brief=1"
        " [==[--gtest_output=xml:${GUSTLINE_SUITES_RESULTS}/${xml_name}.xml]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES"
        " WORKING_DIRECTORY [==[${GUSTLINE_SUITES_WORKDIR}]==]"
        " ENVIRONMENT [==[${GUSTLINE_SUITES_ENV}]==]"
        " LABELS [==[${batch}]==]"
        " TIMEOUT \${GUSTLINE_SUITES_TIMEOUT}"
        " FIXTURES_REQUIRED \"\${GUSTLINE_SUITES_FIXTURES}\")\n")
      set(batch "")
      set(batch_size 0)
    endif()
  endmacro()
  set(alone OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(LENGTH batch batch_count)
      # A suite named "...Xvfb" runs a window under its own X server for
      # minutes: it gets a batch of its own, so two never add up under one
      # time limit and they spread over the cores.
      if(batch_count GREATER_EQUAL batch_suites OR batch_size GREATER_EQUAL batch_tests OR suite MATCHES "Xvfb$"
         OR alone)
        gustline_close_batch()
      endif()
      set(alone OFF)
      if(suite MATCHES "Xvfb$")
        set(alone ON)
      endif()
      list(APPEND batch "${suite}")
    elseif(line MATCHES "^  [^ ]")
      math(EXPR batch_size "${batch_size} + 1")
    endif()
  endforeach()
  gustline_close_batch()
  file(WRITE "${GUSTLINE_SUITES_OUT}" "${script}")
endif()
include("${GUSTLINE_SUITES_OUT}")
