#pragma once
// The real workshop scene, headless on a fixed frame time, with the painting kit's world and the
// interface (so controls are pressed through the real input path), and handles on the customer queue,
// the character stage and the camera.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "customers/character_queue.h"
#include "customers/character_stage.h"
#include "engine/core/scene.h"
#include "engine/paint/paint_world.h"
#include "engine/platform/settings.h"
#include "engine/ui/ui_system.h"
#include "game/game_manager.h"
#include "scene/workshop_scene.h"

class CustomersTest : public ::testing::Test {
 protected:
  static constexpr double kDt = 1.0 / 60.0;

  void SetUp() override {
    scene_ = std::make_unique<eng::Scene>(1);
    eng::Settings* s = settings_.get();
    paint_ = std::make_unique<eng::PaintWorld>(*scene_, eng::PaintWorldDesc{.settings = s, .encoderThread = false});
    ui_ = std::make_unique<eng::UiSystem>(*scene_, eng::UiSystemDesc{.fontFolder = std::string(WORKSHOP_SOURCE_DIR) +
                                                                                   "/assets/fonts"});
    scene_->AddPhaseHook(eng::FramePhase::AfterDestroy, [s] { s->EndFrame(); });
    scene::BuildWorkshop(*scene_, {.settings = s, .audio = nullptr, .assetRoot = WORKSHOP_SOURCE_DIR});
    queue = scene_->Find("Customers")->GetComponent<customers::CharacterQueue>();
    stage = scene_->Find("Stages/0 Character")->GetComponent<customers::CharacterStage>();
    gm = game::GameManager::instance;
    camera = &Obj("Main Camera").transform();
    ASSERT_NE(queue, nullptr);
    ASSERT_NE(stage, nullptr);
    ASSERT_NE(gm, nullptr);
  }
  void TearDown() override {
    // The engine's worlds go before the scene they serve (the paint world unregisters from it).
    ui_.reset();
    paint_.reset();
    scene_.reset();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene_->Step(kDt);
  }
  void Seconds(double s) { Frames(int(s / kDt + 0.5)); }
  double Now() const { return scene_->time().time; }
  eng::Scene& scene() { return *scene_; }
  eng::GameObject& Obj(const std::string& path) {
    eng::GameObject* o = scene_->Find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
  // Taps an interface control the way a player does: pointer down over it, a frame, up, a frame.
  // False when the control is not shown or something covers it.
  bool Press(const std::string& path) {
    eng::GameObject* o = scene_->Find(path);
    if (!o) return false;
    ui_->Layout();
    std::optional<glm::vec2> at = ui_->ClickPoint(*o);
    if (!at || ui_->ControlAt(*at) != o) return false;
    scene_->input().FeedPointerMove(at->x, at->y);
    scene_->input().FeedMouseButton(0, true);
    Frames(1);
    scene_->input().FeedMouseButton(0, false);
    Frames(1);
    return true;
  }

  customers::CharacterQueue* queue = nullptr;
  customers::CharacterStage* stage = nullptr;
  game::GameManager* gm = nullptr;
  eng::Transform* camera = nullptr;

 private:
  std::unique_ptr<eng::Settings> settings_ = eng::Settings::InMemory();
  std::unique_ptr<eng::Scene> scene_;
  std::unique_ptr<eng::PaintWorld> paint_;
  std::unique_ptr<eng::UiSystem> ui_;
};

// Angles compare on the circle: 359.9 is near 0.
inline float AngleGap(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return d > 180.0f ? 360.0f - d : d;
}
