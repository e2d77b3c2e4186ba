# Test registration. Every test process runs in a prefix of its own (see platform/testing), created
# under VANTOR_TEST_ROOT, and every test requires the fixture whose cleanup step fails when a process
# started from a test prefix is still running.
# One CTest test per GoogleTest case (a failure names its case, and each case starts from a fresh
# process), or, off, one per test program: a sanitizer build's process start-up costs about as much
# as a short case, so its run takes half the time with whole programs.
option(VANTOR_TEST_EACH_CASE "Register each GoogleTest case as a CTest test of its own" ON)
if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  set(VANTOR_TEST_ROOT ${CMAKE_BINARY_DIR}/test-prefixes)
  set(VANTOR_TEST_ENV
      VANTOR_TEST_ROOT=${VANTOR_TEST_ROOT}
      VANTOR_BUILD_DIR=${CMAKE_BINARY_DIR}
      VANTOR_SOURCE_DIR=${CMAKE_SOURCE_DIR}
      QT_QPA_PLATFORM=offscreen)
  if(VANTOR_SANITIZE)
    list(APPEND VANTOR_TEST_ENV "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
                                "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()

  add_test(NAME vantor.prefixes.setup
           COMMAND ${CMAKE_COMMAND} -E rm -rf ${VANTOR_TEST_ROOT})
  set_tests_properties(vantor.prefixes.setup PROPERTIES FIXTURES_SETUP vantor_prefixes)
  add_test(NAME vantor.prefixes.no_leftover_processes
           COMMAND ${CMAKE_SOURCE_DIR}/platform/testing/check_no_leftover_processes.sh ${VANTOR_TEST_ROOT})
  set_tests_properties(vantor.prefixes.no_leftover_processes PROPERTIES FIXTURES_CLEANUP vantor_prefixes)
endif()

# A test labelled fuzz, long or x11 (a fuzzer's bounded run, a large fixture, a real X server)
# gets a high COST, so that a parallel CTest starts it first instead of ending on it; a COST given
# in the test's own properties wins. A test on a real X server counts as two processors: the
# server, the window manager, the programs under test and the script driving them keep more than
# one busy, and eight sessions started at once on eight cores starve each other's input. Sets
# `out` to the properties to add.
function(vantor_long_test_cost out)
  set(cost "")
  foreach(label fuzz long x11)
    if(label IN_LIST ARGN)
      set(cost COST 1000)
    endif()
  endforeach()
  if("x11" IN_LIST ARGN)
    list(APPEND cost PROCESSORS 2)
  endif()
  set(${out} ${cost} PARENT_SCOPE)
endfunction()

# A program run whole is bounded only against a hang: the largest, the catalogue's window tests,
# takes about 85 s on an idle core and sixteen times that with sixteen busy processes on two cores,
# so the bound leaves more than twice that.
set(VANTOR_WHOLE_PROGRAM_TIMEOUT 3600)

# vantor_add_gtest(NAME SOURCES src... [LIBS lib...] [PROPERTIES prop value...]
#                  [X_SESSION xsession-option...] [TEST_PREFIX prefix])
# Builds a GoogleTest program linked with the per-test prefix main and registers each case with CTest,
# and the whole program shuffled as NAME.shuffled (label shuffle). With VANTOR_TEST_EACH_CASE off
# (the sanitizer preset) the program is registered once, as NAME, run whole with its cases shuffled.
# X_SESSION runs the listing and every case in a real X session of its own
# (platform/testing/xsession.sh with these options, e.g. --wm --screen 3840x1080x24).
# TEST_PREFIX goes before each case's name: for the same cases built into two programs (in two
# kinds of X session, say).
function(vantor_add_gtest name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TEST_PREFIX" "SOURCES;LIBS;PROPERTIES;X_SESSION" ${ARGN})
  vantor_long_test_cost(cost ${ARG_PROPERTIES})
  add_executable(${name} ${ARG_SOURCES})
  vantor_mark_test_code(${name})
  target_link_libraries(${name} PRIVATE vantor_test_main ${ARG_LIBS})
  # Test programs are not position independent: without the relocations that a PIE needs for
  # every address in its data, a sanitizer build's test program is about 30% smaller on disk.
  # The programs that are installed stay PIE.
  target_link_options(${name} PRIVATE -no-pie)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_X_SESSION)
    # GoogleTest runs the listing and each case through the target's emulator.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
                          "bash;${CMAKE_SOURCE_DIR}/platform/testing/xsession.sh;${ARG_X_SESSION};--")
  endif()
  if(NOT VANTOR_TEST_EACH_CASE)
    add_test(NAME ${name} COMMAND ${name} --gtest_shuffle)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED vantor_prefixes TIMEOUT ${VANTOR_WHOLE_PROGRAM_TIMEOUT} COST 1000
                         ${ARG_PROPERTIES})
    return()
  endif()
  # The test main knows the build tree and test root itself (compile definitions of
  # vantor_test_main): a list-valued ENVIRONMENT does not survive gtest_discover_tests.
  gtest_discover_tests(${name}
    TEST_PREFIX "${ARG_TEST_PREFIX}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES FIXTURES_REQUIRED vantor_prefixes TIMEOUT 300 ${cost} ${ARG_PROPERTIES})
  # The whole program once more in one process, its cases shuffled: a case that leaves state
  # behind (a font, a cache, a setting) fails here although it passes alone. Once is enough for CI;
  # `NAME --gtest_shuffle --gtest_repeat=2` by hand tries more orders. Label shuffle, so that
  # `ctest -LE shuffle` runs each case once only.
  add_test(NAME ${name}.shuffled COMMAND ${name} --gtest_shuffle)
  set_tests_properties(${name}.shuffled PROPERTIES FIXTURES_REQUIRED vantor_prefixes TIMEOUT ${VANTOR_WHOLE_PROGRAM_TIMEOUT} COST 1000
                       ${ARG_PROPERTIES})
  set_property(TEST ${name}.shuffled APPEND PROPERTY LABELS shuffle)
endfunction()

# vantor_add_test(NAME COMMAND cmd args... [PROPERTIES ...]): a plain command as a test, with the
# same environment; the command is expected to make its own prefix (scripts use mktemp under
# VANTOR_TEST_ROOT).
function(vantor_add_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "COMMAND;PROPERTIES" ${ARGN})
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  vantor_long_test_cost(cost ${ARG_PROPERTIES})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${VANTOR_TEST_ENV}" FIXTURES_REQUIRED vantor_prefixes
                       TIMEOUT 300 ${cost} ${ARG_PROPERTIES})
endfunction()
