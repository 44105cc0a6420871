#pragma once
// "How to play" tips: a small card that explains a stage the first time it begins on this device
// ("HowToPlay<stage>" = 1 once shown). The card stays out of the stage's way: it blocks nothing,
// closes with its button and goes when the stage ends.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace eng {
class GameObject;
class Settings;
class Text;
}  // namespace eng

namespace screens {

struct Tip {
  std::string title;
  std::string text;
  // Where the card stands: at the left edge, or at the bottom centre for a stage whose controls take
  // the left (a picker there).
  bool below = false;
};

class HowToPlay : public eng::Component {
 public:
  static constexpr const char* kKeyPrefix = "HowToPlay";

  // --- scene settings ---
  std::vector<Tip> tips;            // by stage index; an empty title: no tip for that stage
  eng::GameObject* card = nullptr;  // shown while a tip is up
  eng::Text* title = nullptr;
  eng::Text* text = nullptr;
  eng::Settings* settings = nullptr;  // not owned
  // The running stage's index (-1: none), asked every frame; a change counts as that stage beginning.
  // Empty: only StageBegan / StageEnded calls move the tips.
  std::function<int()> currentStage;
  // Puts the card in the tip's place before it is shown.
  std::function<void(const Tip&)> onPlace;

  // A stage began: shows its tip if it has one that was not shown before on this device.
  void StageBegan(int stage);
  // The running stage ended: its tip goes.
  void StageEnded();
  // The card's button.
  void Dismiss();
  // Forgets which tips were shown, so each shows again at its stage's next beginning.
  void ResetSeen();

  bool Seen(int stage) const;
  // The stage whose tip is up, or -1.
  int showing() const { return showing_; }

 protected:
  void OnUpdate() override;

 private:
  static std::string Key(int stage) { return kKeyPrefix + std::to_string(stage); }
  int showing_ = -1;
  int lastStage_ = -1;
};

}  // namespace screens
