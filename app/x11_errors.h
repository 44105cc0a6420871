#pragma once
// On an X11 desktop, a window destroyed by another program (a window manager's kill, a script) makes
// every later request on it fail; Xlib's default handler then prints the error and ends the process on
// the spot, before the game can save. This installs a handler that notes the loss of our window, logs
// it once and lets the game close normally. Elsewhere (other platforms, no X11 at build time) it does
// nothing.
struct SDL_Window;

namespace app {

// Installs the handler for `window`'s display; a second call replaces the window watched.
void WatchX11Window(SDL_Window* window);
// True once a request on the watched window failed because the window is gone.
bool X11WindowLost();

}  // namespace app
