# Programs the installer copies on their own (toolbar, value store, Equivalents, installer) must
# run without the build tree's shared libraries. The platform libraries that are shared for the
# catalogue and its hosted controls (a box raised inside a control must reach the service its
# host installed) are therefore built twice: shared, and static for such programs.
#
#   vantor_platform_library_forms(vantor_qtui)  after both vantor_qtui and vantor_qtui_static
#     exist: vantor::qtui picks the static form for targets marked below, the shared one else.
#   vantor_link_platform_statically(kaplo)       marks a program.

function(vantor_link_platform_statically target)
  set_property(TARGET ${target} PROPERTY VANTOR_STATIC_PLATFORM ON)
endfunction()

function(vantor_platform_library_forms name)
  string(REGEX REPLACE "^vantor_" "" short "${name}")
  add_library(${name}_select INTERFACE)
  target_link_libraries(${name}_select INTERFACE
    "$<IF:$<BOOL:$<TARGET_PROPERTY:VANTOR_STATIC_PLATFORM>>,${name}_static,${name}>")
  add_library(vantor::${short} ALIAS ${name}_select)
endfunction()
