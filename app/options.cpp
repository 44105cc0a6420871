#include "app/options.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace app {

const char* UsageText() {
  return "usage: workshop [--window | --offscreen | --headless] [--drive] [--autoplay N] [--shots DIR] [--dev]\n"
         "                [--data-dir DIR] [--frame-time SECONDS] [--size WIDTHxHEIGHT]\n"
         "  (no options)      open the game in a window\n"
         "  --drive           automation driver: JSON commands on stdin, answers on stdout (headless unless\n"
         "                    --window or --offscreen is given)\n"
         "  --autoplay N      a built-in player serves N customers and prints a JSON summary\n"
         "  --shots DIR       with --autoplay: save a screenshot of every stage and finished controller\n"
         "  --offscreen       render without a display (software GL); needed for screenshots in CI\n"
         "  --headless        no renderer at all (fastest)\n"
         "  --data-dir DIR    where the stored settings live (default: the user's data folder)\n"
         "  --record FILE     write every input of the session to FILE as it goes (with --autoplay too)\n"
         "  --replay FILE     play a recording back frame for frame (headless unless --offscreen; --shots\n"
         "                    saves each stage); stops with a message where the game goes another way\n"
         "  --gif FILE        with --replay: a looping animation of each decoration being made\n"
         "  --dev             developer shortcuts: Space pays and plays the couch scene, N next customer,\n"
         "                    K / J dip at once, N skips a spray layer (on under --drive too)\n";
}

std::optional<std::string> ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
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
      if (!end || *end || n < 0 || n > 100000) return "--autoplay needs a number of customers, got '" + *v + "'";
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
    } else if (a == "--data-dir") {
      auto v = value("DIR");
      if (!v) return "--data-dir needs a folder";
      o.dataDir = *v;
    } else if (a == "--frame-time") {
      auto v = value("SECONDS");
      if (!v) return "--frame-time needs seconds";
      char* end = nullptr;
      const double t = std::strtod(v->c_str(), &end);
      if (!end || *end || !(t > 0 && t <= 1)) return "--frame-time needs seconds in (0, 1], got '" + *v + "'";
      o.frameTime = t;
    } else if (a == "--size") {
      auto v = value("WxH");
      if (!v) return "--size needs WIDTHxHEIGHT";
      int w = 0, h = 0;
      if (std::sscanf(v->c_str(), "%dx%d", &w, &h) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192) {
        return "--size needs WIDTHxHEIGHT, got '" + *v + "'";
      }
      o.width = w;
      o.height = h;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else {
      return "unknown option '" + a + "'";
    }
  }
  // Driven runs are headless unless a display mode was asked for.
  if (o.drive && !o.displayChosen) o.display = DisplayMode::Headless;
  return std::nullopt;
}

}  // namespace app
