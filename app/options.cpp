/*
 * Turns the command line into an Options record and holds the help text that describes it. The
 * parser only checks each argument and notes what was asked for; apart from the display of driven
 * runs, it settles no conflicts between options, which is left to RunGame and the order of its
 * tests. Errors travel back as text, so the caller decides where to print them and which exit code
 * to use. The help and the parser share no table, so an option, a limit or a default changed in
 * one has to be changed by hand in the other.
 */
#include "app/options.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace app {

// Returns a string literal, so the pointer stays valid for the whole run and must not be freed.
// main prints it to standard error after a bad command line and to standard output for --help.
const char* UsageText() {
  return "usage: workshop [--window | --offscreen | --headless] [--drive | --autoplay N [--shots DIR]] [--dev]\n"
         "                [--record FILE | --replay FILE [--gif FILE]]\n"
         "                [--assets DIR] [--data-dir DIR] [--frame-time SECONDS] [--size WIDTHxHEIGHT]\n"
         "       workshop --where | --check-window | --help\n"
         "\n"
         "Modes (with no options the game opens in a window):\n"
         "  --window          play in a window (needs a display); with --drive or --autoplay, watch them\n"
         "  --offscreen       render without a display (software GL): for --drive screenshots and --shots\n"
         "  --headless        no renderer at all (fastest); the default of --drive and --autoplay\n"
         "  --drive           automation driver: one JSON command per line on standard input, one JSON\n"
         "                    answer per line on standard output (see docs/automation.md)\n"
         "  --autoplay N      a built-in player serves N customers, then prints a JSON summary\n"
         "  --shots DIR       with --autoplay: save a screenshot of every stage and finished controller\n"
         "                    into DIR (renders offscreen unless --window is given)\n"
         "  --record FILE     write every input of the session to FILE as it goes (with --autoplay too)\n"
         "  --replay FILE     play a recording back frame for frame (headless unless --offscreen; --shots\n"
         "                    saves each stage); stops with a message where the game goes another way\n"
         "  --gif FILE        with --replay: a looping animation of each decoration being made\n"
         "\n"
         "Settings:\n"
         "  --assets DIR      folder holding assets/ and scene/data/; default: $WORKSHOP_ASSETS, else the\n"
         "                    installed data folder beside the program (../share/controller-workshop),\n"
         "                    else the source tree the program was built from\n"
         "  --data-dir DIR    folder of the stored settings (settings.db) and caches; default:\n"
         "                    $WORKSHOP_DATA_DIR, else the user's data folder (see --where)\n"
         "  --frame-time S    game seconds per frame of --drive and --autoplay runs, in (0, 1];\n"
         "                    default 0.0166667 (1/60 s)\n"
         "  --size WxH        window or offscreen frame size in pixels, 64 to 8192 each; default 1280x720\n"
         "  --dev             developer shortcuts: the debug keys below work (always on under --drive)\n"
         "  --where           print the folders and files this run would use, then exit\n"
         "  --check-window    exit 0 when a window can be opened here, 4 when not; opens none\n"
         "  --help, -h        print this text\n"
         "\n"
         "Controls:\n"
         "  mouse or one finger: press buttons, drag the scraper, the stirring stick and the spray can,\n"
         "  move a sticker; two fingers: pinch to size and twist to turn a sticker\n"
         "Debug keys (with --dev or under --drive): Space (customer queue: play the couch scene; button\n"
         "  stage: pay out coins), N (customer queue: next customer; spray stage: skip a layer), K and J\n"
         "  (colour dip: dip the stick at once, dip the controller at once)\n"
         "\n"
         "Environment:\n"
         "  WORKSHOP_ASSETS       asset folder (as --assets)\n"
         "  WORKSHOP_DATA_DIR     stored settings folder (as --data-dir)\n"
         "  WORKSHOP_CONFIG_DIR   folder of the deployment settings file deploy.json; default\n"
         "                        $XDG_CONFIG_HOME/controller-workshop (~/.config/controller-workshop)\n"
         "  WORKSHOP_TELEMETRY_URL, WORKSHOP_TELEMETRY_KEY, WORKSHOP_CLIENT_TAG, WORKSHOP_REMOTE_CONFIG_URL,\n"
         "  WORKSHOP_STORE_BUILD (Amazon, Googleplay or iOS), WORKSHOP_TERMS_URL, WORKSHOP_APPLICATION_ID\n"
         "                        deployment settings; each overrides the same key of deploy.json\n"
         "                        (telemetry_url, telemetry_key, ...); unset ones leave their feature quiet\n"
         "  WORKSHOP_LOG          log level on standard error: debug, info (default), warn or error\n"
         "  SDL_VIDEODRIVER       SDL's video driver (e.g. x11, wayland); DISPLAY picks the X display\n"
         "\n"
         "Exit codes: 0 done; 1 failed (autoplay: a stage got stuck; replay: the game went another way);\n"
         "  2 bad command line or setup (no asset folder, no offscreen context); 3 autoplay: settings the\n"
         "  run changed could not be written; 4 no window could be opened (no display).\n";
}

