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

#include "app/driver.h"
#include "app/game_app.h"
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

class DipTest : public ::testing::Test {
 protected:
  static constexpr double kDt = 1.0 / 60.0;

  void SetUp() override {
    dir_ = ::testing::TempDir() + "dip_" + std::to_string(::getpid()) + "_" +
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
    eng::Scene* scene = &game_->scene();
    hooks.texture = [scene](eng::GameObject& obj, int slot, const std::string& property, const std::string& out,
                            std::string& error) {
      error = eng::WriteSlotTexturePng(*scene, obj.Path(), slot, property, out);
      return error.empty();
    };
    driver_ = std::make_unique<app::Driver>(game_->scene(), game_->settings(), kDt, std::move(hooks));
    gm = game::GameManager::instance;
    ASSERT_NE(gm, nullptr);
    dipper = Obj("Stages/2 Colour Dip/Marble Controller").GetComponent<dip::Dipper>();
    simple = Obj("Stages/3 Texture Dip/Texture Controller").GetComponent<dip::SimpleDipper>();
    ASSERT_NE(dipper, nullptr);
    ASSERT_NE(simple, nullptr);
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
  double Now() { return game_->scene().time().time; }
  bool Press(const std::string& path) { return Send({{"cmd", "press"}, {"path", path}})["ok"] == true; }
  void Key(const char* key) { Send({{"cmd", "key"}, {"key", key}, {"action", "tap"}}); }
  void Pointer(const char* action, float x, float y) {
    Send({{"cmd", "pointer"}, {"action", action}, {"x", x}, {"y", y}});
  }
  eng::GameObject& Obj(const std::string& path) {
    eng::GameObject* o = game_->scene().Find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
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

 private:
  std::string dir_;
  std::unique_ptr<app::GameApp> game_;
  std::unique_ptr<app::Driver> driver_;
};
