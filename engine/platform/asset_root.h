#pragma once
// Where the program's shipped files are: the folder that holds assets/ (shaders, fonts, sounds, the
// content catalogue) and scene/data/ (the scene's tuned values). It is looked for in one order, and the
// first that applies wins:
//   1. `--assets DIR` on the command line;
//   2. the environment variable WORKSHOP_ASSETS;
//   3. the installed data folder beside the program: <program folder>/../share/controller-workshop
//      (what `cmake --install` lays out);
//   4. the source tree the program was built from (development builds run from their build folder).
// A folder named by 1 or 2 must hold the files: a wrong one is an error, never a silent fall-through to
// another copy. 3 and 4 are used when they hold the files.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace eng {

// The installed data folder, relative to the folder of the program.
inline constexpr const char* kInstalledAssetFolder = "../share/controller-workshop";

// Where the search looks. Zero values mean the process's own.
struct AssetRootSources {
  std::string commandLine;                                             // the --assets value; empty when not given
  std::function<std::optional<std::string>(const char* name)> getEnv;  // empty: std::getenv
  std::optional<std::string> programDir;  // folder of the running program; unset: asked of the system
  std::optional<std::string> sourceDir;   // the source tree; unset: the one this library was built from
};

struct AssetRootResult {
  std::string path;  // the folder found, without a trailing separator; empty on failure
  std::string
      how;  // which rule found it: "--assets", "WORKSHOP_ASSETS", "the installed data folder", "the source tree"
  std::string error;  // why nothing was found: the folders tried and what they lacked
  bool ok() const { return !path.empty(); }
};

// True when dir holds the shipped files (assets/shaders and scene/data).
bool IsAssetRoot(const std::string& dir);
// Looks for the asset root in the order above.
AssetRootResult FindAssetRoot(const AssetRootSources& sources = {});

}  // namespace eng
