# Warning flags applied to every target of the project.
function(workshop_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                         -Wno-missing-field-initializers)
  # GCC 12 (Debian 12's compiler) reports a false -Wrestrict on `"text" + std::string(...)` once its
  # optimiser inlines the string's insert: a memcpy of "9223372036854775810 or more bytes" that may
  # overlap (GCC bug 105329). The pattern is everywhere in our messages, so the warning is off for that
  # compiler only, here and nowhere else; other compilers keep it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(WORKSHOP_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
