#pragma once
// The built-in player of `workshop --autoplay N`: it serves customers through the same input path a
// person uses (pointer presses and drags fed into the engine's input, controls found where they are
// drawn and checked to be the control the pointer reaches there), one stage at a time, and reports
// what it did as JSON: customers served, coins, and game seconds spent in each stage.
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include "app/options.h"

namespace eng {
class GameObject;
}

namespace app {

class GameApp;

struct AutoplayDesc {
  int customers = 1;
  std::string shotsDir;         // empty: no screenshots; needs a renderer with a GPU otherwise
  double stageTimeout = 120.0;  // game seconds a stage may go without progress before the run gives up
  // Called after every frame with the running stage's index (-1 before the first) and the frame's
  // wall-clock milliseconds: what benchmarks read a stage's first frames from. Changes nothing played.
  std::function<void(int stage, double ms)> onFrame;
};

class AutoPlayer {
 public:
  // `game` must outlive the player; its scene is stepped on its fixed frame time.
  AutoPlayer(GameApp& game, AutoplayDesc desc);

  // Serves the customers, writes the stored settings and returns the summary. Never hangs: a stage that
  // does not progress within the time-out ends the run with "ok": false and the stage and step it was
  // stuck in. Settings that could not be written (a full disk) make it "ok": false with their keys
  // under "unsaved".
  nlohmann::ordered_json Run();

 private:
  struct Stuck {
    std::string what;
  };

  void Step();
  void Seconds(double s);
  bool Pressable(const std::string& path);
  void Press(const std::string& path);
  void PutTipAway();
  // Steps until `ready` holds; throws Stuck after the time-out.
  template <class Pred>
  void WaitFor(const std::string& what, Pred ready);
  void WaitPress(const std::string& path);
  void Drag(const std::vector<glm::vec2>& points);
  void Shot(const std::string& name);

  void AcceptTerms();
  void ServeCustomer(int n);
  void Clean();
  void FingerMove(glm::vec2 delta);
  void ColourDip(int n);
  void PatternDip(int n);
  void Spray(int n);
  void SprayOver(const std::vector<glm::vec2>& path, const std::string& canPath = "Tools/Spray Can");
  // Spray mode (a short spray), then three stickers at different places, sizes and angles, then done.
  void Stickers(int n);
  void Buttons(int n);

  int StageIndex() const;

  GameApp& game_;
  AutoplayDesc desc_;
  int stage_ = -1;
  double stageSince_ = 0.0;
  std::vector<double> stageSeconds_;
  nlohmann::ordered_json customer_;  // the record of the customer being served
  std::vector<std::string> shots_;
  std::string tag_;                   // screenshot prefix of the customer being served
  glm::vec2 finger_{640.0f, 360.0f};  // where the pointer is held while scraping
};

// `workshop --autoplay N`: makes the game (headless, or offscreen when screenshots are asked for and no
// display was chosen), runs the player and prints the summary on standard output. Exit code 0 when
// every customer was served and everything is stored, 1 when a stage got stuck, 2 when the run could not
// start, 3 when settings the run changed could not be written.
int RunAutoplay(const Options& options);

}  // namespace app
