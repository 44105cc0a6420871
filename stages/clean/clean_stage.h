#pragma once
// Stage 1, cleaning: lifts the current shell off its base, slides the base away, lowers the shell and
// hands the player the scraping tool; when PainterAmount reports the model's threshold it finishes with
// the done sound and fireworks, puts the tool and the progress bar away and, a second later, shows the
// decoration selector.
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "game/game_types.h"

namespace eng {
class ChangeCounterText;
class GameObject;
class Transform;
}  // namespace eng

namespace stages {

class CleanStage : public eng::Component, public game::IGameStage {
 public:
  // --- scene settings ---
  eng::GameObject* cleaner = nullptr;            // the scraping tool's object; shown when the stage is ready
  eng::GameObject* filler = nullptr;             // shown at completion, hidden when the stage ends
  eng::GameObject* canvas = nullptr;             // the stage's interface with the progress bar
  eng::GameObject* selectionCanvas = nullptr;    // the decoration selector, shown 1 s after completion
  eng::ChangeCounterText* changeText = nullptr;  // its first counter slot follows the current shell
  float fireworksTowardCamera = 0.9f;            // the completion bursts play this far in front of the shell

  // --- working state ---
  eng::GameObject* xController = nullptr;  // the current model's shell, from the game manager at Begin
  eng::Transform* xBase = nullptr;         // that model's base part
  bool canEnd = false;                     // true from the end of the opening motion until completion

  // Broadcasts CleanController, points the change text at the current shell's counter and starts the
  // opening motion (1 s wait, 0.5 s lift, base away to z 4.2 while the shell comes down over 1 s).
  void Begin() override;
  // Hides the filler.
  void Done() override;
  // Completes cleaning once per visit; ignored unless canEnd (during the opening, after completion).
  void CommitEnd();

  // World z the base part slides to while the shell is lifted.
  static constexpr float kBaseAwayZ = 4.2f;

 private:
  eng::Routine Opening();
  eng::Routine Completion();
  void Ready();

  eng::RoutineHandle opening_{};
};

}  // namespace stages
