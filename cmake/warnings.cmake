# turnora_warnings(TARGET): the project's warning set; errors with TURNORA_WERROR.
function(turnora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion)
  if(TURNORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
