#pragma once
// Owns everything one run of the game needs — stored settings, audio, the scene — in the order they
// must outlive each other, and runs the chosen loop (window, driver or autoplay).
#include <memory>

#include "app/options.h"

namespace eng {
class AudioSystem;
class Scene;
class Settings;
}  // namespace eng

namespace app {

class GameApp {
 public:
  // Opens the stored settings and builds the workshop. Never fails on bad data: broken files are
  // logged and replaced by defaults.
  explicit GameApp(const Options& options);
  ~GameApp();
  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;

  eng::Scene& scene() { return *scene_; }
  eng::Settings& settings() { return *settings_; }
  // Runs one fixed-time frame.
  void Step();

 private:
  Options options_;
  std::unique_ptr<eng::Settings> settings_;
  std::unique_ptr<eng::AudioSystem> audio_;
  std::unique_ptr<eng::Scene> scene_;
};

// Runs the program as the options say; returns the process exit code.
int RunGame(const Options& options);

}  // namespace app
