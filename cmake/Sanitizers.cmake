# One switch for the sanitizer builds; flags go on every target so that
# libraries and executables agree.
if(DRAVEL_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(DRAVEL_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT DRAVEL_SANITIZE STREQUAL "none")
  message(FATAL_ERROR "DRAVEL_SANITIZE must be none, address or thread")
endif()
