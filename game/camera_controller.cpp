#include "game/camera_controller.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "game/game_manager.h"

namespace game {

void CameraController::OnCreate() {
  eng::Scene* s = &scene();
  const eng::ObjectHandle self = gameObject().handle();
  std::weak_ptr<bool> alive = alive_;
  GameManager::onChangeState.push_back([this, s, self, alive](GameState state) {
    // A camera removed from the scene before the broadcast list is cleared hears nothing, nor does one
    // whose scene is gone (the list is class-wide: another game in the process may still broadcast).
    if (!alive.expired() && s->Get(self)) MoveState(state);
  });
}

void CameraController::OnDestroy() { alive_.reset(); }

void CameraController::FlyTo(const eng::Transform* marker, bool rotate, const char* name) {
  if (!marker) {
    eng::LogError("camera", std::string("no viewpoint marker '") + name + "' in the scene; the camera stays");
    return;
  }
  eng::TweenManager& tw = scene().tweens();
  tw.Move(this, transform(), marker->position(), 1.0f);
  if (rotate) tw.Rotate(this, transform(), marker->eulerAngles(), 1.0f);
}

void CameraController::MoveState(GameState state) {
  switch (state) {
    case GameState::SelectCharacter: FlyTo(characterPosition, true, "characterPosition"); break;
    case GameState::CleanController: FlyTo(cleanPosition, true, "cleanPosition"); break;
    case GameState::DipColors: FlyTo(dipPosition, true, "dipPosition"); break;
    case GameState::TextureLiquid: FlyTo(textureDipPosition, false, "textureDipPosition"); break;
    case GameState::SprayController: FlyTo(sprayPosition, false, "sprayPosition"); break;
    case GameState::StickerController: FlyTo(stickerPosition, false, "stickerPosition"); break;
    case GameState::Buttons: {
      // The hand-back: slide sideways in front of the shell and look level at it.
      const GameManager* gm = GameManager::instance;
      const eng::Transform* shell = gm ? gm->GetCurrentControllerTransform() : nullptr;
      eng::TweenManager& tw = scene().tweens();
      if (shell) {
        tw.MoveX(this, transform(), shell->position().x - presentDistance, 1.0f);
      } else {
        eng::LogError("camera", "Buttons: no current controller shell; the camera only levels its pitch");
      }
      const glm::vec3 e = transform().eulerAngles();
      tw.Rotate(this, transform(), {0.0f, e.y, e.z}, 1.0f);
      break;
    }
    case GameState::Neutral: break;  // the delivery sequence places the camera itself
  }
}

}  // namespace game
