#include "app/event_pump.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/input/input.h"

namespace app {
namespace {

struct Scale {
  float sx = 1, sy = 1;
  int drawW = 1, drawH = 1;
};

Scale ScaleOf(SDL_Window* w) {
  Scale s;
  if (!w) return s;
  int ww = 1, wh = 1;
  SDL_GetWindowSize(w, &ww, &wh);
  SDL_GL_GetDrawableSize(w, &s.drawW, &s.drawH);
  s.sx = ww > 0 ? float(s.drawW) / float(ww) : 1.0f;
  s.sy = wh > 0 ? float(s.drawH) / float(wh) : 1.0f;
  return s;
}

// Logs a dropped event: the first, then one line per thousand, so a broken device cannot flood the log.
void Dropped(const char* what, float x, float y) {
  static long count = 0;
  if (count++ % 1000 == 0)
    eng::LogWarn("input", std::string("dropped ") + what + " event at an unusable position (" + std::to_string(x) +
                              ", " + std::to_string(y) + "); " + std::to_string(count) + " so far");
}

// SDL names keys "Space", "N", "Return", "Escape", "Backspace", ... — the names the game reads.
const char* KeyName(SDL_Keycode key) { return SDL_GetKeyName(key); }

// The window's own shortcut: F11, or Alt with Enter, switches fullscreen.
bool IsFullscreenKey(const SDL_KeyboardEvent& k) {
  return k.keysym.sym == SDLK_F11 ||
         ((k.keysym.sym == SDLK_RETURN || k.keysym.sym == SDLK_KP_ENTER) && (k.keysym.mod & KMOD_ALT) != 0);
}

}  // namespace

PumpResult PumpEvents(SDL_Window* window, eng::Input& input) {
  PumpResult r;
  const Scale s = ScaleOf(window);
  auto flipY = [&](float y) { return float(s.drawH) - y; };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    r.any = true;
    switch (e.type) {
      case SDL_QUIT: r.quit = true; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) r.resized = true;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) r.quit = true;
        break;
      case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // touches arrive as finger events
        const float x = float(e.motion.x) * s.sx, y = flipY(float(e.motion.y) * s.sy);
        if (!IsUsableScreenPoint(x, y)) {
          Dropped("mouse motion", x, y);
          break;
        }
        input.FeedPointerMove(x, y);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        const int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        const float x = float(e.button.x) * s.sx, y = flipY(float(e.button.y) * s.sy);
        // A button still goes up or down where the pointer was; only the move is dropped.
        if (IsUsableScreenPoint(x, y))
          input.FeedPointerMove(x, y);
        else
          Dropped("mouse button position", x, y);
        input.FeedMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        const float notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -float(e.wheel.y) : float(e.wheel.y);
        if (notches != 0.0f) input.FeedWheel(notches);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        float x = e.tfinger.x * float(s.drawW);
        float y = flipY(e.tfinger.y * float(s.drawH));
        const int id = int(e.tfinger.fingerId);
        const auto action = e.type == SDL_FINGERDOWN ? eng::Input::TouchAction::Down
                            : e.type == SDL_FINGERUP ? eng::Input::TouchAction::Up
                                                     : eng::Input::TouchAction::Move;
        if (!IsUsableScreenPoint(x, y)) {
          Dropped("finger", x, y);
          // A lifted finger must still come up, or it would stay down for good: at its last position.
          const auto& touches = input.touches();
          auto it = std::find_if(touches.begin(), touches.end(), [&](const eng::Touch& t) { return t.id == id; });
          if (action != eng::Input::TouchAction::Up || it == touches.end()) break;
          x = it->position.x;
          y = it->position.y;
        }
        input.FeedTouch(id, action, x, y);
        break;
      }
      case SDL_KEYDOWN:
        if (IsFullscreenKey(e.key)) {
          if (!e.key.repeat) r.toggleFullscreen = true;
          break;
        }
        if (!e.key.repeat) input.FeedKey(KeyName(e.key.keysym.sym), true);
        break;
      case SDL_KEYUP:
        if (IsFullscreenKey(e.key)) break;
        input.FeedKey(KeyName(e.key.keysym.sym), false);
        break;
      case SDL_TEXTINPUT: input.FeedText(e.text.text); break;
      default: break;
    }
  }
  return r;
}

}  // namespace app
