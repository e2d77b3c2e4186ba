# The layer check of a compile (CheckUiLayersCompile.sh as the framework library's compiler launcher)
# on a copy of catalogue/ui, compiled as the build compiles it: the build's unity batch that holds
# framework/dialog_units.cpp, with the build's compile command for it and the dependency flags the
# build adds. The batch as it is passes. An include of pages/ that only a batch takes is refused,
# naming the source that brings it in, and the object is removed: behind
# `#if __INCLUDE_LEVEL__ > 0` (a source of a batch is an included file), and behind a macro that
# the source before it in the batch defines. A dependency output whose paths are relative to the
# compile's folder, as a compiler cache leaves it, is read the same.
# Run as cmake -DSOURCE_DIR=<source root> -DWORK=<empty folder to use>
#   -DCOMPILE_COMMANDS=<compile_commands.json> -DLAUNCHER=<the check's launcher words, joined by "|">
#   -P check_ui_layers_batch_test.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/catalogue")
file(COPY "${SOURCE_DIR}/catalogue/ui" DESTINATION "${WORK}/catalogue" FILES_MATCHING PATTERN "*.h" PATTERN "*.cpp")
set(ui ${WORK}/catalogue/ui)
set(failures "")

# --- The build's batch ---

file(READ "${COMPILE_COMMANDS}" compile_commands)
string(JSON count LENGTH "${compile_commands}")
math(EXPR last "${count} - 1")
set(dialog_units "${SOURCE_DIR}/catalogue/ui/framework/dialog_units.cpp")
set(batch "")
foreach(i RANGE ${last})
  string(JSON unit GET "${compile_commands}" ${i} file)
  if(NOT unit MATCHES "/kvo_ui_framework\\.dir/Unity/unity_[0-9]+_cxx\\.cxx$")
    continue()
  endif()
  file(STRINGS "${unit}" members REGEX "^#include \"")
  list(TRANSFORM members REPLACE "^#include \"(.*)\"$" "\\1")
  if(dialog_units IN_LIST members)
    set(batch "${unit}")
    string(JSON command GET "${compile_commands}" ${i} command)
    string(JSON directory GET "${compile_commands}" ${i} directory)
    break()
  endif()
endforeach()
if(NOT batch)
  message(FATAL_ERROR "No unity batch of kvo_ui_framework in ${COMPILE_COMMANDS} holds ${dialog_units}")
endif()
list(FIND members "${dialog_units}" at)
if(at EQUAL 0)
  message(FATAL_ERROR "${dialog_units} is the first source of ${batch}: no source before it defines a macro")
endif()
math(EXPR before "${at} - 1")
list(GET members ${before} previous)

# The copy's batch: the same sources, in the same order, from the copy.
set(copied_batch ${WORK}/unity.cxx)
set(text "/* the batch ${batch} of the copy */\n")
foreach(member IN LISTS members)
  string(REPLACE "${SOURCE_DIR}/catalogue/ui/" "${ui}/" member "${member}")
  string(APPEND text "\n#include \"${member}\"\n")
endforeach()
file(WRITE "${copied_batch}" "${text}")

# The compile command of the batch, on the copy: the root of catalogue/ui's own includes leads into
# it (the other roots stay, for the platform and the catalogue's core), the object and its
# dependency output (added as the build adds them) into WORK.
set(object ${WORK}/unity.o)
separate_arguments(words UNIX_COMMAND "${command}")
set(compile "")
set(skip "")
foreach(word IN LISTS words)
  if(skip)
    set(skip "")
    continue()
  endif()
  if(word STREQUAL "-o" OR word STREQUAL "-c")
    set(skip TRUE)
    continue()
  endif()
  if(word STREQUAL "-I${SOURCE_DIR}/catalogue/ui")
    set(word "-I${ui}")
  endif()
  list(APPEND compile "${word}")
endforeach()
list(APPEND compile -MD -MT "${object}" -MF "${object}.d" -o "${object}" -c "${copied_batch}")
string(REPLACE "|" ";" launcher "${LAUNCHER}")
list(TRANSFORM launcher REPLACE "^${SOURCE_DIR}/catalogue/ui$" "${ui}")
if(NOT "${ui}" IN_LIST launcher)
  message(FATAL_ERROR "The launcher does not name catalogue/ui: ${LAUNCHER}")
endif()

# --- The cases ---

# Each case: the text planted at the end of the source before dialog_units.cpp | the text planted at
# the end of dialog_units.cpp | "passes" or the file the message must name as included.
set(upward pages/button_column_layout.h)
set(cases
  "||passes"
  "|#if __INCLUDE_LEVEL__ > 0\n#include \"${upward}\"\n#endif|${upward}"
  "#define KVO_LAYER_PLANT|#ifdef KVO_LAYER_PLANT\n#include \"${upward}\"\n#endif|${upward}")
string(REPLACE "${SOURCE_DIR}/catalogue/ui/" "${ui}/" copied_previous "${previous}")
set(copied_dialog_units ${ui}/framework/dialog_units.cpp)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 before_text)
  list(GET fields 1 planted)
  list(GET fields 2 expected)
  string(REPLACE "\\n" "\n" before_text "${before_text}")
  string(REPLACE "\\n" "\n" planted "${planted}")
  file(READ "${copied_previous}" previous_original)
  file(READ "${copied_dialog_units}" original)
  file(APPEND "${copied_previous}" "\n${before_text}\n")
  file(APPEND "${copied_dialog_units}" "\n${planted}\n")
  file(REMOVE "${object}")
  execute_process(COMMAND ${launcher} ${compile} WORKING_DIRECTORY "${directory}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(WRITE "${copied_previous}" "${previous_original}")
  file(WRITE "${copied_dialog_units}" "${original}")
  string(REPLACE "\n" "\\n" shown "${before_text} / ${planted}")
  if(expected STREQUAL "passes")
    if(NOT result EQUAL 0 OR NOT EXISTS "${object}")
      string(APPEND failures "\n  the batch as it is was refused:\n${output}")
    endif()
  elseif(result EQUAL 0)
    string(APPEND failures "\n  the batch passed with ${shown}")
  elseif(NOT output MATCHES "${copied_dialog_units} includes ${expected}, in pages/ above framework/")
    string(APPEND failures "\n  the batch with ${shown} was refused without naming the source and ${expected}:\n${output}")
  elseif(EXISTS "${object}")
    string(APPEND failures "\n  the batch with ${shown} was refused, and its object kept")
  endif()
endforeach()

# A dependency output whose paths are relative to the compile's folder.
file(MAKE_DIRECTORY "${WORK}/build")
file(WRITE "${WORK}/relative.cxx" "#include \"${copied_dialog_units}\"\n")
file(WRITE "${WORK}/relative.d"
     "relative.o: ../relative.cxx ../catalogue/ui/framework/dialog_units.cpp \\\n ../catalogue/ui/${upward}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DUI_DIR=${ui} -DLAYER=framework -DUNIT=../relative.cxx
                        -DDEPFILE=${WORK}/relative.d -DWORKING_DIRECTORY=${WORK}/build
                        -P ${SOURCE_DIR}/cmake/CheckUiLayers.cmake
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0 OR NOT output MATCHES "${copied_dialog_units} includes ${upward}, in pages/ above framework/")
  string(APPEND failures "\n  relative paths were not read as the compile's folder's:\n${output}")
endif()

file(REMOVE_RECURSE "${WORK}")
if(failures)
  message(FATAL_ERROR "The compile's layer check:${failures}")
endif()
message(STATUS "the compile's layer check refuses what only a batch includes")
