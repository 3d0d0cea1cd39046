# Unity builds: the sanitizers' code generation of every inline and template
# function a unit uses was most of the build, and it was paid once per .cpp.
# Libraries and test executables compile their sources in batches of
# GUSTLINE_UNITY_BATCH_SIZE files, so each header set is parsed and each such
# function generated once per batch. Files of one target therefore share one
# scope: file-local helpers, constants and macros need distinct names. A file
# that cannot share a unit opts out with the source property
# SKIP_UNITY_BUILD_INCLUSION; a target with the target property UNITY_BUILD OFF.
option(GUSTLINE_UNITY "Compile libraries and test executables as unity batches" ON)
set(GUSTLINE_UNITY_BATCH_SIZE 32 CACHE STRING "Source files per unity batch (0: the whole target)")

# Batches are made per source folder, not by cutting the target's path-ordered
# list every N files: with the list cut, one new file moved every later file
# into another batch, so every later batch missed the cache. A folder of fewer
# than GUSTLINE_UNITY_MIN_FOLDER files of its own joins its parent's batches
# (each unit parses the common headers again, so a unit per two-file folder
# cost more than it saved); a set of more than N files is split into
# ceil(files / N) batches by a hash of each file's name, so a new file changes
# its own batch only (until the count of batches changes). Sources added to the
# target later (generated ones) compile alone.
set(GUSTLINE_UNITY_MIN_FOLDER 8 CACHE STRING "Fewest files a source folder needs for unity batches of its own")

