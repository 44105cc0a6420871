#include "app/x11_errors.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <string>

#include "engine/core/log.h"

#if defined(WORKSHOP_X11)
#include <X11/Xlib.h>
#endif

namespace app {

#if defined(WORKSHOP_X11)
namespace {

std::atomic<bool> lost{false};
int (*previous)(Display*, XErrorEvent*) = nullptr;

// Errors about a window or drawable that no longer exists mean our window was destroyed from outside:
// noted, not fatal. Anything else goes to the handler that was there before (SDL's or Xlib's).
int OnXError(Display* display, XErrorEvent* e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable) {
    if (!lost.exchange(true)) eng::LogInfo("app", "the window was destroyed from outside; closing");
    return 0;
  }
  return previous ? previous(display, e) : 0;
}

}  // namespace

void WatchX11Window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  int (*current)(Display*, XErrorEvent*) = XSetErrorHandler(OnXError);
  if (current != OnXError) previous = current;
}

bool X11WindowLost() { return lost.load(); }

#else

void WatchX11Window(SDL_Window*) {}
bool X11WindowLost() { return false; }

#endif

}  // namespace app
