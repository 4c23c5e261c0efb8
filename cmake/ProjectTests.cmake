# Test suites are found by file name, so adding a test never means editing a
# shared list:
#   tests/<dir>/*_test.cpp   -> one executable per directory, label "unit"
#   tests/<dir>/*_itest.cpp  -> label "integration" (real or stand-in peers)
#   tests/<dir>/*_e2e.cpp    -> label "e2e" (whole processes)
# A directory may add an extra.cmake for what the glob cannot say (it sees
# the variables TEST_DIR and TEST_TARGETS).
# tests/support/ holds the fixtures shared by every suite.
find_package(GTest REQUIRED)
include(GoogleTest)

set(TEST_ROOT ${CMAKE_BINARY_DIR}/test-root)
file(MAKE_DIRECTORY ${TEST_ROOT})
set(TEST_ENVIRONMENT
  "VANTREL3_ROOT=${TEST_ROOT}"
  "VANTREL3_BACKOFF_SCALE=0.001"
  "HADOOP_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
  "HADOOP_BINARY_DIR=${CMAKE_BINARY_DIR}"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=1"
  "TSAN_OPTIONS=halt_on_error=1"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
)

file(GLOB_RECURSE TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(test_support STATIC ${TEST_SUPPORT_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_link_libraries(test_support PUBLIC hadoop_module host GTest::gtest GTest::gmock deps::all)
target_compile_definitions(test_support PUBLIC
  HADOOP_SOURCE_DIR="${CMAKE_SOURCE_DIR}" HADOOP_BINARY_DIR="${CMAKE_BINARY_DIR}")

# The environment reaches each discovered test through three list expansions
# (our function, gtest_discover_tests, and the discovery script that runs
# before the tests); each strips one level of escaping from the separators.
# With fewer than these seven backslashes only the first variable survives
# and the others are misread as property names (checked with ctest -V).
string(REPLACE ";" [=[\\\\\\\;]=] TEST_ENVIRONMENT_ARG "${TEST_ENVIRONMENT}")

# cmake/tsan.supp excuses a race inside ACE's thread manager by a frame that
# any destroy of an ACE mutex holds, our own included. Only the suites whose
# own process runs the job engine's detached threads meet that race, so only
# they get the file; every other suite (and the servants and agents it
# starts, which inherit TSAN_OPTIONS) runs with no suppression.
set(HADOOP_TSAN_ACE_THREAD_SUITES job_unit job_e2e)
set(tsan_excused_environment "${TEST_ENVIRONMENT}")
list(TRANSFORM tsan_excused_environment REPLACE "^TSAN_OPTIONS="
     "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan.supp:")
string(REPLACE ";" [=[\\\\\\\;]=] TEST_ENVIRONMENT_TSAN_EXCUSED_ARG "${tsan_excused_environment}")

# Test files whose file-local helpers take a name a neighbour of their
# suite's batch uses too; each compiles on its own.
set(HADOOP_TEST_SOURCES_ALONE
  tests/hadoop/common/hive/hive_records_test.cpp
  tests/hadoop/common/path_convert_test.cpp
  tests/hadoop/hive_client/webhcat_client_itest.cpp
  tests/hadoop/job/restore_job_parsers_test.cpp
  tests/hadoop/servant/restore_job_e2e.cpp)
foreach(f IN LISTS HADOOP_TEST_SOURCES_ALONE)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()

function(hadoop_add_test_suite name label sources)
  add_executable(${name} ${sources})
  set_property(GLOBAL APPEND PROPERTY HADOOP_TEST_TARGETS_${label} ${name})
  target_link_libraries(${name} PRIVATE test_support GTest::gtest_main)
  add_dependencies(${name} hadoop)
  # Compiling GoogleTest's and the module's headers takes most of a test
  # file's build time, so a suite compiles its files in batches that share
  # one parse (a unity build). Within a batch a type of one file's
  # anonymous namespace may be the base of another's test class, which
  # is what -Wsubobject-linkage would report.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  set(environment "${TEST_ENVIRONMENT_ARG}")
  if(name IN_LIST HADOOP_TSAN_ACE_THREAD_SUITES)
    set(environment "${TEST_ENVIRONMENT_TSAN_EXCUSED_ARG}")
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      LABELS "${label}"
      ENVIRONMENT "${environment}"
      FIXTURES_REQUIRED root_guard
      TIMEOUT 600)
endfunction()

file(GLOB_RECURSE ALL_TEST_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tests/*_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/*_itest.cpp
  ${CMAKE_SOURCE_DIR}/tests/*_e2e.cpp)
set(TEST_DIRS "")
foreach(f IN LISTS ALL_TEST_FILES)
  get_filename_component(d ${f} DIRECTORY)
  list(APPEND TEST_DIRS ${d})
endforeach()
list(REMOVE_DUPLICATES TEST_DIRS)
list(SORT TEST_DIRS)

foreach(TEST_DIR IN LISTS TEST_DIRS)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${TEST_DIR})
  string(REPLACE "/" "_" base "${rel}")
  set(TEST_TARGETS "")
  foreach(kind IN ITEMS test itest e2e)
    file(GLOB kind_sources ${TEST_DIR}/*_${kind}.cpp)
    if(kind_sources)
      if(kind STREQUAL "test")
        set(label unit)
      elseif(kind STREQUAL "itest")
        set(label integration)
      else()
        set(label e2e)
      endif()
      hadoop_add_test_suite(${base}_${label} ${label} "${kind_sources}")
      list(APPEND TEST_TARGETS ${base}_${label})
    endif()
  endforeach()
  if(EXISTS ${TEST_DIR}/extra.cmake)
    include(${TEST_DIR}/extra.cmake)
  endif()
endforeach()

# A fixture source that several suites list (an extra.cmake adds it with
# target_sources) is compiled once, into an object library those suites
# link, not once per suite. Fixtures read only what test_support gives every
# suite (its definitions and the whole tree's headers), so one object serves
# them all.
set(fixture_users_of "")
foreach(label IN ITEMS unit integration e2e)
  get_property(suites GLOBAL PROPERTY HADOOP_TEST_TARGETS_${label})
  foreach(t IN LISTS suites)
    get_target_property(srcs ${t} SOURCES)
    foreach(src IN LISTS srcs)
      if(src MATCHES "_(test|itest|e2e)\\.cpp$" OR NOT src MATCHES "\\.cpp$")
        continue()
      endif()
      string(MAKE_C_IDENTIFIER "${src}" key)
      if(NOT DEFINED fixture_users_${key})
        list(APPEND fixture_users_of ${src})
      endif()
      list(APPEND fixture_users_${key} ${t})
    endforeach()
  endforeach()
endforeach()
foreach(src IN LISTS fixture_users_of)
  string(MAKE_C_IDENTIFIER "${src}" key)
  list(LENGTH fixture_users_${key} n)
  if(n LESS 2)
    continue()
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
  string(MAKE_C_IDENTIFIER "fixture_${rel}" lib)
  add_library(${lib} OBJECT ${src})
  target_link_libraries(${lib} PRIVATE test_support)
  foreach(t IN LISTS fixture_users_${key})
    # The suite's peer libraries give the fixture their headers' places.
    get_target_property(links ${t} LINK_LIBRARIES)
    target_link_libraries(${lib} PRIVATE ${links})
    get_target_property(srcs ${t} SOURCES)
    list(REMOVE_ITEM srcs ${src})
    set_property(TARGET ${t} PROPERTY SOURCES ${srcs})
    target_link_libraries(${t} PRIVATE ${lib})
  endforeach()
endforeach()

# unit_tests builds every suite labelled unit, and only those (the cross
# build compiles nothing else of the tests). Suites an extra.cmake makes with
# hadoop_add_test_suite are in it too.
get_property(unit_test_targets GLOBAL PROPERTY HADOOP_TEST_TARGETS_unit)
add_custom_target(unit_tests)
if(unit_test_targets)
  add_dependencies(unit_tests ${unit_test_targets})
endif()

# e2e_tests builds what the e2e label runs, and only that: its suites, the
# module, the programs and every program and shared library of the test
# peers (the demo script and the suites start them by path). The default
# build of CI runs only that label.
get_property(e2e_test_targets GLOBAL PROPERTY HADOOP_TEST_TARGETS_e2e)
set(e2e_runtime_targets hadoop)
foreach(f IN LISTS PROGRAM_DIRS PEER_DIRS)
  get_filename_component(d ${f} DIRECTORY)
  get_property(dir_targets DIRECTORY ${d} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS dir_targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE" OR type STREQUAL "SHARED_LIBRARY")
      list(APPEND e2e_runtime_targets ${t})
    endif()
  endforeach()
endforeach()
add_custom_target(e2e_tests)
add_dependencies(e2e_tests ${e2e_test_targets} ${e2e_runtime_targets})

# Runs after every other test: nothing may have written to the product's real
# roots on this machine.
add_test(NAME root_guard
  COMMAND ${CMAKE_COMMAND} -DROOTS=/etc/opt/kelvora;/var/opt/kelvora;/var/cache/kelvora
          -P ${CMAKE_SOURCE_DIR}/cmake/root_guard.cmake)
set_tests_properties(root_guard PROPERTIES FIXTURES_CLEANUP root_guard LABELS "unit;integration;e2e")

# The demo script, end to end on a small sample against this build tree, so
# that what a newcomer runs first keeps working under every preset.
add_test(NAME e2e.demo
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/demo.sh --no-install --no-build
          --build-dir ${CMAKE_BINARY_DIR} --big-kib 512)
set_tests_properties(e2e.demo PROPERTIES
  LABELS e2e ENVIRONMENT "${TEST_ENVIRONMENT}" FIXTURES_REQUIRED root_guard TIMEOUT 600)

# The rooms of cmake/Rooms.cmake hold: every room's include directories
# reach no header of a room it may not include, and a wrong-way include in
# a real build target fails to compile. The agent and the starter carry no
# module code (they reach it only through libhadoop.so's exports).
foreach(room IN LISTS HADOOP_ROOMS)
  hadoop_room_id(${room} id)
  hadoop_room_include_dirs(${room} dirs)
  hadoop_room_forbidden_headers(${room} forbidden)
  set(own "")
  if(HADOOP_ROOM_HEADERS_${id})
    list(GET HADOOP_ROOM_HEADERS_${id} 0 own)
  endif()
  # Lists travel '|'-separated: ctest would split them at ';'.
  string(REPLACE ";" "|" dirs_arg "${dirs}|$<JOIN:$<TARGET_PROPERTY:deps_all,INTERFACE_INCLUDE_DIRECTORIES>,|>")
  string(REPLACE ";" "|" forbidden_arg "${forbidden}")
  add_test(NAME build.rooms.${id}
    COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DROOM=${room} "-DDIRS=${dirs_arg}"
            "-DFORBIDDEN=${forbidden_arg}" -DOWN=${own} -DWORK=${CMAKE_BINARY_DIR}/room-checks/${id}
            -P ${CMAKE_SOURCE_DIR}/cmake/room_include_check.cmake)
  set_tests_properties(build.rooms.${id} PROPERTIES LABELS unit)
endforeach()

hadoop_room_include_dirs(hadoop/hdfs_client probe_dirs)
add_library(wrong_way_include_probe OBJECT EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/wrong_way_include_probe.cpp)
# Exactly the room's directories, not the whole tree the tests see.
set_property(TARGET wrong_way_include_probe PROPERTY INCLUDE_DIRECTORIES ${probe_dirs})
target_link_libraries(wrong_way_include_probe PRIVATE deps::all)
add_test(NAME build.wrong_way_include
  COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target wrong_way_include_probe)
set_tests_properties(build.wrong_way_include PROPERTIES
  LABELS unit RUN_SERIAL TRUE
  PASS_REGULAR_EXPRESSION "hadoop/servant/utils.h: No such file or directory")

add_test(NAME build.programs_carry_no_module_code
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DPROGRAMS=$<TARGET_FILE:agent>|$<TARGET_FILE:starter>"
          -P ${CMAKE_SOURCE_DIR}/cmake/no_module_symbols.cmake)
set_tests_properties(build.programs_carry_no_module_code PROPERTIES LABELS unit)
