# Fuzz targets need clang's libFuzzer while the build uses g++. vantor_clang_fuzzer builds one from
# its sources with clang, one object per source (so that they compile in parallel and through the
# compiler cache, and a change recompiles only what it touches, headers included through the
# depfiles), then links them with the libraries given:
#   vantor_clang_fuzzer(TARGET OUTPUT FILE SOURCES ... [FLAGS ...] [LINK ...] [DEPENDS ...] [COMMENT TEXT])
# FLAGS are compile options (-I, -D, -fPIC, ...; generator expressions allowed), LINK is what
# follows the objects on the link line, DEPENDS the targets that LINK names.
find_program(VANTOR_CLANGXX NAMES clang++-14 clang++)

function(vantor_clang_fuzzer target)
  cmake_parse_arguments(PARSE_ARGV 1 FUZZ "" "OUTPUT;COMMENT" "SOURCES;FLAGS;LINK;DEPENDS")
  set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  # Fuzz targets of one folder share the objects that they compile alike (the metafile players, the
  # image readers): an object is named by its source and flags, and made once.
  set(object_dir ${CMAKE_CURRENT_BINARY_DIR}/fuzz.objects)
  get_property(made DIRECTORY PROPERTY VANTOR_FUZZ_OBJECTS)
  set(objects)
  foreach(source IN LISTS FUZZ_SOURCES)
    get_filename_component(stem ${source} NAME_WE)
    string(MD5 path_hash "${source};${FUZZ_FLAGS}")
    string(SUBSTRING ${path_hash} 0 8 path_hash)
    set(object ${object_dir}/${stem}-${path_hash}.o)
    list(APPEND objects ${object})
    if(object IN_LIST made)
      continue()
    endif()
    set_property(DIRECTORY APPEND PROPERTY VANTOR_FUZZ_OBJECTS ${object})
    add_custom_command(OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${object_dir}
      COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} ${VANTOR_CLANGXX} -std=c++20 -g1 -O1 -fsanitize=fuzzer-no-link
              ${sanitizers} ${FUZZ_FLAGS} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMAND_EXPAND_LISTS VERBATIM)
  endforeach()
  add_custom_command(OUTPUT ${FUZZ_OUTPUT}
    COMMAND ${VANTOR_CLANGXX} -fsanitize=fuzzer ${sanitizers} ${objects} ${FUZZ_LINK} -o ${FUZZ_OUTPUT}
    DEPENDS ${objects} ${FUZZ_DEPENDS}
    COMMAND_EXPAND_LISTS VERBATIM
    COMMENT "${FUZZ_COMMENT}")
  add_custom_target(${target} ALL DEPENDS ${FUZZ_OUTPUT})
endfunction()
