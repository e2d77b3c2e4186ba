# The layer check (CheckUiLayers.cmake) on a copy of catalogue/ui, with the compiler and the flags
# the build gives it: those flags define the macros that the build's own compile commands define,
# the copy's files as they are pass, and an include from a lower layer into a room above is refused
# in every spelling that compiles (each include root, a path relative to the file, <...>, a macro, a
# line break, a comment or a digraph in the directive, #import, behind the NDEBUG or __OPTIMIZE__
# guard the compile takes) and through every way round (a header of another file name, a header
# outside the lower layers), as is a bare file name; behind the guard the compile does not take, it
# passes. A file that is no C++ on its own (a README, a fragment testing its includer's macro) is
# held to what it includes, not to its errors.
# Run as cmake -DSOURCE_DIR=<source root> -DWORK=<empty folder to use> -DCOMPILER=<c++>
#   -DFRAMEWORK_FLAGS_FILE=<file> -DLISTS_FLAGS_FILE=<file> -DCOMPILE_COMMANDS=<compile_commands.json>
#   -P check_ui_layers_test.cmake
# (the flags files of the build's check, one flag a line; the build's compile commands).
cmake_minimum_required(VERSION 3.25)
set(check ${SOURCE_DIR}/cmake/CheckUiLayers.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/catalogue")
file(COPY "${SOURCE_DIR}/catalogue/ui" DESTINATION "${WORK}/catalogue" FILES_MATCHING PATTERN "*.h" PATTERN "*.cpp")
set(ui ${WORK}/catalogue/ui)
set(failures "")

# --- The flags are the compiler's ---

# The macros a compile defines, sorted, one "#define" a line, in `out`: `command` run on an empty
# source (in `directory`) as the preprocessor that lists its macros.
file(WRITE "${WORK}/empty.cpp" "")
function(defined_macros directory out)
  execute_process(COMMAND ${ARGN} -x c++ -dM -E "${WORK}/empty.cpp" WORKING_DIRECTORY "${directory}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE macros ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Cannot list the macros of: ${ARGN}\n${errors}")
  endif()
  string(REPLACE ";" "<semicolon>" macros "${macros}")
  string(REPLACE "\n" ";" macros "${macros}")
  list(REMOVE_ITEM macros "")
  list(SORT macros)
  set(${out} "${macros}" PARENT_SCOPE)
endfunction()

# The build's compile command of a source of `library` (the one whose object lies in its folder
# of CMakeFiles), without its output and input, in `out`, and the folder it runs in, in
# `out_directory`.
file(READ "${COMPILE_COMMANDS}" compile_commands)
string(JSON command_count LENGTH "${compile_commands}")
function(compile_command library out out_directory)
  math(EXPR last "${command_count} - 1")
  foreach(i RANGE ${last})
    string(JSON command GET "${compile_commands}" ${i} command)
    if(NOT command MATCHES "/${library}\\.dir/")
      continue()
    endif()
    separate_arguments(words UNIX_COMMAND "${command}")
    set(kept "")
    set(object "")
    set(skip_next "")
    foreach(word IN LISTS words)
      if(skip_next STREQUAL "-o")
        set(object "${word}")
      endif()
      if(skip_next)
        set(skip_next "")
      elseif(word STREQUAL "-o" OR word STREQUAL "-c")
        set(skip_next "${word}")
      else()
        list(APPEND kept "${word}")
      endif()
    endforeach()
    if(object MATCHES "/${library}\\.dir/")
      string(JSON directory GET "${compile_commands}" ${i} directory)
      set(${out} "${kept}" PARENT_SCOPE)
      set(${out_directory} "${directory}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${COMPILE_COMMANDS} holds no compile command of ${library}")
endfunction()

foreach(layer framework lists)
  string(TOUPPER "${layer}" upper)
  file(STRINGS "${${upper}_FLAGS_FILE}" ${layer}_flags ENCODING UTF-8)
  list(REMOVE_ITEM ${layer}_flags "")
  compile_command(kvo_ui_${layer} command directory)
  defined_macros("${directory}" compiled ${command})
  defined_macros("${WORK}" checked "${COMPILER}" ${${layer}_flags})
  set(${layer}_compiled_macros "${compiled}")
  if(NOT compiled STREQUAL checked)
    set(missing ${compiled})
    list(REMOVE_ITEM missing ${checked})
    set(extra ${checked})
    list(REMOVE_ITEM extra ${compiled})
    list(JOIN missing "\n    " missing)
    list(JOIN extra "\n    " extra)
    string(APPEND failures "\n  the check of ${layer}/ defines other macros than its compile"
                           "\n  (${${upper}_FLAGS_FILE}):\n   compile only:\n    ${missing}\n   check only:\n    ${extra}")
  endif()
endforeach()

# --- Upward includes ---

# The roots that can reach catalogue/ui (its own, catalogue/ and the source root) lead into the
# copy; the others (the platform's, Qt's) stay. What the copy lacks (the catalogue's core) is
# listed as not made yet and lies outside catalogue/ui either way.
foreach(layer framework lists)
  set(mapped "")
  foreach(flag IN LISTS ${layer}_flags)
    if(flag STREQUAL "-I${SOURCE_DIR}")
      set(flag "-I${WORK}")
    elseif(flag STREQUAL "-I${SOURCE_DIR}/catalogue")
      set(flag "-I${WORK}/catalogue")
    elseif(flag STREQUAL "-I${SOURCE_DIR}/catalogue/ui")
      set(flag "-I${ui}")
    endif()
    list(APPEND mapped "${flag}")
  endforeach()
  if(NOT "-I${ui}" IN_LIST mapped OR NOT "-I${WORK}/catalogue" IN_LIST mapped)
    string(TOUPPER "${layer}" upper)
    message(FATAL_ERROR "The layer check's flags lack the roots of catalogue/ui: ${${upper}_FLAGS_FILE}")
  endif()
  list(JOIN mapped "\n" mapped)
  set(${layer}_flags_file "${WORK}/flags/${layer}.flags")
  file(WRITE "${${layer}_flags_file}" "${mapped}\n")
endforeach()

# Runs the check on `file` (relative to the copy's catalogue/ui).
function(run_check file out_result out_output)
  string(REGEX MATCH "^[^/]+" layer "${file}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DUI_DIR=${ui} -DFILE=${ui}/${file} -DCOMPILER=${COMPILER}
                          -DFLAGS_FILE=${${layer}_flags_file} -DDEPFILE=${WORK}/deps/${file}.d -P ${check}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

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
# as path=text ("\n" a line break) or "" | "passes" for a case the check must let pass.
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
  "lists/list_text.h|#include \"qt_string.h\"||"
  "framework/README.md|It's checked at every build.||framework/README.md=# The framework\n\nDon't include `lists/`.|passes"
  "lists/notes.txt|#include \"pages/${pages_header}\"|pages/${pages_header}|lists/notes.txt=# Notes\n#if KVO_WIDE(1)\n#endif")
# An include behind an NDEBUG or an __OPTIMIZE__ guard (the build type's -DNDEBUG and -O set them):
# refused behind the guard that the library's compile takes, passing behind the other.
foreach(macro NDEBUG __OPTIMIZE__)
  foreach(file framework/qt_string.h lists/list_text.h)
    string(REGEX MATCH "^[^/]+" layer "${file}")
    set(definition ${${layer}_compiled_macros})
    list(FILTER definition INCLUDE REGEX "^#define ${macro} ")
    if(definition)
      set(taken ifdef)
      set(not_taken ifndef)
    else()
      set(taken ifndef)
      set(not_taken ifdef)
    endif()
    list(APPEND cases
      "${file}|#${taken} ${macro}\n#include \"pages/${pages_header}\"\n#endif|pages/${pages_header}|"
      "${file}|#${not_taken} ${macro}\n#include \"pages/${pages_header}\"\n#endif|||passes")
  endforeach()
endforeach()
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 line)
  list(GET fields 2 upward)
  list(GET fields 3 added)
  set(expected "")
  list(LENGTH fields field_count)
  if(field_count GREATER 4)
    list(GET fields 4 expected)
  endif()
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
  if(expected STREQUAL "passes")
    if(NOT result EQUAL 0)
      string(APPEND failures "\n  ${file} with ${shown}, which the compile does not include, was refused:\n${output}")
    endif()
  elseif(result EQUAL 0)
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
message(STATUS "the layer check has the compile's macros and refuses every spelling of an upward include")
