#pragma once
// Command line of the workshop program.
#include <optional>
#include <string>

namespace app {

enum class DisplayMode { Window, Offscreen, Headless };

struct Options {
  bool drive = false;           // automation driver on standard input/output
  bool dev = false;             // developer shortcuts (debug keys) on
  std::optional<int> autoplay;  // serve N customers with the built-in player
  std::string shotsDir;         // --shots DIR
  DisplayMode display = DisplayMode::Window;
  bool displayChosen = false;     // --window / --offscreen / --headless given
  std::string dataDir;            // --data-dir: stored settings folder (default: the user's data folder)
  std::string assetsDir;          // --assets: folder holding assets/ and scene/data/ (default: searched)
  double frameTime = 1.0 / 60.0;  // fixed frame time of driven and headless runs
  int width = 1280, height = 720;
  bool sizeChosen = false;  // --size given (else a window opens at its remembered size)
  std::string recordFile;   // --record FILE: write every input of the session as it goes
  std::string replayFile;   // --replay FILE: play a recording back
  std::string gifFile;      // --gif FILE: with --replay, an animation of the decorating
  bool help = false;
  bool where = false;        // --where: print the folders the program uses and exit
  bool checkWindow = false;  // --check-window: exit 0 when a window can be opened here, else 4
};

// Parses argv; returns an error text for an unknown or malformed option.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& out);
// The --help text: every option, the controls, the debug keys and the environment variables.
const char* UsageText();

}  // namespace app
