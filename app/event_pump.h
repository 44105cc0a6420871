#pragma once
// Turns SDL's window events into the scene's input: pointer and touches in drawable pixels with the
// origin at the bottom left, wheel notches, keys by name, typed text; reports quit requests and size changes.
struct SDL_Window;

namespace eng {
class Input;
}

namespace app {

struct PumpResult {
  bool quit = false;
  bool resized = false;
};

// Drains the SDL event queue into `input`. `window` gives the window-to-drawable scale (high-density
// screens report mouse positions in window units).
PumpResult PumpEvents(SDL_Window* window, eng::Input& input);

}  // namespace app
