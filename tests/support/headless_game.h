#pragma once
// Base fixture for tests of the whole game: the workshop exactly as the program builds it (every engine
// world included), headless on a fixed 1/60 s frame time, with its stored settings in a fresh folder,
// driven through the automation driver with the program's own hooks — so controls are pressed through
// the real input path, as a player would. Like a player, each test first accepts the terms on the page
// of the first start (a test of that page sets acceptTerms_ = false in its constructor).
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/driver.h"
#include "app/game_app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/paint/paint_brushes.h"
#include "engine/platform/settings.h"
#include "game/game_manager.h"
#include "game/game_types.h"

class HeadlessGameTest : public ::testing::Test {
 protected:
  static constexpr double kDt = 1.0 / 60.0;

  void SetUp() override { StartGame(app::DisplayMode::Headless); }
  // Makes the game with the given display (Offscreen renders, for screenshots) and its driver.
  void StartGame(app::DisplayMode display, int width = 1280, int height = 720) {
    dir_ = ::testing::TempDir() + "game_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_suite()->name() + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // One copy of the game per data folder: a game started again replaces the one before.
    driver_.reset();
    game_.reset();
    std::filesystem::remove_all(dir_);
    app::Options o;
    o.drive = true;
    o.display = display;
    o.width = width;
    o.height = height;
    o.dataDir = dir_;
    o.assetsDir = WORKSHOP_SOURCE_DIR;
    game_ = std::make_unique<app::GameApp>(o);
    ASSERT_TRUE(game_->ok()) << game_->error();
    driver_ = std::make_unique<app::Driver>(game_->scene(), game_->settings(), kDt, app::MakeDriverHooks(*game_));
    PastTheFirstStart();
  }
  // What a player does once: accept the terms and read the tips (each as its flag says).
  void PastTheFirstStart() {
    if (!acceptTerms_) return;
    AcceptTerms();
    if (tipsSeen_) PutTipsAway();
  }
  void TearDown() override {
    driver_.reset();
    game_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Runs one driver command; the answer as JSON (a test expecting a failure checks "ok" itself).
  nlohmann::json Command(const std::string& line) {
    const std::string answer = driver_->Handle(line);
    nlohmann::json j = nlohmann::json::parse(answer, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << answer;
    return j;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) game_->Step();
  }
  void Seconds(double s) { Frames(int(s / kDt + 0.5)); }
  // Taps an interface control through the real input path; false when it is not shown or is covered.
  // Presses a control through the real input path; a refusal's reason goes to the test's output.
  bool Press(const std::string& path) {
    const nlohmann::json answer = Command(R"({"cmd":"press","path":")" + path + R"("})");
    if (!answer.value("ok", false)) std::cerr << "press " << path << ": " << answer.dump() << "\n";
    return answer.value("ok", false);
  }
  // Presses "Accept" on the terms page, as a player does at the first start.
  void AcceptTerms() { ASSERT_TRUE(Press("UI/Terms/Card/Accept")) << "the terms page is not shown"; }
  eng::Scene& scene() { return game_->scene(); }
  eng::GameObject& Obj(const std::string& path) {
    eng::GameObject* o = scene().Find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }

  // A returning player: every stage's first-time tip counts as seen, and a tip already shown is put away
  // (a test of the tips sets tipsSeen_ = false in its constructor).
  void PutTipsAway() {
    for (int stage = 0; stage < game::kStageCount; ++stage)
      game_->settings().SetInt("HowToPlay" + std::to_string(stage), 1);
    if (eng::GameObject* card = scene().Find("UI/How To Play/Card"); card && card->activeInHierarchy()) {
      ASSERT_TRUE(Press("UI/How To Play/Card/Got it"));
    }
  }

  // Takes all the dirt off the current shell at once, with the scraping tool's own brush made big
  // enough to cover it (for pictures of a finished controller; the clean stage still has to end).
  void ScrapeShellClean() {
    auto* brush = Obj("Tools/Scraper/Painter").GetComponent<eng::SphereBrush>();
    ASSERT_NE(brush, nullptr);
    const float radius = brush->radius;
    brush->radius = 5.0f;
    eng::PaintHit hit;
    hit.point = game::GameManager::instance->GetCurrentControllerTransform()->position();
    brush->Fire(hit);
    brush->radius = radius;
  }

  bool acceptTerms_ = true;
  bool tipsSeen_ = true;
  std::string dir_;
  std::unique_ptr<app::GameApp> game_;
  std::unique_ptr<app::Driver> driver_;
};
