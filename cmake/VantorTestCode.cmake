# Test code is compiled without optimisation and with line tables only (-O0 -g1): how fast a test
# program runs hardly matters, how long it takes to compile does (a catalogue window test takes twice
# as long at -O2 -g). Line tables are enough for a failed assertion's and a sanitizer's stack trace.
# The libraries and programs that the tests exercise, and everything that is installed, keep the
# build type's flags.
#
# Test code is every target defined in a tests/ or testing/ folder and every GoogleTest program
# (vantor_add_gtest marks its target); vantor_compile_test_code_quickly() at the end of the top-level
# CMakeLists.txt gives them the flags.
set(VANTOR_TEST_CODE_OPTIONS -O0 -g1)

function(vantor_mark_test_code target)
  set_property(TARGET ${target} PROPERTY VANTOR_TEST_CODE ON)
endfunction()

function(vantor_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    vantor_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(vantor_compile_test_code_quickly)
  vantor_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(marked ${target} VANTOR_TEST_CODE)
    get_target_property(dir ${target} SOURCE_DIR)
    if(marked OR dir MATCHES "/(tests|testing)(/|$)")
      # After the build type's flags on the command line, so these win.
      target_compile_options(${target} PRIVATE ${VANTOR_TEST_CODE_OPTIONS})
    endif()
  endforeach()
endfunction()
