# The layer check (CheckUiLayers.cmake) on a copy of catalogue/ui: the copy as it is passes, and an
# include from a lower layer into a room above it is refused in every spelling that compiles (the
# room's own root, the catalogue/ and source roots, a path relative to the file, <...>), as is a
# bare file name.
# Run as cmake -DSOURCE_DIR=<source root> -DWORK=<empty folder to use> -P check_ui_layers_test.cmake
cmake_minimum_required(VERSION 3.25)
set(check ${SOURCE_DIR}/cmake/CheckUiLayers.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/catalogue")
file(COPY "${SOURCE_DIR}/catalogue/ui" DESTINATION "${WORK}/catalogue" FILES_MATCHING PATTERN "*.h" PATTERN "*.cpp")
set(ui ${WORK}/catalogue/ui)
# The roots the lower layers compile with that can reach catalogue/ui: its own, catalogue/ (the
# catalogue core's) and the source root (the viewers').
set(roots "${ui}|${WORK}/catalogue|${WORK}")

function(run_check out_result out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DUI_DIR=${ui} "-DROOTS=${roots}" -P ${check}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

set(failures "")
run_check(result output)
if(NOT result EQUAL 0)
  string(APPEND failures "\n  the unchanged copy was refused:\n${output}")
endif()

# A header of each upper room, as the copy holds it.
foreach(room frame pages dialogs printing)
  file(GLOB headers RELATIVE "${ui}/${room}" "${ui}/${room}/*.h")
  list(SORT headers)
  list(GET headers 0 ${room}_header)
endforeach()

# file|include line planted at its end
set(cases
  "framework/qt_string.h|#include \"ui/pages/${pages_header}\""
  "lists/list_text.h|#include \"../frame/${frame_header}\""
  "lists/list_text.h|#include \"pages/${pages_header}\""
  "framework/qt_string.h|#include \"lists/list_text.h\""
  "lists/list_text.h|#include \"catalogue/ui/dialogs/${dialogs_header}\""
  "framework/qt_string.h|#include <ui/frame/${frame_header}>"
  "lists/list_text.h|  #  include \"./../../ui/printing/${printing_header}\""
  "framework/qt_string.h|#include \"../lists/../pages/${pages_header}\""
  "lists/list_text.h|#include \"qt_string.h\"")
foreach(case IN LISTS cases)
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} file)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${case}" ${after} -1 line)
  file(READ "${ui}/${file}" original)
  file(APPEND "${ui}/${file}" "${line}\n")
  run_check(result output)
  file(WRITE "${ui}/${file}" "${original}")
  if(result EQUAL 0)
    string(APPEND failures "\n  ${file} passed with: ${line}")
  elseif(NOT output MATCHES "${file}")
    string(APPEND failures "\n  ${file} with ${line} was refused without naming the file:\n${output}")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
if(failures)
  message(FATAL_ERROR "The layer check:${failures}")
endif()
message(STATUS "the layer check refuses every spelling of an upward include")
