# Fails when a file of the catalogue windows' lower layers includes a room above it: framework/
# may include nothing from lists/ or the rooms, lists/ nothing from the rooms (frame/, pages/,
# dialogs/, printing/, app/). It reads the dependency output of a compiler, which names every file
# included, in whatever spelling (through a macro, over a line break, as a digraph or #import) and
# through whatever header (one outside the lower layers, or of any file name), and fails on a file
# that lies in a room above.
#
# Two ways:
# - A file alone (FILE): the file of framework/ or lists/, whatever its name, is run through the
#   compiler's preprocessor with the flags its library is compiled with (so that what an NDEBUG or
#   __OPTIMIZE__ guard holds counts as the build sees it). A fault shows the chain of includes that
#   leads to it. A quoted include written in the file itself also names its room: "framework/x.h",
#   not a bare "x.h". This finds an upward include in a header no source includes yet.
#     cmake -DUI_DIR=<catalogue/ui> -DFILE=<file of framework/ or lists/> -DCOMPILER=<c++>
#       -DFLAGS_FILE=<file> -DDEPFILE=<dependency output to write> [-DSTAMP=<file>] -P CheckUiLayers.cmake
#   (FLAGS_FILE: the library's compile flags, one a line, in the compile line's order: its -D, -I,
#   -O and every other flag that decides what the preprocessor takes). The dependency output names
#   STAMP as its target, so that a build can take it as the step's depfile.
# - A translation unit as compiled (UNIT): the dependency output the library's compile of the unit
#   wrote (CheckUiLayersCompile.sh runs this after each compile of the lower layers). A unit is what
#   the compiler is given: in a unity build a batch of sources, where a source sees the macros of
#   those before it and is included (__INCLUDE_LEVEL__ 1), so that it may include what it would
#   not alone. A fault names the source of the batch that brought the file in.
#     cmake -DUI_DIR=<catalogue/ui> -DLAYER=framework|lists -DUNIT=<the compiled file>
#       -DDEPFILE=<its dependency output> -DWORKING_DIRECTORY=<the compile's folder> -P CheckUiLayers.cmake
#   (paths in the dependency output that are not absolute are the compile folder's, as a compiler
#   cache that rewrites paths below its base folder leaves them).
cmake_minimum_required(VERSION 3.25)
if(UNIT)
  set(required_variables UI_DIR LAYER DEPFILE WORKING_DIRECTORY)
else()
  set(required_variables UI_DIR FILE COMPILER FLAGS_FILE DEPFILE)
endif()
foreach(required IN LISTS required_variables)
  if(NOT ${required})
    message(FATAL_ERROR "CheckUiLayers.cmake: ${required} is not set")
  endif()
endforeach()
file(REAL_PATH "${UI_DIR}" ui_dir)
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

# The files a dependency output names after its target, in its order, in `out`: "target: file
# header header \<newline> header ...", a blank in a name written "\ ". A path that is not absolute
# is taken from `base`, or left out without one (a header -MG listed as not made yet).
function(dependencies depfile base out)
  file(READ "${depfile}" rule)
  string(REPLACE "\\\n" " " rule "${rule}")
  string(REPLACE "\\ " "<blank>" rule "${rule}")
  string(REPLACE ";" "<semicolon>" rule "${rule}")
  string(FIND "${rule}" ": " colon)
  math(EXPR colon "${colon} + 2")
  string(SUBSTRING "${rule}" ${colon} -1 rule)
  string(REGEX REPLACE "[ \t\r\n]+" ";" named "${rule}")
  set(paths "")
  foreach(path IN LISTS named)
    if(path STREQUAL "")
      continue()
    endif()
    string(REPLACE "<blank>" " " path "${path}")
    string(REPLACE "<semicolon>" ";" path "${path}")
    if(NOT IS_ABSOLUTE "${path}")
      if(base STREQUAL "")
        continue()
      endif()
      set(path "${base}/${path}")
    endif()
    file(REAL_PATH "${path}" resolved)
    list(APPEND paths "${resolved}")
  endforeach()
  set(${out} "${paths}" PARENT_SCOPE)
endfunction()

