#pragma once
// The real game, headless on a fixed frame time, driven the way tools drive it (app::Driver with the
// press hook: controls are pressed through the real input path), with handles on the button stage.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/driver.h"
#include "app/game_app.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui_system.h"
#include "game/game_manager.h"
#include "stages/buttons/button_stage.h"

class ButtonsTest : public ::testing::Test {
 protected:
  static constexpr double kDt = 1.0 / 60.0;
  static constexpr const char* kDone = "UI/6 Buttons Screen/Done";

  void SetUp() override {
    dir_ = ::testing::TempDir() + "buttons_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    app::Options o;
    o.drive = true;
    o.display = app::DisplayMode::Headless;
    o.dataDir = dir_;
    game_ = std::make_unique<app::GameApp>(o);
    app::DriverHooks hooks;
    eng::UiSystem* ui = &game_->ui();
    hooks.pressPoint = [ui](eng::GameObject& obj, std::string& error) -> std::optional<glm::vec2> {
      ui->Layout();
      auto at = ui->ClickPoint(obj);
      if (!at || ui->ControlAt(*at) != &obj) {
        error = "not pressable";
        return std::nullopt;
      }
      return at;
    };
    driver_ = std::make_unique<app::Driver>(game_->scene(), game_->settings(), kDt, std::move(hooks));
    gm = game::GameManager::instance;
    ASSERT_NE(gm, nullptr);
    stage = Obj("Stages/6 Buttons").GetComponent<buttons::ButtonStage>();
    ASSERT_NE(stage, nullptr);
    // The catalogue decodes on a worker thread, in real time: step until the picker is filled.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         (stage->entries().empty() || stage->entries().size() < stage->icons.size()) &&
         std::chrono::steady_clock::now() < until;) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(stage->entries().empty()) << "the shipped catalogue has button sets";
  }
  void TearDown() override {
    eng::SetLogSink({});
    driver_.reset();
    game_.reset();
    std::filesystem::remove_all(dir_);
  }

  nlohmann::json Send(const nlohmann::json& command) {
    const std::string answer = driver_->Handle(command.dump());
    nlohmann::json j = nlohmann::json::parse(answer, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << answer;
    return j;
  }
  void Frames(int n) { Send({{"cmd", "step"}, {"frames", n}}); }
  void Seconds(double s) { Frames(int(s / kDt + 0.5)); }
  double Now() const { return game_->scene().time().time; }
  // Steps until game time reaches `t`.
  void Until(double t) {
    while (Now() < t - 1e-9) Frames(1);
  }
  bool Press(const std::string& path) { return Send({{"cmd", "press"}, {"path", path}})["ok"] == true; }
  eng::GameObject& Obj(const std::string& path) {
    eng::GameObject* o = game_->scene().Find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
  static std::string Entry(int i) {
    return std::string("UI/6 Buttons Screen/Buttons/Grid/") + (i == 0 ? "Button Set" : "Button Set (" + std::to_string(i) + ")");
  }
  // Straight to the button stage with the given model, as a decoration stage's end would; waits until
  // the shell is seated and the picker shown.
  void Enter(game::Controller model = game::Controller::XBox) {
    gm->SetController(model);
    gm->SelectStage(6);
    Seconds(1.6);
  }
  eng::Transform& Shell() { return *gm->GetCurrentControllerTransform(); }
  eng::Transform& Base() { return *gm->GetCurrentControllerTransformBase(); }
  eng::Material& ButtonMat() { return Base().gameObject().GetComponent<eng::MeshRenderer>()->material(0); }
  eng::Settings& settings() { return game_->settings(); }
  app::GameApp& game() { return *game_; }

  game::GameManager* gm = nullptr;
  buttons::ButtonStage* stage = nullptr;

 private:
  std::string dir_;
  std::unique_ptr<app::GameApp> game_;
  std::unique_ptr<app::Driver> driver_;
};
