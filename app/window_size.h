#pragma once
// The window opens at the size the player left it at (stored settings "WindowWidth" and
// "WindowHeight"), unless the command line asks for a size.
#include <glm/vec2.hpp>

struct SDL_Window;

namespace eng {
class Settings;
}

namespace app {

// The stored window size, or `fallback` when none is stored or the stored one is out of range.
glm::ivec2 RememberedWindowSize(const eng::Settings& settings, glm::ivec2 fallback);
// Stores the window's size; a fullscreen or maximised window leaves the stored size as it was, so the
// next start opens at the last ordinary size.
void RememberWindowSize(eng::Settings& settings, SDL_Window* window);

}  // namespace app
