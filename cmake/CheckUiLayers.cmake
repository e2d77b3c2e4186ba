# Fails when a file of the catalogue windows' lower layers includes a room above it: framework/
# may include nothing from lists/ or the rooms, lists/ nothing from the rooms (frame/, pages/,
# dialogs/, printing/, app/).
#
# Each include is resolved to its file as the compiler finds it: "..." first in the including
# file's folder, then, as <...> is, in each include root in order. The file it resolves to decides,
# so no spelling gets past the check ("ui/pages/x.h" through the catalogue/ root, "../frame/x.h",
# "catalogue/ui/dialogs/x.h" through the source root). An include that resolves to no file (a
# system or Qt header) is not the check's business. A quoted include inside the lower layers also
# names its room: "framework/x.h", not a bare "x.h".
#
# Run as cmake -DUI_DIR=<catalogue/ui> "-DROOTS=<root>|<root>..." -DSTAMP=<file> -P CheckUiLayers.cmake
# (ROOTS: the include roots of the lower layers' libraries, separated by "|").
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" roots "${ROOTS}")
file(REAL_PATH "${UI_DIR}" ui_dir)
set(upper_rooms frame pages dialogs printing app)

# The room of catalogue/ui a resolved file lies in ("" when outside catalogue/ui), in `out`.
function(room_of path out)
  set(room "")
  string(LENGTH "${ui_dir}/" prefix_length)
  string(FIND "${path}" "${ui_dir}/" at)
  if(at EQUAL 0)
    string(SUBSTRING "${path}" ${prefix_length} -1 inside)
    string(REGEX MATCH "^[^/]+" room "${inside}")
    if(room STREQUAL inside) # a file directly in catalogue/ui
      set(room "")
    endif()
  endif()
  set(${out} "${room}" PARENT_SCOPE)
endfunction()

# The file an include of `file` names, as the compiler would find it; "" when none is found.
function(resolve file included quoted out)
  get_filename_component(dir "${file}" DIRECTORY)
  set(candidates "")
  if(quoted)
    list(APPEND candidates "${dir}")
  endif()
  list(APPEND candidates ${roots})
  foreach(root IN LISTS candidates)
    if(root AND EXISTS "${root}/${included}" AND NOT IS_DIRECTORY "${root}/${included}")
      file(REAL_PATH "${root}/${included}" found)
      set(${out} "${found}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(faults "")
foreach(layer framework lists)
  set(forbidden ${upper_rooms})
  if(layer STREQUAL "framework")
    list(APPEND forbidden lists)
  endif()
  file(GLOB_RECURSE files "${ui_dir}/${layer}/*.h" "${ui_dir}/${layer}/*.hpp" "${ui_dir}/${layer}/*.cpp"
       "${ui_dir}/${layer}/*.inc")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      if(line MATCHES "^[^\"<]*\"([^\"]*)\"")
        set(included "${CMAKE_MATCH_1}")
        set(quoted TRUE)
      elseif(line MATCHES "^[^\"<]*<([^>]*)>")
        set(included "${CMAKE_MATCH_1}")
        set(quoted FALSE)
      else()
        continue()
      endif()
      resolve("${file}" "${included}" ${quoted} target)
      room_of("${target}" room)
      if(room IN_LIST forbidden)
        string(APPEND faults "\n  ${file}: \"${included}\" is ${target}, in ${room}/ above ${layer}/")
      elseif(quoted AND NOT included MATCHES "/")
        string(APPEND faults "\n  ${file}: \"${included}\" (write the room: \"${layer}/${included}\")")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "A lower layer of the catalogue's windows includes from above it:${faults}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
