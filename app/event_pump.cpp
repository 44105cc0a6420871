#include "app/event_pump.h"

#include <SDL.h>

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

// SDL names keys "Space", "N", "Return", "Escape", "Backspace", ... — the names the game reads.
const char* KeyName(SDL_Keycode key) { return SDL_GetKeyName(key); }

}  // namespace

PumpResult PumpEvents(SDL_Window* window, eng::Input& input) {
  PumpResult r;
  const Scale s = ScaleOf(window);
  auto flipY = [&](float y) { return float(s.drawH) - y; };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: r.quit = true; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) r.resized = true;
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // touches arrive as finger events
        input.FeedPointerMove(float(e.motion.x) * s.sx, flipY(float(e.motion.y) * s.sy));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        const int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        input.FeedPointerMove(float(e.button.x) * s.sx, flipY(float(e.button.y) * s.sy));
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
        const float x = e.tfinger.x * float(s.drawW);
        const float y = flipY(e.tfinger.y * float(s.drawH));
        const auto action = e.type == SDL_FINGERDOWN ? eng::Input::TouchAction::Down
                            : e.type == SDL_FINGERUP ? eng::Input::TouchAction::Up
                                                     : eng::Input::TouchAction::Move;
        input.FeedTouch(int(e.tfinger.fingerId), action, x, y);
        break;
      }
      case SDL_KEYDOWN:
        if (!e.key.repeat) input.FeedKey(KeyName(e.key.keysym.sym), true);
        break;
      case SDL_KEYUP: input.FeedKey(KeyName(e.key.keysym.sym), false); break;
      case SDL_TEXTINPUT: input.FeedText(e.text.text); break;
      default: break;
    }
  }
  return r;
}

}  // namespace app
