# The program's command line as a user meets it: --help, --where, and the exit codes scripts rely on
# (4: no window could be opened; scripts/run.sh asks --check-window before it opens one).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# run(<expected exit code> <text stdout or stderr must hold>... COMMAND <command>...)
function(run rc)
  cmake_parse_arguments(R "" "" "EXPECT;COMMAND" ${ARGN})
  execute_process(COMMAND ${R_COMMAND} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE got TIMEOUT 120)
  string(REPLACE ";" " " shown "${R_COMMAND}")
  if(NOT got STREQUAL rc)
    message(FATAL_ERROR "${shown}\nexited with ${got}, expected ${rc}\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  foreach(text IN LISTS R_EXPECT)
    string(FIND "${out}${err}" "${text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${shown}\nprinted no '${text}'\nstdout:\n${out}\nstderr:\n${err}")
    endif()
  endforeach()
endfunction()

set(no_display ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER)

run(0 EXPECT "--assets DIR" "--where" "--frame-time" "--size" "--dev" "WORKSHOP_ASSETS" "WORKSHOP_DATA_DIR"
             "WORKSHOP_LOG" "--check-window" "Debug keys" "Exit codes"
      COMMAND ${WORKSHOP} --help)
run(0 EXPECT "${ASSETS}  (from --assets)" "${WORK}/data/settings.db" "deploy.json"
      COMMAND ${WORKSHOP} --where --assets ${ASSETS} --data-dir ${WORK}/data)
run(2 EXPECT "unknown option '--no-such-option'" "usage: workshop"
      COMMAND ${WORKSHOP} --no-such-option)
run(2 EXPECT "--assets names '${WORK}/nowhere'"
      COMMAND ${WORKSHOP} --autoplay 1 --assets ${WORK}/nowhere --data-dir ${WORK}/data)
run(2 EXPECT "add --drive"
      COMMAND ${WORKSHOP} --offscreen --assets ${ASSETS} --data-dir ${WORK}/data)
# No display at all, and a display variable naming a display that is not there.
run(4 EXPECT "no display" "--autoplay 3"
      COMMAND ${no_display} ${WORKSHOP} --window --assets ${ASSETS} --data-dir ${WORK}/data)
# (SDL's probe of that display leaves an allocation in the system's D-Bus library: not ours to report.)
run(4 EXPECT "no display"
      COMMAND ${no_display} DISPLAY=:987 ASAN_OPTIONS=detect_leaks=0 ${WORKSHOP} --window --assets ${ASSETS}
              --data-dir ${WORK}/data)
# --check-window answers the same question without opening anything.
run(4 EXPECT "no display" COMMAND ${no_display} ${WORKSHOP} --check-window)
