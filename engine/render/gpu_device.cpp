/*
 * Owns an SDL window or offscreen surface together with its OpenGL ES context, and carries each
 * frame from drawing to display. Create brings up SDL video, then the window, then the context,
 * and a failure at a later stage undoes the earlier ones before the reason is logged and returned.
 * Drawing goes to framebuffer 0, where ReadPixels can copy it until Present swaps it away. Present
 * also keeps a queue of fences that limits how far the program runs ahead of the GPU. The
 * destructor takes things down in reverse, ending the lifetime token before the context so that
 * resources outliving the device can tell their GL names are dead.
 */
#include "engine/render/gpu_device.h"

#include <SDL.h>

#include <cstring>

#include "engine/core/log.h"
#include "engine/render/detail/gl.h"

namespace eng {
namespace {

const char* kTag = "render";

// Logs the message and returns it with a null device, so ok() is false for the caller.
GpuDeviceResult Fail(std::string message) {
  LogError(kTag, message);
  GpuDeviceResult r;
  r.error = std::move(message);
  return r;
}

// Starts SDL video with the driver the mode needs. The offscreen driver must be chosen before video
// starts, so a video subsystem already running on another driver is an error rather than a surprise.
bool StartVideo(GpuMode mode, std::string& error) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    const char* current = SDL_GetCurrentVideoDriver();
    bool isOffscreen = current && std::strcmp(current, "offscreen") == 0;
    if (mode == GpuMode::Offscreen && !isOffscreen) {
      error = std::string("offscreen rendering needs SDL video started on the offscreen driver, but it runs on '") +
              (current ? current : "?") + "'";
      return false;
    }
  }
  if (mode == GpuMode::Offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  // This runs even when video is already up: SDL counts the calls, and a device gives its count
  // back in the destructor, or in Create when a later stage fails.
  int status = SDL_InitSubSystem(SDL_INIT_VIDEO);
  // The hint is process-wide: clear it so a later window request uses the real display again.
  if (mode == GpuMode::Offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (status != 0) {
    if (mode == GpuMode::Window)
      error = std::string("no display: cannot open a window (") + SDL_GetError() + ")";
    else
      error = std::string("cannot start offscreen video (") + SDL_GetError() + ")";
    return false;
  }
  // SDL falls back to its offscreen driver when no display answers; a window there is invisible, so
  // window mode treats that as no display unless the user asked for that driver by name.
  const char* chosen = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  // SDL_VIDEODRIVER=dummy with the dummy driver running passes the test below, because the names
  // match; with the variable unset, the same driver counts as no display.
  bool headlessDriver = chosen && (std::strcmp(chosen, "offscreen") == 0 || std::strcmp(chosen, "dummy") == 0);
  if (mode == GpuMode::Window && headlessDriver && !(asked && std::strcmp(asked, chosen) == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "no display: cannot open a window (no display server answered)";
    return false;
  }
  return true;
}

}  // namespace

bool WindowDisplayAvailable(std::string& error) {
  const bool running = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  if (!StartVideo(GpuMode::Window, error)) return false;
  if (!running) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}

GpuDeviceResult GpuDevice::Create(const GpuDeviceDesc& desc) {
  std::string error;
  if (!StartVideo(desc.mode, error)) return Fail(error);

  // The attributes are process-wide and read when the window and context are created, so they are
  // reset first, to drop what an earlier context left behind, and set before SDL_CreateWindow.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

  int w = desc.width > 0 ? desc.width : 1280;
  int h = desc.height > 0 ? desc.height : 720;
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (desc.mode == GpuMode::Window) {
    flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
  }
  SDL_Window* window = SDL_CreateWindow(desc.title ? desc.title : "Controller Workshop", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window) {
    // Copied before the teardown, since later SDL calls may overwrite the error text. The same
    // holds for a failed context below.
    std::string reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (desc.mode == GpuMode::Window) return Fail("no display: cannot open a window (" + reason + ")");
    return Fail("cannot create the offscreen surface (" + reason + ")");
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    std::string reason = SDL_GetError();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return Fail("cannot create an OpenGL ES 3.0 context (" + reason + ")");
  }
  SDL_GL_MakeCurrent(window, context);

  // The constructor is private, so std::make_unique cannot reach it. From here on the device owns
  // the window and context once they are stored, and destroying it cleans up.
  std::unique_ptr<GpuDevice> device(new GpuDevice());
  device->mode_ = desc.mode;
  device->window_ = window;
  device->context_ = context;

  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // Compares the first 11 characters: "OpenGL ES 3.2 ..." passes, while "OpenGL ES 2.0" or a
  // desktop "4.6.0" does not.
  if (!version || std::strncmp(version, "OpenGL ES 3", 11) != 0) {
    // The string belongs to the GL context, so it is copied before reset() destroys that context.
    std::string got = version ? version : "none";
    device.reset();
    return Fail("the GL context is not OpenGL ES 3 (got '" + got + "')");
  }
  if (desc.mode == GpuMode::Window) {
    // Vsync counts as on only if the driver accepts the interval and then reports a nonzero one.
    device->vsync_ = desc.vsync && SDL_GL_SetSwapInterval(1) == 0 && SDL_GL_GetSwapInterval() != 0;
    if (!desc.vsync) SDL_GL_SetSwapInterval(0);
  }
  LogInfo(kTag, std::string(desc.mode == GpuMode::Window ? "window" : "offscreen") + " context: " + device->Describe() +
                    (desc.mode == GpuMode::Window ? (device->vsync_ ? ", vsync on" : ", vsync refused") : ""));

  GpuDeviceResult r;
  r.device = std::move(device);
  return r;
}

// Fences are GL objects of this context, so they are deleted while it still exists and is current.
GpuDevice::~GpuDevice() {
  if (context_) {
    MakeCurrent();
    for (void* fence : inFlight_) {
      if (fence) glDeleteSync(static_cast<GLsync>(fence));
    }
  }
  lifetime_.reset();  // resources still holding GL names must not delete them once the context is gone
  if (abandoned_) return;
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int GpuDevice::width() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int GpuDevice::height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

Image GpuDevice::ReadPixels() const {
  int w = width(), h = height();
  Image image(w, h);
  // A surface without pixels gives an empty image, and GL is not touched.
  if (image.Empty()) return image;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  return image;  // GL reads rows bottom-up, as Image stores them
}

void GpuDevice::Present() {
  glFlush();
  SDL_GL_SwapWindow(window_);
  ++frame_;
  // (The browser paces a web build's frames itself, and WebGL allows no waiting on a fence.)
#if !defined(__EMSCRIPTEN__)
  inFlight_.push_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
  // With a limit of 2, the third Present makes three fences and waits on the first, leaving two
  // queued. A null fence is dropped without waiting.
  while (inFlight_.size() > kMaxFramesInFlight) {
    GLsync oldest = static_cast<GLsync>(inFlight_.front());
    inFlight_.erase(inFlight_.begin());
    if (!oldest) continue;
    // A second at most: a frame that takes longer is not worth hanging the program for.
    glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
    glDeleteSync(oldest);
  }
#endif
}

int GpuDevice::refreshRate() const {
  SDL_DisplayMode mode;
  const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
  // A failed display lookup gives a negative index, and display 0 is asked instead.
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0) return 0;
  return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

bool GpuDevice::SetFullscreen(bool on) {
  if (mode_ != GpuMode::Window || !window_) return false;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    LogWarn(kTag, std::string("cannot switch fullscreen ") + (on ? "on" : "off") + ": " + SDL_GetError());
    return false;
  }
  return true;
}

bool GpuDevice::fullscreen() const {
  // Either kind of fullscreen counts, not just the desktop kind SetFullscreen uses.
  return window_ && (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void GpuDevice::MakeCurrent() const { SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)); }

void GpuDevice::Finish() const { glFinish(); }

// Needs a current context; a string GL does not give becomes "?".
std::string GpuDevice::Describe() const {
  auto str = [](GLenum e) {
    const char* s = reinterpret_cast<const char*>(glGetString(e));
    return std::string(s ? s : "?");
  };
  return str(GL_VERSION) + " / " + str(GL_RENDERER);
}

}  // namespace eng
