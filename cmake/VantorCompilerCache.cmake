# The compiler cache: when ccache is installed (scripts/install-deps installs it) and no launcher
# was chosen on the command line, every compile goes through it. The cache lives outside the clone
# (ccache's own folder, or CCACHE_DIR), so a fresh clone or a wiped build tree on the same machine
# rebuilds only what changed. Without CCACHE_BASEDIR in the environment the source folder is the
# base, so that clones in different folders share entries. -DVANTOR_CCACHE=OFF turns it off.
option(VANTOR_CCACHE "Compile through ccache when it is installed" ON)
if(VANTOR_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT CMAKE_C_COMPILER_LAUNCHER)
  find_program(VANTOR_CCACHE_PROGRAM ccache)
  if(VANTOR_CCACHE_PROGRAM)
    if(DEFINED ENV{CCACHE_BASEDIR})
      set(vantor_launcher ${VANTOR_CCACHE_PROGRAM})
    else()
      set(vantor_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} ${VANTOR_CCACHE_PROGRAM})
    endif()
    set(CMAKE_C_COMPILER_LAUNCHER ${vantor_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${vantor_launcher})
    message(STATUS "Compiling through ${VANTOR_CCACHE_PROGRAM}")
  endif()
endif()
