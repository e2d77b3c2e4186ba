# The build's size on disk. Every test program links the static libraries it needs with their debug
# information, so the build tree holds many copies of it.
#
# The programs' and shared libraries' debug sections are compressed when they are linked: the
# debugger and the sanitizers' stack traces read them as before, at a fraction of the size. The
# objects stay as they are, so that the compiler cache keeps serving them.
include(CheckLinkerFlag)
check_linker_flag(CXX -gz VANTOR_LINKER_HAS_GZ)
if(VANTOR_LINKER_HAS_GZ)
  add_link_options(-gz)
endif()

# Static libraries are thin archives: they name their objects instead of holding a second copy of
# them. They serve the links inside this tree only; nothing installs them.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

# vantor_separate_debug_info(TARGET...): moves a program's or module's debug information into
# TARGET_FILE.debug beside it (not executable: it is no program), which the debugger finds through
# the link the stripped file keeps (.gnu_debuglink). For the short-lived programs whose every run maps them afresh: a cold start
# faults in the file with the disk's read-ahead, which would read the debug sections along with the
# code (kvoquery was 9 MB on disk for 1 MB of code and data).
function(vantor_separate_debug_info)
  if(NOT CMAKE_OBJCOPY)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
      COMMAND chmod 0644 $<TARGET_FILE:${target}>.debug
      COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
              $<TARGET_FILE:${target}>
      VERBATIM)
  endforeach()
endfunction()
