/*
 * Runs the cleaning stage as two timed sequences, with canEnd marking the stretch between them.
 * Begin looks up the shell and base that the later steps use and starts Opening, whose last tween
 * calls Ready and sets the flag. From then on CommitEnd accepts a call; the first one clears the
 * flag and starts Completion. Done hides the filler that CommitEnd showed.
 */
#include "stages/clean/clean_stage.h"

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/tween.h"
#include "engine/paint/change_counter.h"
#include "game/audio_manager.h"
#include "game/firework_manager.h"
#include "game/game_manager.h"

namespace stages {

void CleanStage::Begin() {
  game::GameManager* gm = game::GameManager::instance;
  ENG_ASSERT(gm != nullptr, "CleanStage needs a GameManager in the scene");
  game::GameManager::ChangeState(game::GameState::CleanController);
  eng::Transform* shell = gm->GetCurrentControllerTransform();
  xBase = gm->GetCurrentControllerTransformBase();
  if (!shell || !xBase) {
    eng::LogError("clean", "no shell or base for the current controller model; the clean stage stays idle");
    xController = nullptr;
    return;
  }
  xController = &shell->gameObject();
  ENG_ASSERT(changeText != nullptr && !changeText->counters.empty(),
             "CleanStage needs a change text with at least one counter slot");
  eng::ChangeCounter* counter = xController->GetComponent<eng::ChangeCounter>();
  if (!counter) eng::LogError("clean", "shell '" + xController->Path() + "' has no change counter");
  // Written even when the lookup found nothing, so the slot does not go on following an earlier
  // shell.
  changeText->counters[0] = counter;
  // A second Begin restarts the motion rather than running two side by side, and readings wait for it.
  canEnd = false;
  if (opening_) StopRoutine(opening_);
  opening_ = StartRoutine(Opening());
}

eng::Routine CleanStage::Opening() {
  co_await eng::WaitSeconds{1.0};
  eng::TweenManager& tw = scene().tweens();
  eng::Transform& shell = xController->transform();
  // The height is read before the lift, so the descent returns the shell to where it stood: from y
  // 2 it rises to 3 and comes back to 2.
  const float y0 = shell.position().y;
  tw.MoveY(this, shell, y0 + 1.0f, 0.5f).OnComplete([this, y0] {
    eng::TweenManager& t = scene().tweens();
    // Both tweens start together. Ready hangs on the shell's, the longer one, so the base has
    // finished sliding by then.
    t.MoveZ(this, *xBase, kBaseAwayZ, 0.5f);
    t.MoveY(this, xController->transform(), y0, 1.0f).OnComplete([this] { Ready(); });
  });
}

void CleanStage::Ready() {
  canEnd = true;
  if (cleaner) cleaner->SetActive(true);
  xController->SetActive(true);
  if (canvas) canvas->SetActive(true);
}

void CleanStage::Done() {
  if (filler) filler->SetActive(false);
}

void CleanStage::CommitEnd() {
  if (!canEnd) return;
  if (filler) filler->SetActive(true);
  // Cleared before Completion starts: low readings keep arriving, and each would otherwise replay
  // the sound and the fireworks.
  canEnd = false;
  if (game::AudioManager::instance && game::AudioManager::instance->sfxSource) {
    game::AudioManager::instance->sfxSource->Play();
  } else {
    eng::LogError("clean", "no done sound to play: the AudioManager or its sfxSource is missing");
  }
  StartRoutine(Completion());
}

eng::Routine CleanStage::Completion() {
  if (game::FireworkManager::instance && xController) {
    // In front of the shell, towards the camera: at its centre the shell would hide them.
    game::FireworkManager::instance->PlayAtPosition(
        game::FireworkManager::TowardCamera(scene(), xController->transform().position(), fireworksTowardCamera));
  }
  if (cleaner) cleaner->SetActive(false);
  if (canvas) canvas->SetActive(false);
  co_await eng::WaitSeconds{1.0};
  if (selectionCanvas) selectionCanvas->SetActive(true);
}

}  // namespace stages
