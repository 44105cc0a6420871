#pragma once
// The real workshop scene as the program builds it, headless on a fixed frame time (the painting kit's
// world, the interface and the catalogue included, so controls are pressed through the real input
// path), and handles on the customer queue, the character stage and the camera.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/game_app.h"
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
    dir_ = ::testing::TempDir() + "customers_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    app::Options o;
    o.drive = true;
    o.display = app::DisplayMode::Headless;
    o.dataDir = dir_;
    game_ = std::make_unique<app::GameApp>(o);
    scene_ = &game_->scene();
    ui_ = &game_->ui();
    queue = scene_->Find("Customers")->GetComponent<customers::CharacterQueue>();
    stage = scene_->Find("Stages/0 Character")->GetComponent<customers::CharacterStage>();
    gm = game::GameManager::instance;
    camera = &Obj("Main Camera").transform();
    ASSERT_NE(queue, nullptr);
    ASSERT_NE(stage, nullptr);
    ASSERT_NE(gm, nullptr);
  }
  void TearDown() override {
    game_.reset();
    std::filesystem::remove_all(dir_);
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
  std::string dir_;
  std::unique_ptr<app::GameApp> game_;  // the workshop as the program builds it, headless
  eng::Scene* scene_ = nullptr;
  eng::UiSystem* ui_ = nullptr;
};

// Angles compare on the circle: 359.9 is near 0.
inline float AngleGap(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return d > 180.0f ? 360.0f - d : d;
}
