#pragma once
// The automation driver: one JSON command per line in, one JSON answer per line out. Every answer has
// "ok" and is valid JSON whatever the game holds; a failed command answers "ok": false with an "error"
// text, and the driver goes on.
#include <functional>
#include <optional>
#include <string>

#include <glm/ext/vector_int2.hpp>
#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

namespace eng {
class GameObject;
class Scene;
class Settings;
}  // namespace eng

namespace app {

// A place on the screen found by the "where" command.
struct ScreenSpot {
  glm::vec2 point{0.0f};
  bool control = false;    // an interface element (else a scene object seen by the camera)
  bool pressable = false;  // a press at point reaches this control
  glm::ivec2 screen{0};    // the screen's size in pixels
};

// What the driver can do beyond the scene itself; each hook is optional, and a command whose hook is
// missing answers with an error saying what it needs.
struct DriverHooks {
  // Screen point (pixels, origin bottom-left) at which to press an interface control; an error text
  // when the object is not a pressable control.
  std::function<std::optional<glm::vec2>(eng::GameObject&, std::string& error)> pressPoint;
  // Writes a PNG of the frame; false with an error text when it cannot.
  std::function<bool(const std::string& out, std::string& error)> screenshot;
  // Writes a PNG of a texture of an object's renderer (slot, property), or of its paint surface.
  std::function<bool(eng::GameObject&, int slot, const std::string& property, const std::string& out,
                     std::string& error)>
      texture;
  // Runs before "settings" lists the store, so values still being written (baked images) are final.
  std::function<void()> beforeSettings;
  // The session recording under way, for "state": its file and the lines written; null when none.
  std::function<nlohmann::json()> recording;
  // Where an object is on the screen (pixels, origin bottom-left) for "where": an interface element's
  // press point, with whether a press there reaches it, or else the object's position seen by the main
  // camera. An error text when it is neither shown nor in front of the camera.
  std::function<std::optional<ScreenSpot>(eng::GameObject&, std::string& error)> locate;
};

class Driver {
 public:
  Driver(eng::Scene& scene, eng::Settings& settings, double frameTime, DriverHooks hooks = {});

  // Runs one command line and returns the answer line (without the newline). Never throws.
  std::string Handle(const std::string& line);
  bool quitRequested() const { return quit_; }

 private:
  // The command handlers (driver.cpp) work on the driver's scene, settings and hooks.
  friend struct DriverCommands;

  void Step(int frames);

  eng::Scene& scene_;
  eng::Settings& settings_;
  double frameTime_;
  DriverHooks hooks_;
  bool quit_ = false;
};

// Reads commands from standard input until "quit" or end of input; answers on standard output.
int RunDriverLoop(Driver& driver);

}  // namespace app
