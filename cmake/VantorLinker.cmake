# The linker: LLVM's lld when the compiler can use it (scripts/install-deps installs it). The test
# programs link large static libraries with their debug information, and lld links them three
# to four times faster than the system's default linker.
option(VANTOR_LLD "Link with lld when it is installed" ON)
if(VANTOR_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld VANTOR_HAS_LLD)
  if(VANTOR_HAS_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Programs and libraries name only the shared libraries they use (--as-needed), and the linker
# optimises the symbol hash tables the loader searches at start-up (-O1).
add_link_options(LINKER:-O1,--as-needed)
