#pragma once
// Whole-game tests of the interface screens: the program's workshop, headless, with the deployment
// settings the screens read (the store identifier and the terms address) and no developer's deploy.json.
#include <cstdlib>
#include <string>

#include "engine/core/game_object.h"
#include "support/headless_game.h"

// Sets environment variables for the life of the object and puts back what was there.
class ScopedEnv {
 public:
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class ScreensTest : public HeadlessGameTest {
 protected:
  ScreensTest() { tipsSeen_ = false; }
  static constexpr const char* kAppId = "com.example.workshop";
  static constexpr const char* kTermsUrl = "https://example.com/workshop/terms.html";

  void SetUp() override {
    env_.Set("WORKSHOP_CONFIG_DIR", ::testing::TempDir() + "no_deploy_config");
    env_.Set("WORKSHOP_APPLICATION_ID", kAppId);
    env_.Set("WORKSHOP_TERMS_URL", kTermsUrl);
    HeadlessGameTest::SetUp();
  }
  // Builds the game again over the same data folder, as a restart of the program.
  void Restart() {
    driver_.reset();
    game_.reset();
    app::Options o;
    o.drive = true;
    o.display = app::DisplayMode::Headless;
    o.dataDir = dir_;
    game_ = std::make_unique<app::GameApp>(o);
    driver_ = std::make_unique<app::Driver>(game_->scene(), game_->settings(), kDt, app::MakeDriverHooks(*game_));
  }
  bool Shown(const std::string& path) { return Obj(path).activeInHierarchy(); }
  nlohmann::json State() { return Command(R"({"cmd":"state"})"); }

  ScopedEnv env_;
};
