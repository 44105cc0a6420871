#pragma once
// The real workshop, as the program builds it (every engine world included), headless on a fixed
// frame time, with its stored settings in a fresh folder.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/game_app.h"
#include "engine/core/scene.h"
#include "engine/platform/settings.h"

class WorkshopTest : public ::testing::Test {
 protected:
  static constexpr double kDt = 1.0 / 60.0;
  void SetUp() override {
    dir_ = ::testing::TempDir() + "workshop_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    app::Options o;
    o.drive = true;
    o.display = app::DisplayMode::Headless;
    o.dataDir = dir_;
    game_ = std::make_unique<app::GameApp>(o);
  }
  void TearDown() override {
    game_.reset();
    std::filesystem::remove_all(dir_);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) game_->Step();
  }
  void Seconds(double s) { Frames(int(s / kDt + 0.5)); }
  eng::Scene& scene() { return game_->scene(); }
  eng::Settings& settings() { return game_->settings(); }
  eng::GameObject& Obj(const char* path) {
    eng::GameObject* o = scene().Find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }

  std::string dir_;
  std::unique_ptr<app::GameApp> game_;
};
