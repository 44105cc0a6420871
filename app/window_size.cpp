/*
 * Carries the window size between runs through two integer settings, with reading and writing
 * holding both sides to the same 320 to 8192 range, so a size stored here is accepted at the next
 * start.
 */
#include "app/window_size.h"

#include <SDL.h>

#include "engine/platform/settings.h"

namespace app {
namespace {
constexpr const char* kWidthKey = "WindowWidth";
constexpr const char* kHeightKey = "WindowHeight";
constexpr int kMin = 320, kMax = 8192;
}  // namespace

glm::ivec2 RememberedWindowSize(const eng::Settings& settings, glm::ivec2 fallback) {
  // An absent key reads as 0, below kMin, so one missing side is enough to return the fallback.
  const int w = settings.GetInt(kWidthKey, 0), h = settings.GetInt(kHeightKey, 0);
  if (w < kMin || h < kMin || w > kMax || h > kMax) return fallback;
  return {w, h};
}

void RememberWindowSize(eng::Settings& settings, SDL_Window* window) {
  if (!window) return;
  const Uint32 flags = SDL_GetWindowFlags(window);
  if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) {
    return;
  }
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  if (w < kMin || h < kMin || w > kMax || h > kMax) return;
  settings.SetInt(kWidthKey, w);
  settings.SetInt(kHeightKey, h);
}

}  // namespace app
