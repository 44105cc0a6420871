#pragma once
// The real workshop scene as the program builds it, headless on a fixed frame time (the painting kit's
// world, the interface and the catalogue included, so controls are pressed through the real input
// path), and handles on the customer queue, the character stage and the camera.
#include <cmath>

#include "support/headless_game.h"
#include "customers/character_queue.h"
#include "customers/character_stage.h"
#include "engine/core/scene.h"
#include "game/game_manager.h"
#include "scene/workshop_scene.h"

class CustomersTest : public HeadlessGameTest {
 protected:
  void SetUp() override {
    HeadlessGameTest::SetUp();
    queue = scene().Find("Customers")->GetComponent<customers::CharacterQueue>();
    stage = scene().Find("Stages/0 Character")->GetComponent<customers::CharacterStage>();
    gm = game::GameManager::instance;
    camera = &Obj("Main Camera").transform();
    ASSERT_NE(queue, nullptr);
    ASSERT_NE(stage, nullptr);
    ASSERT_NE(gm, nullptr);
  }
  double Now() const { return game_->scene().time().time; }

  customers::CharacterQueue* queue = nullptr;
  customers::CharacterStage* stage = nullptr;
  game::GameManager* gm = nullptr;
  eng::Transform* camera = nullptr;
};

// Angles compare on the circle: 359.9 is near 0.
inline float AngleGap(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return d > 180.0f ? 360.0f - d : d;
}
