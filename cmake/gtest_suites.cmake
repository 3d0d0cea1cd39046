# Read by CTest (through TEST_INCLUDE_FILES) before it runs: lists the suites
# of one GoogleTest executable and adds one test per suite. The list is kept
# beside the executable and made again only when the executable changed.
# Each suite writes its GoogleTest XML under test-results/, which
# scripts/build-report counts (skips included: a suite with some skipped
# tests still passes as a whole).
if(NOT EXISTS "${GUSTLINE_SUITES_EXE}")
  add_test("${GUSTLINE_SUITES_TARGET}_NOT_BUILT" "${GUSTLINE_SUITES_EXE}")
  return()
endif()

if(NOT EXISTS "${GUSTLINE_SUITES_OUT}" OR "${GUSTLINE_SUITES_EXE}" IS_NEWER_THAN "${GUSTLINE_SUITES_OUT}")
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
  set(script "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      string(REPLACE "/" "_" xml_name "${suite}")
      string(APPEND script
        "add_test([==[${GUSTLINE_SUITES_TARGET}.${suite}]==] [==[${GUSTLINE_SUITES_EXE}]==]"
        " [==[--gtest_filter=${suite}.*]==] --gtest_brief=1"
        " [==[--gtest_output=xml:${GUSTLINE_SUITES_RESULTS}/${xml_name}.xml]==])\n"
        "set_tests_properties([==[${GUSTLINE_SUITES_TARGET}.${suite}]==] PROPERTIES"
        " WORKING_DIRECTORY [==[${GUSTLINE_SUITES_WORKDIR}]==]"
        " ENVIRONMENT [==[${GUSTLINE_SUITES_ENV}]==])\n")
    endif()
  endforeach()
  file(WRITE "${GUSTLINE_SUITES_OUT}" "${script}")
endif()
include("${GUSTLINE_SUITES_OUT}")
