#pragma once
// The real workshop scene, headless, on a fixed frame time, with an in-memory settings store.
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/platform/settings.h"
#include "scene/workshop_scene.h"

class WorkshopTest : public ::testing::Test {
 protected:
  static constexpr double kDt = 1.0 / 60.0;
  void SetUp() override { Build(); }
  void Build() {
    scene_.reset();
    scene_ = std::make_unique<eng::Scene>(1);
    eng::Settings* s = settings.get();
    scene_->AddPhaseHook(eng::FramePhase::AfterDestroy, [s] { s->EndFrame(); });
    scene::BuildWorkshop(*scene_, {.settings = settings.get(), .audio = nullptr, .assetRoot = WORKSHOP_SOURCE_DIR});
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene_->Step(kDt);
  }
  void Seconds(double s) { Frames(int(s / kDt + 0.5)); }
  eng::Scene& scene() { return *scene_; }
  eng::GameObject& Obj(const char* path) {
    eng::GameObject* o = scene_->Find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }

  std::unique_ptr<eng::Settings> settings = eng::Settings::InMemory();
  std::unique_ptr<eng::Scene> scene_;
};
