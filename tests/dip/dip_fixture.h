#pragma once
// The real game, headless on a fixed frame time, driven the way tools drive it (app::Driver with the
// press and texture hooks), with handles on the two dip tools and their stages.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/headless_game.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/paint/paint_world.h"
#include "engine/paint/paintable_texture.h"
#include "engine/paint/texture_export.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/ui/ui_system.h"
#include "game/game_manager.h"
#include "stages/dip/dipper.h"
#include "stages/dip/simple_dipper.h"

class DipTest : public HeadlessGameTest {
 protected:
  void SetUp() override {
    HeadlessGameTest::SetUp();
    gm = game::GameManager::instance;
    ASSERT_NE(gm, nullptr);
    dipper = Obj("Stages/2 Colour Dip/Marble Controller").GetComponent<dip::Dipper>();
    simple = Obj("Stages/3 Texture Dip/Texture Controller").GetComponent<dip::SimpleDipper>();
    ASSERT_NE(dipper, nullptr);
    ASSERT_NE(simple, nullptr);
  }
  void TearDown() override {
    eng::SetLogSink({});
    HeadlessGameTest::TearDown();
  }

  nlohmann::json Send(const nlohmann::json& command) { return Command(command.dump()); }
  double Now() { return game_->scene().time().time; }
  void Key(const char* key) { Send({{"cmd", "key"}, {"key", key}, {"action", "tap"}}); }
  void Pointer(const char* action, float x, float y) {
    Send({{"cmd", "pointer"}, {"action", action}, {"x", x}, {"y", y}});
  }
  // Goes straight to a dip stage with the given model's shell, as the selector would after cleaning.
  void Enter(int stage, game::Controller model = game::Controller::XBox) {
    gm->SetController(model);
    gm->SelectStage(stage);
    Frames(1);
  }
  eng::Material& Liquid() { return *Obj("Room/Bowl/Liquid").GetComponent<eng::MeshRenderer>()->sharedMaterialPtr(0); }
  eng::PaintableTexture& LiquidPaint() { return *Obj("Room/Bowl/Liquid").GetComponent<eng::PaintableTexture>(); }
  eng::MeshRenderer& Shell() { return *gm->GetCurrentControllerTransform()->gameObject().GetComponent<eng::MeshRenderer>(); }
  const std::shared_ptr<eng::Texture>& ShellTexture() { return Shell().sharedMaterial(0).mainTexture(); }
  eng::Settings& settings() { return game_->settings(); }
  eng::PaintWorld& paint() { return game_->paint(); }

  game::GameManager* gm = nullptr;
  dip::Dipper* dipper = nullptr;
  dip::SimpleDipper* simple = nullptr;
};
