#pragma once
// Turns SDL's window events into the scene's input: pointer and touches in drawable pixels with the
// origin at the bottom left, wheel notches, keys by name, typed text; reports quit requests, size changes
// and the window's own keys (fullscreen).
struct SDL_Window;

namespace eng {
class Input;
}

namespace app {

// Screen coordinates further out than this (pixels, either way) are a broken event, not a pointer past
// the window's edge. The bound keeps every accepted coordinate a finite float.
inline constexpr double kMaxScreenCoordinate = 1e6;

// True when (x, y) is a screen point the game can take: finite and within kMaxScreenCoordinate.
inline bool IsUsableScreenPoint(double x, double y) {
  return x >= -kMaxScreenCoordinate && x <= kMaxScreenCoordinate && y >= -kMaxScreenCoordinate &&
         y <= kMaxScreenCoordinate;  // false for NaN as well
}

struct PumpResult {
  bool quit = false;  // the window was closed (or the system asks the program to end)
  bool resized = false;
  bool toggleFullscreen = false;  // F11 or Alt+Enter: handled by the window, not fed to the game
  bool any = false;               // any event at all arrived (the screen may need drawing)
};

// Drains the SDL event queue into `input`. `window` gives the window-to-drawable scale (high-density
// screens report mouse positions in window units). Events whose position is not a usable screen point
// are dropped with a log line; a finger lifted at such a point is lifted where it last was.
PumpResult PumpEvents(SDL_Window* window, eng::Input& input);

}  // namespace app
