/*
 * Finds the folder holding the program's data by testing candidates in a fixed order with Lacks,
 * which names the first missing piece. A folder given by command line or environment ends the
 * search either way, while the two built-in candidates are tried in turn and their failures
 * gathered into one error text. Env, ProgramDir and SourceDir let values in AssetRootSources
 * replace what the process itself would report.
 */
#include "engine/platform/asset_root.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace eng {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> Env(const AssetRootSources& sources, const char* name) {
  if (sources.getEnv) return sources.getEnv(name);
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

// Works on the text alone, without touching the disk: "/opt/app/bin/../share/x/" becomes
// "/opt/app/share/x". The size test keeps the root "/" from being trimmed to nothing.
std::string Clean(const fs::path& p) {
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::optional<std::string> ProgramDir(const AssetRootSources& sources) {
  if (sources.programDir) return sources.programDir;
  char* base = SDL_GetBasePath();
  if (!base) return std::nullopt;
  // SDL hands over ownership of the string, so it is copied before being freed.
  std::string dir = base;
  SDL_free(base);
  return dir;
}

std::optional<std::string> SourceDir(const AssetRootSources& sources) {
  // An override set to an empty string wins here too, and FindAssetRoot then skips this candidate.
  if (sources.sourceDir) return sources.sourceDir;
#ifdef WORKSHOP_SOURCE_DIR
  return std::string(WORKSHOP_SOURCE_DIR);
#else
  return std::nullopt;
#endif
}

// What dir lacks to be an asset root, or empty when it has everything.
std::string Lacks(const std::string& dir) {
  // With an error code, is_directory answers false for a path it cannot examine instead of
  // throwing.
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return "no such folder";
  if (!fs::is_directory(fs::path(dir) / "assets" / "shaders", ec)) return "no assets/shaders in it";
  if (!fs::is_directory(fs::path(dir) / "scene" / "data", ec)) return "no scene/data in it";
  return {};
}

}  // namespace

bool IsAssetRoot(const std::string& dir) { return Lacks(dir).empty(); }

AssetRootResult FindAssetRoot(const AssetRootSources& sources) {
  AssetRootResult result;
  // A folder the user named must be right: falling through to another copy would hide the mistake.
  auto named = [&](const std::string& dir, const char* how) {
    if (const std::string lack = Lacks(dir); !lack.empty()) {
      result.error = std::string(how) + " names '" + dir + "', which is not an asset folder (" + lack +
                     "); it must hold assets/ and scene/data/";
    } else {
      result.path = Clean(dir);
      result.how = how;
    }
    return result;
  };
  if (!sources.commandLine.empty()) return named(sources.commandLine, "--assets");
  // A variable that is set but empty counts as unset.
  if (auto env = Env(sources, "WORKSHOP_ASSETS"); env && !env->empty()) return named(*env, "WORKSHOP_ASSETS");

  std::string tried;
  auto found = [&](const std::string& dir, const char* how) {
    const std::string lack = Lacks(dir);
    if (lack.empty()) {
      result.path = Clean(dir);
      result.how = how;
      return true;
    }
    tried += (tried.empty() ? "" : "; ") + std::string(how) + " '" + Clean(dir) + "': " + lack;
    return false;
  };
  if (auto program = ProgramDir(sources); program && !program->empty()) {
    if (found((fs::path(*program) / kInstalledAssetFolder).string(), "the installed data folder")) return result;
  }
  if (auto source = SourceDir(sources); source && !source->empty()) {
    if (found(*source, "the source tree")) return result;
  }
  result.error = "no asset folder found (tried " + (tried.empty() ? std::string("nothing") : tried) +
                 "); pass --assets DIR or set WORKSHOP_ASSETS to a folder holding assets/ and scene/data/";
  return result;
}

}  // namespace eng
