# Checked builds, each asked for with an option:
#   TURNORA_SANITIZE  AddressSanitizer and UndefinedBehaviorSanitizer in every
#                     program; any finding ends the program with an error.
#                     Leaks inside two libraries are known and silenced
#                     (cmake/lsan-suppressions.txt).
#   TURNORA_FUZZ      the libFuzzer targets in fuzz/ (clang only); all code is
#                     built with the coverage the fuzzer steers by.
option(TURNORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TURNORA_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)

if(TURNORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -O1 -g)
  add_link_options(-fsanitize=address,undefined)

  set(lsan_suppressions ${CMAKE_CURRENT_LIST_DIR}/lsan-suppressions.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lsan_suppressions})
  file(READ ${lsan_suppressions} TURNORA_LSAN_SUPPRESSIONS)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/sanitizer_options.cpp.in
                 ${CMAKE_BINARY_DIR}/sanitizer_options.cpp @ONLY)
  add_library(turnora_sanitizer_options OBJECT ${CMAKE_BINARY_DIR}/sanitizer_options.cpp)
  # Every program made after this point gets them.
  link_libraries(turnora_sanitizer_options)

  # For the tests whose programs use libsecret: it allocates through GLib,
  # which is built without frame pointers, so only the slow unwinder follows a
  # leak's stack back into libsecret, where its suppression matches. It makes
  # every allocation slower, so other tests keep the fast one.
  set(TURNORA_LEAK_STACKS_ENVIRONMENT "ASAN_OPTIONS=fast_unwind_on_malloc=0")
else()
  set(TURNORA_LEAK_STACKS_ENVIRONMENT "")
endif()

if(TURNORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TURNORA_FUZZ needs clang (CXX=clang++); this is ${CMAKE_CXX_COMPILER_ID}")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
