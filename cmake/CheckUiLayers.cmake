# Fails when a file of the catalogue windows' lower layers includes a room above it: framework/
# may include nothing from lists/ or the rooms, lists/ nothing from the rooms (frame/, pages/,
# dialogs/, printing/, app/).
#
# The file is run through the compiler's preprocessor with the flags its library is compiled with
# (so that what an NDEBUG or __OPTIMIZE__ guard holds counts as the build sees it), and its
# dependency output (-M) names every file it includes: in whatever spelling (through a macro, over
# a line break, as a digraph or #import), and through whatever header (one outside the lower
# layers, or of any file name). A file that lies in a room above fails the check,
# which then shows the chain of includes that leads there. A quoted include written in the file
# itself also names its room: "framework/x.h", not a bare "x.h".
#
# Run as cmake -DUI_DIR=<catalogue/ui> -DFILE=<file of framework/ or lists/> -DCOMPILER=<c++>
#   -DFLAGS_FILE=<file> -DDEPFILE=<dependency output to write> [-DSTAMP=<file>]
#   -P CheckUiLayers.cmake
# (FLAGS_FILE: the library's compile flags, one a line, in the compile line's order: its -D, -I,
# -O and every other flag that decides what the preprocessor takes). The dependency output names
# STAMP as its target, so that a build can take it as the step's depfile.
cmake_minimum_required(VERSION 3.25)
foreach(required UI_DIR FILE COMPILER FLAGS_FILE DEPFILE)
  if(NOT ${required})
    message(FATAL_ERROR "CheckUiLayers.cmake: ${required} is not set")
  endif()
endforeach()
file(STRINGS "${FLAGS_FILE}" flags ENCODING UTF-8)
list(REMOVE_ITEM flags "")
file(REAL_PATH "${UI_DIR}" ui_dir)
file(REAL_PATH "${FILE}" file)
set(upper_rooms frame pages dialogs printing app)

# The room of catalogue/ui a path lies in ("" when outside catalogue/ui or directly in it), in `out`.
function(room_of path out)
  set(room "")
  string(LENGTH "${ui_dir}/" prefix_length)
  string(FIND "${path}" "${ui_dir}/" at)
  if(at EQUAL 0)
    string(SUBSTRING "${path}" ${prefix_length} -1 inside)
    string(REGEX MATCH "^[^/]+" room "${inside}")
    if(room STREQUAL inside)
      set(room "")
    endif()
  endif()
  set(${out} "${room}" PARENT_SCOPE)
endfunction()

room_of("${file}" layer)
if(layer STREQUAL "framework")
  set(forbidden lists ${upper_rooms})
elseif(layer STREQUAL "lists")
  set(forbidden ${upper_rooms})
else()
  message(FATAL_ERROR "CheckUiLayers.cmake: ${file} lies in neither framework/ nor lists/ of ${ui_dir}")
endif()

# --- What the compiler includes ---

# -MG: a header not made yet (a generated one) is listed rather than an error; the compile itself
# reports what is missing.
get_filename_component(depfile_dir "${DEPFILE}" DIRECTORY)
file(MAKE_DIRECTORY "${depfile_dir}")
if(STAMP)
  set(target "${STAMP}")
else()
  set(target "${file}")
endif()
# -H writes the tree of includes (one line a header, as many dots as it lies deep) to standard
# error, from which a fault's chain of includes is shown.
execute_process(COMMAND "${COMPILER}" -x c++ ${flags} -M -MG -H -MF "${DEPFILE}" -MT "${target}" "${file}"
                RESULT_VARIABLE result OUTPUT_VARIABLE tree ERROR_VARIABLE tree)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The layer check cannot read what ${file} includes:\n${tree}")
endif()

# The dependency output: "target: file header header \<newline> header ...", a blank in a name
# written "\ ".
file(READ "${DEPFILE}" rule)
string(REPLACE "\\\n" " " rule "${rule}")
string(REPLACE "\\ " "<blank>" rule "${rule}")
string(REPLACE ";" "<semicolon>" rule "${rule}")
string(FIND "${rule}" ": " colon)
math(EXPR colon "${colon} + 2")
string(SUBSTRING "${rule}" ${colon} -1 rule)
string(REGEX REPLACE "[ \t\r\n]+" ";" included "${rule}")

set(faults "")
set(first_upward "")
set(more_upward 0)
foreach(path IN LISTS included)
  if(path STREQUAL "")
    continue()
  endif()
  string(REPLACE "<blank>" " " path "${path}")
  string(REPLACE "<semicolon>" ";" path "${path}")
  if(NOT IS_ABSOLUTE "${path}")
    continue() # a header -MG listed as not made yet: nowhere in catalogue/ui
  endif()
  file(REAL_PATH "${path}" resolved)
  room_of("${resolved}" room)
  if(room IN_LIST forbidden)
    if(first_upward STREQUAL "")
      file(RELATIVE_PATH shown "${ui_dir}" "${resolved}")
      string(APPEND faults "\n  ${file} includes ${shown}, in ${room}/ above ${layer}/")
      set(first_upward "${resolved}")
    else()
      math(EXPR more_upward "${more_upward} + 1")
    endif()
  endif()
endforeach()
if(more_upward GREATER 0)
  string(APPEND faults " (and ${more_upward} more files of the rooms above)")
endif()

# The chain of includes that reaches the first upward file.
if(first_upward)
  string(REPLACE ";" "<semicolon>" tree "${tree}")
  string(REPLACE "\n" ";" tree "${tree}")
  set(chain "")
  foreach(line IN LISTS tree)
    if(NOT line MATCHES "^(\\.+) (.+)$")
      continue()
    endif()
    string(LENGTH "${CMAKE_MATCH_1}" depth)
    string(REPLACE "<semicolon>" ";" header "${CMAKE_MATCH_2}")
    list(LENGTH chain length)
    while(length GREATER_EQUAL depth)
      list(REMOVE_AT chain -1)
      math(EXPR length "${length} - 1")
    endwhile()
    file(REAL_PATH "${header}" resolved)
    list(APPEND chain "${resolved}")
    if(resolved STREQUAL first_upward)
      list(JOIN chain "\n    includes " chain)
      string(APPEND faults "\n  through:\n    ${file}\n    includes ${chain}")
      break()
    endif()
  endforeach()
endif()

# --- How the file itself writes its includes ---

file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
foreach(line IN LISTS lines)
  if(line MATCHES "^[^\"]*\"([^\"]*)\"" AND NOT CMAKE_MATCH_1 MATCHES "/")
    string(APPEND faults "\n  ${file}: \"${CMAKE_MATCH_1}\" (write the room: \"${layer}/${CMAKE_MATCH_1}\")")
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR "A lower layer of the catalogue's windows includes from above it:${faults}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
