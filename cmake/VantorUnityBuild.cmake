# Unity build: CMake compiles the sources of each target in batches, each batch one translation
# unit, so that the heavy headers (Qt's, GoogleTest's, the catalogue's own windows) are parsed once
# per batch instead of once per source. It more than halves the build's compile time. Sources of
# one target must therefore not define the same name in their anonymous namespaces: share such a
# helper through a header, or give each its own name.
# -DVANTOR_UNITY_BUILD=OFF compiles each source alone, for the quickest rebuild after touching one.
option(VANTOR_UNITY_BUILD "Compile each target's sources in batches (unity build)" ON)
if(VANTOR_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
  # In a batch every source is an included file, where GCC warns of a source's type that uses a
  # type of its anonymous namespace: the warning guards headers shared between translation units,
  # which these sources are not.
  add_compile_options($<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-Wno-subobject-linkage>)
endif()
