#pragma once
// Which store build is running. The first PlatformManager created is the instance; a second one
// removes itself (its scene object stays).
#include "engine/core/component.h"
#include "game/game_types.h"

namespace game {

class PlatformManager : public eng::Component {
 public:
  static PlatformManager* instance;
  Platform platform = Platform::Googleplay;  // scene setting (from the deployment settings)

 protected:
  void OnCreate() override;
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
  }
};

}  // namespace game
