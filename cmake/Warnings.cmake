# Warning flags applied to every target of the project.
function(workshop_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                         -Wno-missing-field-initializers)
  if(WORKSHOP_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
