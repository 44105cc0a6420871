// Documentation screenshots of what a player sees in the first minute: the scraper on the shell while it
// scrapes, the cleaning and delivery fireworks in view and gone three seconds later, the button picker
// with every tile legible and one chosen, the couch with the decorated copies held face up, and the
// screens on a portrait phone and an ultra-wide monitor. Renders offscreen, so it runs only when
// WORKSHOP_SHOTS names the folder to write to:
//   WORKSHOP_SHOTS=docs/feel build/<dir>/tests/test_feel --gtest_filter='Shots*'
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/driver.h"
#include "app/game_app.h"
#include "customers/character_stage.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "game/game_manager.h"
#include "stages/buttons/button_stage.h"
#include "stages/clean/clean_stage.h"
#include "ui/how_to_play.h"

namespace {

class ShotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* out = std::getenv("WORKSHOP_SHOTS");
    if (!out) GTEST_SKIP() << "set WORKSHOP_SHOTS to a folder to render the screenshots";
    out_ = out;
  }
  void Open(int width = 1280, int height = 720) {
    std::filesystem::create_directories(out_);
    dir_ = ::testing::TempDir() + "feel_shots_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir_);
    app::Options o;
    o.display = app::DisplayMode::Offscreen;
    o.dataDir = dir_;
    o.assetsDir = WORKSHOP_SOURCE_DIR;
    o.width = width;
    o.height = height;
    game_ = std::make_unique<app::GameApp>(o);
    ASSERT_TRUE(game_->ok()) << game_->error();
    driver_ =
        std::make_unique<app::Driver>(game_->scene(), game_->settings(), 1.0 / 60.0, app::MakeDriverHooks(*game_));
    Frames(2);
    ASSERT_TRUE(Press("UI/Terms/Card/Accept"));  // the player accepts the terms of the first start
  }
  // Taps an interface control as a player does; false when it is not shown or is covered.
  bool Press(const std::string& path) {
    const std::string answer = driver_->Handle(R"({"cmd":"press","path":")" + path + R"("})");
    return nlohmann::json::parse(answer).value("ok", false);
  }
  void TearDown() override {
    driver_.reset();
    game_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) game_->Step();
  }
  void Seconds(double s) { Frames(int(s * 60.0 + 0.5)); }
  // Each picture shows its stage as the player sees it once the stage's first-time tip is put away.
  void Shot(const std::string& name) {
    if (eng::GameObject* tips = scene().Find("UI/How To Play")) {
      auto* howTo = tips->GetComponent<screens::HowToPlay>();
      if (howTo && howTo->showing() >= 0) {
        howTo->Dismiss();
        Frames(1);
      }
    }
    std::string error;
    EXPECT_TRUE(game_->renderer().SaveScreenshot(out_ + "/" + name, &error)) << error;
  }
  eng::Scene& scene() { return game_->scene(); }
  game::GameManager& gm() { return *game::GameManager::instance; }
  customers::CharacterStage& character() {
    return *scene().Find("Stages/0 Character")->GetComponent<customers::CharacterStage>();
  }
  // Accepts the customer and waits until the scraper takes input.
  void EnterClean() {
    character().SelectCharacter();
    Seconds(3.2);
  }
  // Holds the pointer and moves it by (dx, dy) pixels a frame for `frames` frames.
  void Drag(float dx, float dy, int frames) {
    for (int i = 0; i < frames; ++i) {
      px_ += dx;
      py_ += dy;
      scene().input().FeedPointerMove(px_, py_);
      Frames(1);
    }
  }
  void Down() {
    scene().input().FeedPointerMove(px_, py_);
    scene().input().FeedMouseButton(0, true);
    Frames(1);
  }
  void Up() {
    scene().input().FeedMouseButton(0, false);
    Frames(1);
  }
  // From the clean stage to the button stage the way a player gets there: cleaning done, the pattern
  // dip chosen, a pattern picked and dipped.
  void ToButtons() {
    scene().Find("Stages/1 Clean")->GetComponent<stages::CleanStage>()->CommitEnd();
    Seconds(1.2);
    ASSERT_TRUE(Press("UI/Stage Selector/Card/Pattern dip"));
    // The patterns are decoded in the background, in real time.
    const std::string pattern = "UI/3 Texture Dip Screen/Patterns/Grid/Pattern (1)";
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !scene().Find(pattern) && std::chrono::steady_clock::now() < until;) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Seconds(0.5);
    ASSERT_TRUE(Press(pattern));
    ASSERT_TRUE(Press("UI/3 Texture Dip Screen/Dip Button/Dip"));
    // The dip ends, the shell is seated on its base and the picker comes up.
    eng::GameObject* picker = scene().Find("UI/6 Buttons Screen");
    ASSERT_NE(picker, nullptr);
    for (int i = 0; i < 60 * 12 && !picker->activeSelf(); ++i) Frames(1);
    ASSERT_TRUE(picker->activeSelf());
    Seconds(0.3);
  }

  std::string out_, dir_;
  std::unique_ptr<app::GameApp> game_;
  std::unique_ptr<app::Driver> driver_;
  float px_ = 640.0f, py_ = 600.0f;
};

TEST_F(ShotsTest, ScraperOnTheShellMidScrape) {
  Open();
  EnterClean();
  Shot("feel_scraper_hover.png");
  Down();
  Drag(0, -6, 30);
  Drag(8, 0, 12);
  Shot("feel_scraper_mid_scrape.png");
  Up();
}

TEST_F(ShotsTest, CleaningFireworksInViewAndGoneLater) {
  Open();
  EnterClean();
  scene().Find("Stages/1 Clean")->GetComponent<stages::CleanStage>()->CommitEnd();
  Seconds(0.6);
  Shot("feel_fireworks_clean.png");
  Seconds(3.0);
  Shot("feel_fireworks_clean_3s_later.png");
}

TEST_F(ShotsTest, PickerCouchAndDeliveryFireworks) {
  Open();
  EnterClean();
  ToButtons();
  auto* stage = scene().Find("Stages/6 Buttons")->GetComponent<buttons::ButtonStage>();
  stage->SelectButton(5);
  Frames(2);
  Shot("feel_buttons_picker.png");
  stage->End();
  Seconds(0.75 + 1.0 + 0.5);  // presented, couch scene, first delivery camera with the bursts
  Shot("feel_fireworks_delivery.png");
  Seconds(2.5);  // the couch shot, the thumbs up
  Shot("feel_couch.png");
  Seconds(0.5);
  Shot("feel_fireworks_delivery_3s_later.png");
}

struct ShapeShot {
  const char* name;
  int width, height;
};

class ShapeShots : public ShotsTest, public ::testing::WithParamInterface<ShapeShot> {};

TEST_P(ShapeShots, CharacterCleanAndButtonScreens) {
  const ShapeShot shape = GetParam();
  Open(shape.width, shape.height);
  Seconds(2.0);
  Shot(std::string("feel_") + shape.name + "_character.png");
  EnterClean();
  Shot(std::string("feel_") + shape.name + "_clean.png");
  ToButtons();
  Shot(std::string("feel_") + shape.name + "_buttons.png");
}

INSTANTIATE_TEST_SUITE_P(Shots, ShapeShots,
                         ::testing::Values(ShapeShot{"portrait", 450, 720}, ShapeShot{"tall", 360, 840},
                                           ShapeShot{"ultrawide", 2520, 1080}),
                         [](const ::testing::TestParamInfo<ShapeShot>& p) { return std::string(p.param.name); });

}  // namespace