// Walks the arguments once, left to right, starting after the program name; when an option is
// repeated, the later value wins. An empty result means success, otherwise the string is the
// message to show. The first bad argument ends the walk, and `o` keeps whatever was set before it,
// so a caller should not use `o` after an error.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Captures `i` by reference: taking a value also moves the loop past it, so it is not read as
    // an option itself. The next argument is taken whatever it looks like: `--shots --dev` names a
    // folder called --dev and leaves dev unset.
    auto value = [&](const char* what) -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      (void)what;
      return std::string(argv[++i]);
    };
    if (a == "--drive") {
      o.drive = true;
    } else if (a == "--dev") {
      o.dev = true;
    } else if (a == "--window") {
      // displayChosen records that a mode was asked for, which the mode's value alone cannot tell.
      // Among several display options the last one wins.
      o.display = DisplayMode::Window;
      o.displayChosen = true;
    } else if (a == "--offscreen") {
      o.display = DisplayMode::Offscreen;
      o.displayChosen = true;
    } else if (a == "--headless") {
      o.display = DisplayMode::Headless;
      o.displayChosen = true;
    } else if (a == "--autoplay") {
      auto v = value("N");
      if (!v) return "--autoplay needs a number of customers";
      char* end = nullptr;
      const long n = std::strtol(v->c_str(), &end, 10);
      // `*end` rejects trailing text such as "3x". strtol clamps a number too big for long, so it
      // still fails the upper limit, and that limit keeps the cast to int below lossless.
      if (!end || *end || n < 0 || n > 100000) return "--autoplay needs a number of customers, got '" + *v + "'";
      // Being set is what selects the built-in player, so `--autoplay 0` is still an autoplay run.
      o.autoplay = int(n);
    } else if (a == "--shots") {
      auto v = value("DIR");
      if (!v) return "--shots needs a folder";
      o.shotsDir = *v;
    } else if (a == "--record") {
      auto v = value("FILE");
      if (!v) return "--record needs a file";
      o.recordFile = *v;
    } else if (a == "--replay") {
      auto v = value("FILE");
      if (!v) return "--replay needs a file";
      o.replayFile = *v;
    } else if (a == "--gif") {
      auto v = value("FILE");
      if (!v) return "--gif needs a file";
      o.gifFile = *v;
    } else if (a == "--assets") {
      auto v = value("DIR");
      if (!v || v->empty()) return "--assets needs a folder";
      o.assetsDir = *v;
    } else if (a == "--where") {
      o.where = true;
    } else if (a == "--check-window") {
      o.checkWindow = true;
    } else if (a == "--data-dir") {
      auto v = value("DIR");
      if (!v) return "--data-dir needs a folder";
      // Unlike --assets, an empty value is accepted: GameApp then falls back to the user's data
      // folder, as if the option were not given.
      o.dataDir = *v;
    } else if (a == "--frame-time") {
      auto v = value("SECONDS");
      if (!v) return "--frame-time needs seconds";
      char* end = nullptr;
      const double t = std::strtod(v->c_str(), &end);
      // Written as a negated range so that "nan", which strtod accepts, fails too; an empty value
      // parses as 0 and fails as well. The step must be positive because the pacer and the scene
      // advance by it.
      if (!end || *end || !(t > 0 && t <= 1)) return "--frame-time needs seconds in (0, 1], got '" + *v + "'";
      o.frameTime = t;
    } else if (a == "--size") {
      auto v = value("WxH");
      if (!v) return "--size needs WIDTHxHEIGHT";
      int w = 0, h = 0;
      // Both numbers must convert: "1280x720" gives two, "1280" only one and is refused. The
      // locals are copied to `o` only once both pass, so a bad size never leaves half a change.
      if (std::sscanf(v->c_str(), "%dx%d", &w, &h) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192) {
        return "--size needs WIDTHxHEIGHT, got '" + *v + "'";
      }
      o.width = w;
      o.height = h;
      // Makes a window run use this size instead of the remembered one.
      o.sizeChosen = true;
    } else if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad option later in the line still wins over the help.
      o.help = true;
    } else {
      return "unknown option '" + a + "'";
    }
  }
  // Driven runs are headless unless a display mode was asked for.
  if (o.drive && !o.displayChosen) o.display = DisplayMode::Headless;
  // The display default above waits for the end of the loop so that order does not matter:
  // `--drive --window` and `--window --drive` both open a window.
  return std::nullopt;
}

}  // namespace app
