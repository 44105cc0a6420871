#pragma once
// CameraController: flies the main camera to a fixed viewpoint whenever the game state changes. It
// sits on the main camera's object, moves its own transform and is the only listener of
// GameManager::onChangeState.
#include <memory>

#include "engine/core/component.h"
#include "game/game_types.h"

namespace eng {
class Transform;
}

namespace game {

class CameraController : public eng::Component {
 public:
  // Viewpoint markers (scene settings): world position and Euler angles of each shot.
  eng::Transform* characterPosition = nullptr;  // the counter and the queue
  eng::Transform* cleanPosition = nullptr;
  eng::Transform* dipPosition = nullptr;
  eng::Transform* textureDipPosition = nullptr;
  eng::Transform* sprayPosition = nullptr;
  eng::Transform* stickerPosition = nullptr;
  float presentDistance = 5.0f;  // Buttons: the camera slides to the shell's X minus this

  // Starts the 1 s flight for `state`, reading the targets now; earlier flights are left running.
  // Buttons slides along X to the current shell's X - presentDistance and levels the pitch; Neutral
  // does nothing.
  void MoveState(GameState state);

 protected:
  // Subscribes MoveState to the game-state broadcast (never unsubscribed: the GameManager clears its
  // listeners when the scene goes).
  void OnCreate() override;
  void OnDestroy() override;

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // expires with the component
  void FlyTo(const eng::Transform* marker, bool rotate, const char* name);
};

}  // namespace game
