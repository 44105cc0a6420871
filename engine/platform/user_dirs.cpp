/*
 * Picks the data and configuration folders from sources tried in order, the first non-empty one
 * winning, and creates the result before returning it. A variable set to nothing counts as unset,
 * because Env gives an empty string for both.
 */
#include "engine/platform/user_dirs.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/log.h"

namespace eng {
namespace {

constexpr const char* kFolder = "controller-workshop";

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string StripSeparator(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

// $xdgVar/controller-workshop, or ~/<fallback>/controller-workshop when the variable is unset.
std::string XdgDir(const char* xdgVar, const char* homeFallback) {
  std::string base = Env(xdgVar);
  if (base.empty()) {
    std::string home = Env("HOME");
    // Without HOME the folder lands under the working directory, as "./controller-workshop".
    base = home.empty() ? std::string(".") : home + "/" + homeFallback;
  }
  return StripSeparator(base) + "/" + kFolder;
}

std::string Ensure(std::string dir) {
  dir = StripSeparator(std::move(dir));
  std::error_code ec;
  // The error_code overload reports filesystem errors instead of throwing. On failure the path is
  // still returned, so a result does not prove that the folder exists.
  std::filesystem::create_directories(dir, ec);
  if (ec) LogError("user_dirs", "cannot create folder " + dir + ": " + ec.message());
  return dir;
}

}  // namespace

std::string UserDataDir() {
  std::string dir = Env("WORKSHOP_DATA_DIR");
  if (dir.empty()) {
    if (char* pref = SDL_GetPrefPath("ControllerWorkshop", "ControllerWorkshop")) {
      // Copied before SDL_free releases SDL's buffer; Ensure later strips the trailing separator.
      dir = pref;
      SDL_free(pref);
    }
  }
  if (dir.empty()) dir = XdgDir("XDG_DATA_HOME", ".local/share");
  return Ensure(std::move(dir));
}

std::string UserConfigDir() {
  std::string dir = Env("WORKSHOP_CONFIG_DIR");
  if (dir.empty()) dir = XdgDir("XDG_CONFIG_HOME", ".config");
  return Ensure(std::move(dir));
}

}  // namespace eng
