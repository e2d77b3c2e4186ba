# The layer check (CheckUiLayers.cmake) on a copy of catalogue/ui, with the compiler and the flags
# the build gives it: the copy's files as they are pass, and an include from a lower layer into a
# room above is refused in every spelling that compiles (each include root, a path relative to the
# file, <...>, a macro, a line break, a comment or a digraph in the directive, #import) and through
# every way round (a header of another file name, a header outside the lower layers), as is a bare
# file name.
# Run as cmake -DSOURCE_DIR=<source root> -DWORK=<empty folder to use> -DCOMPILER=<c++>
#   "-DFRAMEWORK_FLAGS=<flags>" "-DLISTS_FLAGS=<flags>" -P check_ui_layers_test.cmake
# (the flags of the build's check, separated by "|").
cmake_minimum_required(VERSION 3.25)
set(check ${SOURCE_DIR}/cmake/CheckUiLayers.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/catalogue")
file(COPY "${SOURCE_DIR}/catalogue/ui" DESTINATION "${WORK}/catalogue" FILES_MATCHING PATTERN "*.h" PATTERN "*.cpp")
set(ui ${WORK}/catalogue/ui)

# The roots that can reach catalogue/ui (its own, catalogue/ and the source root) lead into the
# copy; the others (the platform's, Qt's) stay. What the copy lacks (the catalogue's core) is
# listed as not made yet and lies outside catalogue/ui either way.
function(flags_for_copy flags out)
  string(REPLACE "|" ";" flags "${flags}")
  set(mapped "")
  foreach(flag IN LISTS flags)
    if(flag STREQUAL "-I${SOURCE_DIR}")
      set(flag "-I${WORK}")
    elseif(flag STREQUAL "-I${SOURCE_DIR}/catalogue")
      set(flag "-I${WORK}/catalogue")
    elseif(flag STREQUAL "-I${SOURCE_DIR}/catalogue/ui")
      set(flag "-I${ui}")
    endif()
    list(APPEND mapped "${flag}")
  endforeach()
  list(JOIN mapped "|" mapped)
  set(${out} "${mapped}" PARENT_SCOPE)
endfunction()
flags_for_copy("${FRAMEWORK_FLAGS}" framework_flags)
flags_for_copy("${LISTS_FLAGS}" lists_flags)
if(NOT framework_flags MATCHES "-I${ui}\\|" OR NOT lists_flags MATCHES "-I${WORK}/catalogue\\|")
  message(FATAL_ERROR "The layer check's flags lack the roots of catalogue/ui:\n${FRAMEWORK_FLAGS}\n${LISTS_FLAGS}")
endif()

# Runs the check on `file` (relative to the copy's catalogue/ui).
function(run_check file out_result out_output)
  string(REGEX MATCH "^[^/]+" layer "${file}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DUI_DIR=${ui} -DFILE=${ui}/${file} -DCOMPILER=${COMPILER}
                          "-DFLAGS=${${layer}_flags}" -DDEPFILE=${WORK}/deps/${file}.d -P ${check}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

set(failures "")
# The files the cases plant into, and a source that includes Qt's widgets, pass as they are.
foreach(file framework/qt_string.h lists/list_text.h lists/part_tree_ctrl.cpp)
  run_check(${file} result output)
  if(NOT result EQUAL 0)
    string(APPEND failures "\n  the unchanged ${file} was refused:\n${output}")
  endif()
endforeach()

# A header of each upper room, as the copy holds it.
foreach(room frame pages dialogs printing)
  file(GLOB headers RELATIVE "${ui}/${room}" "${ui}/${room}/*.h")
  list(SORT headers)
  list(GET headers 0 ${room}_header)
endforeach()

# Each case: the file checked | the text planted at its end | the file the message must name as
# included ("" for the bare name, whose message asks for the room) | another file the case adds,
# as path=text ("\n" a line break) or "".
set(cases
  "framework/qt_string.h|#include \"ui/pages/${pages_header}\"|pages/${pages_header}|"
  "lists/list_text.h|#include \"../frame/${frame_header}\"|frame/${frame_header}|"
  "lists/list_text.h|#include \"pages/${pages_header}\"|pages/${pages_header}|"
  "framework/qt_string.h|#include \"lists/list_text.h\"|lists/list_text.h|"
  "lists/list_text.h|#include \"catalogue/ui/dialogs/${dialogs_header}\"|dialogs/${dialogs_header}|"
  "framework/qt_string.h|#include <ui/frame/${frame_header}>|frame/${frame_header}|"
  "lists/list_text.h|  #  include \"./../../ui/printing/${printing_header}\"|printing/${printing_header}|"
  "framework/qt_string.h|#include \"../lists/../pages/${pages_header}\"|pages/${pages_header}|"
  "lists/list_text.h|#define KVO_UPWARD \"pages/${pages_header}\"\n#include KVO_UPWARD|pages/${pages_header}|"
  "lists/list_text.h|#include \\\n  \"frame/${frame_header}\"|frame/${frame_header}|"
  "framework/qt_string.h|#/**/include \"dialogs/${dialogs_header}\"|dialogs/${dialogs_header}|"
  "framework/qt_string.h|%:include \"printing/${printing_header}\"|printing/${printing_header}|"
  "lists/list_text.h|#import \"pages/${pages_header}\"|pages/${pages_header}|"
  "lists/list_text.h|#include \"lists/detail.hh\"|frame/${frame_header}|lists/detail.hh=#include \"frame/${frame_header}\""
  "lists/detail.hh|#include \"pages/${pages_header}\"|pages/${pages_header}|lists/detail.hh="
  "framework/qt_string.h|#include \"ui/bridge.h\"|dialogs/${dialogs_header}|bridge.h=#include \"dialogs/${dialogs_header}\""
  "lists/list_text.h|#include \"bridge/upward.h\"|frame/${frame_header}|../bridge/upward.h=#pragma once\n#include \"ui/frame/${frame_header}\""
  "lists/list_text.h|#include \"qt_string.h\"||")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 line)
  list(GET fields 2 upward)
  list(GET fields 3 added)
  string(REPLACE "\\n" "\n" line "${line}")
  set(added_file "")
  if(added)
    string(FIND "${added}" "=" equals)
    string(SUBSTRING "${added}" 0 ${equals} added_file)
    math(EXPR after "${equals} + 1")
    string(SUBSTRING "${added}" ${after} -1 added_text)
    string(REPLACE "\\n" "\n" added_text "${added_text}")
    file(WRITE "${ui}/${added_file}" "${added_text}\n")
  endif()
  file(READ "${ui}/${file}" original)
  file(APPEND "${ui}/${file}" "${line}\n")
  run_check(${file} result output)
  file(WRITE "${ui}/${file}" "${original}")
  if(added_file)
    file(REMOVE "${ui}/${added_file}")
  endif()
  string(REPLACE "\n" "\\n" shown "${line}")
  if(result EQUAL 0)
    string(APPEND failures "\n  ${file} passed with: ${shown}")
  elseif(NOT output MATCHES "${ui}/${file}")
    string(APPEND failures "\n  ${file} with ${shown} was refused without naming the file:\n${output}")
  elseif(upward AND NOT output MATCHES "includes ${upward}, in ")
    string(APPEND failures "\n  ${file} with ${shown} was refused without naming ${upward}:\n${output}")
  elseif(NOT upward AND NOT output MATCHES "write the room")
    string(APPEND failures "\n  ${file} with ${shown} was refused for another reason:\n${output}")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
if(failures)
  message(FATAL_ERROR "The layer check:${failures}")
endif()
message(STATUS "the layer check refuses every spelling of an upward include")
