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

#include "support/headless_game.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui_system.h"
#include "game/game_manager.h"
#include "stages/buttons/button_stage.h"

class ButtonsTest : public HeadlessGameTest {
 protected:
  static constexpr const char* kDone = "UI/6 Buttons Screen/Done";

  void SetUp() override {
    HeadlessGameTest::SetUp();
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
    HeadlessGameTest::TearDown();
  }

  nlohmann::json Send(const nlohmann::json& command) { return Command(command.dump()); }
  double Now() const { return game_->scene().time().time; }
  // Steps until game time reaches `t`.
  void Until(double t) {
    while (Now() < t - 1e-9) Frames(1);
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
};
