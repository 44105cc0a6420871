#pragma once
// "How to play" tips: a small card that explains a stage the first time it begins on this device
// ("HowToPlay<stage>" = 1 once shown). The card stays out of the stage's way: it comes up once the
// stage's own screen is shown, stands at the first of its spots that covers none of the interface
// shown (and not the middle of the screen, where the work is, unless no other spot is free), moves
// when something comes up under it, closes with its button and goes when the stage ends.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/ui/rect_transform.h"

namespace eng {
class ClipPlayer;
class GameObject;
class Settings;
class Text;
}  // namespace eng

namespace screens {

struct Tip {
  std::string title;
  std::string text;
};

// A place for the card: its anchor on the screen, which is also its pivot (0,0 the bottom left corner,
// 1,1 the top right), and its offset from there in canvas units.
struct TipSpot {
  glm::vec2 anchor{0.0f, 0.5f};
  glm::vec2 offset{24.0f, 0.0f};
};

// The card's screen rectangle at `spot`: `size` canvas units on a `screen` of pixels at `unit` pixels
// per canvas unit.
eng::UiRect TipSpotRect(const TipSpot& spot, glm::vec2 size, glm::vec2 screen, float unit);

// Which of the card's rectangles `at` (one per spot) to use: one inside `screen` that overlaps none of
// `occupied` and none of `keepOut`; else the one overlapping the least, `occupied` weighing more than
// `keepOut`; a rectangle off the screen only when all are. `current` (-1: none yet) is kept while no
// other spot is better, so the card does not wander.
int ChooseTipSpot(const std::vector<eng::UiRect>& at, const std::vector<eng::UiRect>& occupied,
                  const std::vector<eng::UiRect>& keepOut, const eng::UiRect& screen, int current);

class HowToPlay : public eng::Component {
 public:
  static constexpr const char* kKeyPrefix = "HowToPlay";
  static constexpr int kPlaceEveryFrames = 6;  // how often a shown card looks whether it is still free

  // --- scene settings ---
  std::vector<Tip> tips;            // by stage index; an empty title: no tip for that stage
  eng::GameObject* card = nullptr;  // shown while a tip is up
  eng::Text* title = nullptr;
  eng::Text* text = nullptr;
  eng::Settings* settings = nullptr;  // not owned
  // The running stage's index (-1: none), asked every frame; a change counts as that stage beginning.
  // Empty: only StageBegan / StageEnded calls move the tips.
  std::function<int()> currentStage;
  // Whether the stage's own screen is shown; the tip waits for it (and hides while it is hidden).
  // Empty: always.
  std::function<bool(int stage)> stageScreenShown;
  // Where the card may stand, in order of preference; empty: where it was built.
  std::vector<TipSpot> spots;
  // The middle of the screen, where the controller is worked on, as shares of the screen (min x, min y,
  // max x, max y).
  glm::vec4 keepOut{0.3f, 0.25f, 0.7f, 0.75f};
  // Where the controller is on the screen now (pixels), kept clear like the middle; empty: nowhere.
  std::function<std::optional<eng::UiRect>()> workArea;
  // The card's arrival, played at each showing and each move (may be null).
  eng::ClipPlayer* arrival = nullptr;
  std::string arrivalClip;

  // A stage began: its tip comes up (once the stage's screen shows) if it was not shown before.
  void StageBegan(int stage);
  // The running stage ended: its tip goes.
  void StageEnded();
  // The card's button.
  void Dismiss();
  // Forgets which tips were shown, so each shows again at its stage's next beginning.
  void ResetSeen();

  bool Seen(int stage) const;
  // The stage whose tip is up or waiting for its screen, or -1.
  int showing() const { return showing_; }
  // The index in `spots` the card stands at, or -1.
  int spot() const { return spot_; }

 protected:
  void OnUpdate() override;

 private:
  static std::string Key(int stage) { return kKeyPrefix + std::to_string(stage); }
  // Puts the card at the best spot; true when it moved.
  bool Place();
  int showing_ = -1;
  int lastStage_ = -1;
  int spot_ = -1;
  int sinceCheck_ = 0;
};

}  // namespace screens
