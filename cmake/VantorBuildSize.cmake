# The build's size on disk. Every test program links the static libraries it needs with their debug
# information, so the build tree holds many copies of it.
#
# The programs' and shared libraries' debug sections are compressed when they are linked: the
# debugger and the sanitizers' stack traces read them as before, at a fraction of the size. The
# objects stay as they are, so that the compiler cache keeps serving them.
include(CheckLinkerFlag)
check_linker_flag(CXX -gz VANTOR_LINKER_HAS_GZ)
if(VANTOR_LINKER_HAS_GZ)
  add_link_options(-gz)
endif()

# Static libraries are thin archives: they name their objects instead of holding a second copy of
# them. They serve the links inside this tree only; nothing installs them.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()
