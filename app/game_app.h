#pragma once
// Owns everything one run of the game needs — stored settings, audio, the GPU, the engine's worlds,
// the scene — in the order they must outlive each other, and runs the chosen loop (window, driver or
// autoplay).
#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "app/frame_pacer.h"
#include "app/options.h"

namespace eng {
class AudioSystem;
class Catalog;
class GpuDevice;
class InstanceLock;
class PaintWorld;
class PhysicsWorld;
class Renderer;
class Scene;
class Settings;
class UiSystem;
class UrlOpener;
}  // namespace eng

struct NetServices;

namespace app {

class SessionRecorder;

// Every run seeds the scene's random numbers the same way, so a replay draws the same numbers.
inline constexpr uint64_t kSceneSeed = 1;

// The stored settings' file, in the data folder.
inline constexpr const char* kSettingsFile = "settings.db";

class GameApp {
 public:
  // Opens the stored settings, the display the options ask for, and builds the workshop. Never fails
  // on bad data: broken files are logged and replaced by defaults. Check ok() for the display.
  explicit GameApp(const Options& options);
  ~GameApp();
  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;

  // False when a window or offscreen context was asked for and could not be made, or when another
  // running copy of the game holds the data folder (see error()).
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // True when the failure is that a window was asked for and none could be opened (no display).
  bool noWindow() const { return noWindow_; }

  eng::Scene& scene() { return *scene_; }
  eng::Settings& settings() { return *settings_; }
  eng::Renderer& renderer() { return *renderer_; }
  eng::UiSystem& ui() { return *ui_; }
  eng::PaintWorld& paint() { return *paint_; }
  // Starts writing every input of the session to `path` (see app/recording.h), from the frame that runs
  // next; the stored settings' digest is taken now. With `keepSeconds` > 0 only the last that many
  // seconds are kept in memory, for DumpRecording. False with `error` when the file cannot be written.
  bool StartRecording(const std::string& path, std::string& error, double keepSeconds = 0.0);
  SessionRecorder* recorder() { return recorder_.get(); }
  // A window run with --dev: keeps the last 60 s of input in memory and writes them to
  // <data folder>/recordings/last-moments.cwrec on F9 or when the program dies.
  void KeepLastMoments();
  // Runs one frame of the fixed frame time.
  void Step();
  // Takes as many fixed steps as `seconds` of real time call for (what the window does each frame);
  // returns how many. Time below a step waits for the next call; more than 0.25 s is dropped.
  int AdvanceRealTime(double seconds);
  // Runs the window until it is closed: fixed steps as the real time calls for them, one draw per
  // displayed frame (vsync, or a cap at the display's rate), nothing drawn while minimised, a few
  // frames a second while the screen is idle. Closing the window returns at once; the store is saved
  // when the game is destroyed.
  int RunWindow();
  // One frame of a window whose frames are paced by someone else (the web page calls it once per
  // animation frame, with the frame's time in seconds): the window's events, the fixed steps the time
  // since the last call calls for, then at most one draw — as RunWindow, a few a second while the screen
  // is idle, and always when the window's size changed. False once the window was asked to close.
  bool WindowFrame(double now);
  // Whether the last WindowFrame drew.
  bool windowFrameDrew() const { return windowFrameDrew_; }

 private:
  Options options_;
  FramePacer pacer_;
  std::string error_;
  std::string dataDir_;
  bool noWindow_ = false;
  std::unique_ptr<eng::InstanceLock> instanceLock_;  // the data folder is this copy's until the store is closed
  std::unique_ptr<eng::Settings> settings_;
  std::unique_ptr<NetServices> net_;  // outlives the scene's telemetry and configuration components
  std::unique_ptr<eng::UrlOpener> urls_;
  std::unique_ptr<eng::AudioSystem> audio_;
  std::unique_ptr<eng::GpuDevice> gpu_;
  std::unique_ptr<eng::PhysicsWorld> physics_;
  std::unique_ptr<eng::Catalog> catalog_;
  std::unique_ptr<eng::Scene> scene_;
  std::unique_ptr<eng::PaintWorld> paint_;
  std::unique_ptr<eng::Renderer> renderer_;
  std::unique_ptr<eng::UiSystem> ui_;
  std::unique_ptr<SessionRecorder> recorder_;  // goes first: its end mark reads the scene's frame
  double lastTick_ = -1.0;                     // seconds at the last WindowFrame; negative before the first
  IdleDraws idleDraws_;                        // WindowFrame's idle rule
  glm::ivec2 drawnSize_{0, 0};                 // the screen's size at WindowFrame's last draw
  bool windowFrameDrew_ = false;
  bool cursorHidden_ = false;  // the pointer is hidden while a tool is held over the work

  void HidePointerWhileToolHeld();
};

// The driver's hooks into this game: pressing controls through the interface, screenshots, textures,
// and finishing bakes before settings are listed. Valid while `game` lives.
struct DriverHooks;
DriverHooks MakeDriverHooks(GameApp& game);

// Runs the program as the options say; returns the process exit code (see UsageText).
int RunGame(const Options& options);
// `workshop --where`: prints the folders and files a run with these options would use; returns 0, or 2
// when no asset folder is found.
int PrintWhere(const Options& options);

}  // namespace app
