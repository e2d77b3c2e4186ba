# The sanitizer build (VANTOR_SANITIZE): AddressSanitizer and UndefinedBehaviorSanitizer on every
# target, and the runtime defaults of sanitizer_defaults.cpp linked into each one made after this.
if(VANTOR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_library(vantor_sanitizer_defaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp)
  set_target_properties(vantor_sanitizer_defaults PROPERTIES POSITION_INDEPENDENT_CODE ON UNITY_BUILD OFF)
  link_libraries(vantor_sanitizer_defaults)
endif()
