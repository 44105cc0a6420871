#pragma once
// The real game, headless, on a fixed 1/60 s frame time, driven through the automation driver: input
// goes in as pointer commands and takes effect in the next frame, as a player's would.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/headless_game.h"
#include "customers/character_stage.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/paint/change_counter.h"
#include "engine/paint/hit_sources.h"
#include "game/game_manager.h"
#include "stages/clean/clean_stage.h"
#include "stages/clean/painter_amount.h"
#include "stages/clean/raycast_normal.h"

class CleanTest : public HeadlessGameTest {
 protected:
  void SetUp() override {
    HeadlessGameTest::SetUp();
    Step(1);  // start-up: stage 0 begins, the shown shell's paint surface is made
  }

  nlohmann::json Send(const std::string& line) {
    nlohmann::json j = Command(line);
    EXPECT_EQ(j.value("ok", false), true) << line << " -> " << j.dump();
    return j;
  }
  void Step(int frames) { Send(R"({"cmd":"step","frames":)" + std::to_string(frames) + "}"); }
  // The primary pointer, in screen pixels.
  void Pointer(const char* action, float x, float y) {
    Send(std::string(R"({"cmd":"pointer","action":")") + action + R"(","x":)" + std::to_string(x) +
         R"(,"y":)" + std::to_string(y) + "}");
  }
  // Holds the pointer down and moves it by (dx, dy) pixels per frame for `frames` frames.
  void Drag(float dx, float dy, int frames) {
    for (int i = 0; i < frames; ++i) {
      px_ += dx;
      py_ += dy;
      Pointer("move", px_, py_);
      Step(1);
    }
  }
  void Down() {
    Pointer("down", px_, py_);
    Step(1);
  }
  void Up() {
    Pointer("up", px_, py_);
    Step(1);
  }

  game::GameManager& gm() { return *game::GameManager::instance; }
  stages::CleanStage& stage() { return *Obj("Stages/1 Clean").GetComponent<stages::CleanStage>(); }
  stages::PainterAmount& amount() { return *Obj("Stages/1 Clean").GetComponent<stages::PainterAmount>(); }
  stages::RaycastNormal& tool() { return *Obj("Stages/1 Clean/Tool").GetComponent<stages::RaycastNormal>(); }
  eng::GameObject& shell() { return gm().GetCurrentControllerTransform()->gameObject(); }
  eng::ChangeCounter& counter() { return *shell().GetComponent<eng::ChangeCounter>(); }

  // Accepts a customer who brings `model` (the character stage's accept: the shell is reset, turned
  // and given a fresh dirty surface, and stage 1 begins); with `ready`, waits out the opening motion
  // (2.5 s) and the tool's start-up (0.5 s).
  void EnterClean(game::Controller model, bool ready = true) {
    auto* character = Obj("Stages/0 Character").GetComponent<customers::CharacterStage>();
    character->queuedControllers[size_t(character->currentQueuePosition)] = model;
    character->SelectCharacter();
    if (ready) {
      Seconds(2.5);
      Step(2);
      ASSERT_TRUE(stage().canEnd);
      Seconds(0.5);
      Step(2);
      ASSERT_TRUE(tool().controlling());
    }
  }

  float px_ = 640.0f, py_ = 360.0f;
};
