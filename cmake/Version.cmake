# Writes the program version header: the release number, the source revision and, for a tree with
# uncommitted changes, a short digest of those changes, so that every different build names itself
# differently (recordings are tied to the build that made them). Run at every build; the header is
# rewritten only when the text changes, so nothing recompiles needlessly.
#   cmake -DSOURCE_DIR=... -DOUT=... -DRELEASE=... -P Version.cmake
set(version "${RELEASE}")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --short=12 HEAD WORKING_DIRECTORY "${SOURCE_DIR}"
                  OUTPUT_VARIABLE rev OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
  if(rc EQUAL 0 AND rev)
    string(APPEND version "+${rev}")
    execute_process(COMMAND "${GIT_EXECUTABLE}" diff HEAD -- . WORKING_DIRECTORY "${SOURCE_DIR}"
                    OUTPUT_VARIABLE changes ERROR_QUIET)
    if(changes)
      string(SHA1 digest "${changes}")
      string(SUBSTRING "${digest}" 0 8 digest)
      string(APPEND version ".changed-${digest}")
    endif()
  endif()
endif()
set(text "#pragma once\n#define WORKSHOP_VERSION \"${version}\"\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