# The first of `paths` that lies in a room above, in `out_path` ("" for none); the last of `members`
# before it, what brought it in, in `out_includer` (`includer` without one); and the fault's line,
# which names both and counts the further files of the rooms above, in `out_fault`.
function(first_upward paths members includer out_path out_includer out_fault)
  set(found "")
  set(more 0)
  foreach(path IN LISTS paths)
    if(found STREQUAL "" AND path IN_LIST members)
      set(includer "${path}")
    endif()
    room_of("${path}" room)
    if(NOT room IN_LIST forbidden)
      continue()
    endif()
    if(found STREQUAL "")
      set(found "${path}")
      set(found_room "${room}")
    else()
      math(EXPR more "${more} + 1")
    endif()
  endforeach()
  set(fault "")
  if(found)
    file(RELATIVE_PATH shown "${ui_dir}" "${found}")
    set(fault "\n  ${includer} includes ${shown}, in ${found_room}/ above ${layer}/")
    if(more GREATER 0)
      string(APPEND fault " (and ${more} more files of the rooms above)")
    endif()
  endif()
  set(${out_path} "${found}" PARENT_SCOPE)
  set(${out_fault} "${fault}" PARENT_SCOPE)
  set(${out_includer} "${includer}" PARENT_SCOPE)
endfunction()

if(UNIT)
  set(layer "${LAYER}")
else()
  file(REAL_PATH "${FILE}" file)
  room_of("${file}" layer)
endif()
if(layer STREQUAL "framework")
  set(forbidden lists ${upper_rooms})
elseif(layer STREQUAL "lists")
  set(forbidden ${upper_rooms})
elseif(UNIT)
  message(FATAL_ERROR "CheckUiLayers.cmake: LAYER is framework or lists, not \"${LAYER}\"")
else()
  message(FATAL_ERROR "CheckUiLayers.cmake: ${file} lies in neither framework/ nor lists/ of ${ui_dir}")
endif()

# --- A translation unit as compiled ---

if(UNIT)
  dependencies("${DEPFILE}" "${WORKING_DIRECTORY}" included)
  # The sources the unit includes itself (a batch's, by absolute path), each the one that brings in
  # what follows it in the dependency output up to the next.
  if(IS_ABSOLUTE "${UNIT}")
    set(unit "${UNIT}")
  else()
    set(unit "${WORKING_DIRECTORY}/${UNIT}")
  endif()
  file(REAL_PATH "${unit}" unit)
  get_filename_component(unit_dir "${unit}" DIRECTORY)
  file(STRINGS "${unit}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(members "")
  foreach(line IN LISTS lines)
    if(line MATCHES "\"([^\"]+)\"")
      set(member "${CMAKE_MATCH_1}")
      if(NOT IS_ABSOLUTE "${member}")
        set(member "${unit_dir}/${member}")
      endif()
      if(EXISTS "${member}")
        file(REAL_PATH "${member}" member)
        list(APPEND members "${member}")
      endif()
    endif()
  endforeach()
  first_upward("${included}" "${members}" "${unit}" upward includer faults)
  if(upward AND NOT includer STREQUAL unit)
    string(APPEND faults "\n  (compiled in ${unit}, with the sources before it in that batch)")
  endif()
  if(faults)
    message(FATAL_ERROR "A lower layer of the catalogue's windows includes from above it:${faults}")
  endif()
  return()
endif()

# --- A file alone: what the compiler includes ---

file(STRINGS "${FLAGS_FILE}" flags ENCODING UTF-8)
list(REMOVE_ITEM flags "")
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
# A file of the lower layers need not be C++ on its own: a README or a picture, or a fragment whose
# #if tests a macro of the file that includes it. The preprocessor reports its errors and still
# names every file it included, which is what the check holds to the layers (the compile reports
# the errors of what it compiles). Only a run that wrote no dependency output (a compiler that
# could not start, or refused the flags) leaves the check without an answer.
file(REMOVE "${DEPFILE}")
execute_process(COMMAND "${COMPILER}" -x c++ ${flags} -M -MG -H -MF "${DEPFILE}" -MT "${target}" "${file}"
                RESULT_VARIABLE result OUTPUT_VARIABLE tree ERROR_VARIABLE tree)
if(NOT result EQUAL 0 AND NOT EXISTS "${DEPFILE}")
  message(FATAL_ERROR "The layer check cannot read what ${file} includes:\n${tree}")
endif()
dependencies("${DEPFILE}" "" included)

first_upward("${included}" "" "${file}" first_upward includer faults)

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

# --- A file alone: how it writes its includes ---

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