function(gustline_unity target)
  if(GUSTLINE_UNITY AND GUSTLINE_UNITY_BATCH_SIZE GREATER 0)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    get_target_property(sources ${target} SOURCES)
    get_target_property(root ${target} SOURCE_DIR)
    foreach(src IN LISTS sources)
      get_filename_component(folder "${src}" DIRECTORY)
      string(MAKE_C_IDENTIFIER "${folder}" key)
      if(NOT DEFINED own_${key})
        set(own_${key} 0)
      endif()
      math(EXPR own_${key} "${own_${key}} + 1")
    endforeach()
    set(sets "")
    foreach(src IN LISTS sources)
      get_filename_component(folder "${src}" DIRECTORY)
      string(MAKE_C_IDENTIFIER "${folder}" key)
      # Up to the first folder with enough files of its own, or with none (the
      # folder then gathers its small subfolders), or the target's own.
      while(NOT folder STREQUAL root AND DEFINED own_${key} AND own_${key} LESS GUSTLINE_UNITY_MIN_FOLDER)
        get_filename_component(up "${folder}" DIRECTORY)
        if(up STREQUAL folder)
          break()
        endif()
        set(folder "${up}")
        string(MAKE_C_IDENTIFIER "${folder}" key)
      endwhile()
      file(RELATIVE_PATH name "${PROJECT_SOURCE_DIR}" "${folder}")
      string(MAKE_C_IDENTIFIER "${name}" set)
      list(APPEND sets ${set})
      list(APPEND in_${set} "${src}")
    endforeach()
    list(REMOVE_DUPLICATES sets)
    foreach(set IN LISTS sets)
      list(LENGTH in_${set} count)
      math(EXPR parts "(${count} + ${GUSTLINE_UNITY_BATCH_SIZE} - 1) / ${GUSTLINE_UNITY_BATCH_SIZE}")
      foreach(src IN LISTS in_${set})
        set(group "${set}")
        if(parts GREATER 1)
          get_filename_component(name "${src}" NAME)
          string(MD5 hash "${name}")
          string(SUBSTRING "${hash}" 0 6 hash)
          math(EXPR part "0x${hash} % ${parts}")
          string(APPEND group "_${part}")
        endif()
        set_property(SOURCE "${src}" PROPERTY UNITY_GROUP "${group}")
      endforeach()
    endforeach()
  elseif(GUSTLINE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  endif()
  if(GUSTLINE_UNITY)
    # GCC warns of a class with linkage holding a member of an anonymous-namespace
    # type unless both are in the main file; in a batch no source is the main file.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# gustline_library(<target> DIR <folder> [DEPS <targets...>])
# One static library per top-level folder. Sources are every .cpp under the
# folder except tests/ (and main.cpp of app/), so adding a file needs no edit here.
function(gustline_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  list(FILTER sources EXCLUDE REGEX "${CMAKE_CURRENT_SOURCE_DIR}/tests/")
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${ex}")
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    gustline_unity(${target})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    # A folder whose first source has not landed yet.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# gustline_sanitizer_defaults(<executable>)
# In the sanitizer build, links the runtime settings of sanitizer/default_options.cpp
# into the executable (an object file: nothing references it, so from an
# archive it would be left out).
function(gustline_sanitizer_defaults target)
  if(TARGET gustline_sanitizer_options)
    target_link_libraries(${target} PRIVATE gustline_sanitizer_options)
  endif()
endfunction()

# The slowest batch took 46 s under the sanitizers on a busy machine running
# three at once; ten minutes leave room for two loaded cores and still stop a
# hung test long before CI's own limit.
set(GUSTLINE_TEST_TIMEOUT 600 CACHE STRING "Seconds a CTest batch may run before it is stopped as timed out")

# gustline_tests(<target> [DEPS <targets...>] [FIXTURES <sets...>])
# The GoogleTest executable of the current folder's tests/. CTest runs one
# process per batch of neighbouring suites (cmake/gtest_suites.cmake). Suites
# are listed at ctest time, not at build time, so a build never has to run a
# test binary. FIXTURES names the generated fixture sets (grib, models,
# soundings, camera) its tests read: CTest makes each once, in the step
# fixtures.<set> (test-support/CMakeLists.txt), before the first batch starts.
function(gustline_tests target)
  cmake_parse_arguments(ARG "" "" "DEPS;FIXTURES" ${ARGN})
  if(NOT GUSTLINE_TESTS)
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  gustline_unity(${target})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} gustline_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  gustline_sanitizer_defaults(${target})
  target_precompile_headers(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/test_pch.hpp")
  list(TRANSFORM ARG_FIXTURES REPLACE "(.+)" "gustline_\\1_fixtures" OUTPUT_VARIABLE fixtures)
  if(fixtures)
    add_dependencies(${target} gustline_make_fixtures)
  endif()
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
    "set(GUSTLINE_SUITES_EXE \"$<TARGET_FILE:${target}>\")
set(GUSTLINE_SUITES_TARGET \"${target}\")
set(GUSTLINE_SUITES_OUT \"${list_file}\")
set(GUSTLINE_SUITES_WORKDIR \"${CMAKE_CURRENT_BINARY_DIR}\")
set(GUSTLINE_SUITES_RESULTS \"${PROJECT_BINARY_DIR}/test-results/${target}\")
set(GUSTLINE_SUITES_ENV \"GUSTLINE_BUILD_DIR=${PROJECT_BINARY_DIR}\")
set(GUSTLINE_SUITES_TIMEOUT \"${GUSTLINE_TEST_TIMEOUT}\")
set(GUSTLINE_SUITES_FIXTURES \"${fixtures}\")
set(GUSTLINE_CMAKE \"${CMAKE_COMMAND}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/gtest_suites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# gustline_h5py_fixtures(<tests target> <name> <script>)
# Runs a fixtures script under Debian's python3 (which has h5py) before the
# tests build: it writes into <build>/generated-fixtures/<name> (its first
# argument), gets the real ODIM files as further arguments, and must write
# expected.json there last.
function(gustline_h5py_fixtures tests name script)
  if(NOT TARGET ${tests})
    return()
  endif()
  set(out "${PROJECT_BINARY_DIR}/generated-fixtures/${name}")
  file(GLOB real_odim "${PROJECT_SOURCE_DIR}/../shared/data/odim/*.h5")
  add_custom_command(
    OUTPUT "${out}/expected.json"
    COMMAND /usr/bin/python3 "${CMAKE_CURRENT_SOURCE_DIR}/${script}" "${out}" ${real_odim}
    DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${script}"
    COMMENT "Generating ${name} fixtures with h5py"
    VERBATIM)
  add_custom_target(${tests}_${name}_fixtures DEPENDS "${out}/expected.json")
  add_dependencies(${tests} ${tests}_${name}_fixtures)
endfunction()
