#pragma once
// The GPU side of the renderer: an SDL window (or an offscreen surface) with an OpenGL ES 3.0
// context. Everything that touches GL needs a live device; textures, meshes and shaders create their
// GL objects lazily against it and release them only while it is alive.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/image.h"

struct SDL_Window;

namespace eng {

enum class GpuMode {
  Window,     // a real window on the desktop or phone display
  Offscreen,  // SDL's offscreen video driver: a GL context with no display (screenshots, render tests)
};

struct GpuDeviceDesc {
  GpuMode mode = GpuMode::Window;
  int width = 0;                // 0 = 1280
  int height = 0;               // 0 = 720
  const char* title = nullptr;  // null = "Controller Workshop"
  bool vsync = true;            // windowed only
  bool resizable = true;        // windowed only
};

// Token that GPU resources hold weakly: when it is gone, their GL names died with the context.
struct GpuLifetime {};

// Result of GpuDevice::Create: device valid when ok; otherwise error explains, in a sentence a player
// can act on, why no context could be made.
struct GpuDeviceResult;

class GpuDevice {
 public:
  // Opens the window or offscreen surface and makes its context current. Never crashes: no display,
  // no GL ES 3.0 or a failed context gives a null device and the reason (also logged).
  static GpuDeviceResult Create(const GpuDeviceDesc& desc);
  ~GpuDevice();
  GpuDevice(const GpuDevice&) = delete;
  GpuDevice& operator=(const GpuDevice&) = delete;

  GpuMode mode() const { return mode_; }
  // Drawable size in pixels (differs from the window size on high-density screens).
  int width() const;
  int height() const;
  SDL_Window* window() const { return window_; }
  const std::weak_ptr<GpuLifetime> lifetime() const { return lifetime_; }

  // Reads the current back buffer (what the frame drew, before Present) into an RGBA8 image, rows
  // bottom-up. Call after drawing and before Present.
  Image ReadPixels() const;
  // Shows the frame: sends what is queued to the GPU, swaps buffers, then waits while more than
  // kMaxFramesInFlight frames are still being drawn. Without that wait a renderer that queues work
  // (the software rasteriser does) lets the program race ahead, and every frame queued holds its
  // binned triangles in memory.
  void Present();
  // True when the driver accepted waiting for the display's refresh at each Present (windowed only).
  // Some drivers accept it and still return at once; the caller may time Present to be sure.
  bool vsync() const { return vsync_; }
  // The display's refresh rate in hertz, or 0 when the system does not say.
  int refreshRate() const;
  // The window was destroyed by another program: at destruction the context, the window and the video
  // system are left to the end of the process, since tearing them down would talk to a window that no
  // longer exists (and on X11 wait for it forever).
  void AbandonWindow() { abandoned_ = true; }
  // Switches the window between desktop fullscreen and a window; false (logged) when it cannot.
  bool SetFullscreen(bool on);
  bool fullscreen() const;
  static constexpr size_t kMaxFramesInFlight = 2;
  // Frames shown so far (Present calls): the clock textures use to tell when painting has paused.
  uint64_t frame() const { return frame_; }
  // Makes this device's context current (the renderer does so before drawing, so several devices
  // can live in one process).
  void MakeCurrent() const;
  // Waits until the GPU has finished every command issued so far (benchmarks, timing).
  void Finish() const;
  // Vendor, renderer and version strings of the context, for the log.
  std::string Describe() const;

 private:
  GpuDevice() = default;
  GpuMode mode_ = GpuMode::Window;
  bool vsync_ = false;
  bool abandoned_ = false;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  uint64_t frame_ = 0;
  std::vector<void*> inFlight_;  // GLsync fences of the frames presented and maybe not yet drawn, oldest first
  std::shared_ptr<GpuLifetime> lifetime_ = std::make_shared<GpuLifetime>();
};

struct GpuDeviceResult {
  std::unique_ptr<GpuDevice> device;
  std::string error;
  bool ok() const { return device != nullptr; }
};

// True when a window could be opened here (a display server answers), else false with the reason, as
// GpuDevice::Create would give it. Opens no window; leaves SDL video as it found it.
bool WindowDisplayAvailable(std::string& error);

}  // namespace eng
