#include "app/game_app.h"

#include <cstdio>

#include "app/driver.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/settings.h"
#include "engine/platform/user_dirs.h"
#include "scene/workshop_scene.h"

namespace app {

GameApp::GameApp(const Options& options) : options_(options) {
  const std::string dataDir = options.dataDir.empty() ? eng::UserDataDir() : options.dataDir;
  settings_ = eng::Settings::Open(dataDir + "/settings.db");
  audio_ = std::make_unique<eng::AudioSystem>(options.display == DisplayMode::Headless || options.drive);
  scene_ = std::make_unique<eng::Scene>(/*seed=*/1);
  eng::Settings* settings = settings_.get();
  // The frame's setting changes are committed once, after everything else in the frame.
  scene_->AddPhaseHook(eng::FramePhase::AfterDestroy, [settings] { settings->EndFrame(); });
  scene::BuildWorkshop(*scene_, {.settings = settings_.get(), .audio = audio_.get(), .assetRoot = scene::AssetRoot()});
}

GameApp::~GameApp() {
  scene_.reset();  // components may still write settings while they are torn down
  if (settings_) settings_->Save();
}

void GameApp::Step() { scene_->Step(options_.frameTime); }

int RunGame(const Options& options) {
  if (options.display != DisplayMode::Headless) {
    eng::LogError("app", "this build has no renderer yet: run with --headless or --drive");
    return 1;
  }
  GameApp game(options);
  if (options.drive) {
    Driver driver(game.scene(), game.settings(), options.frameTime);
    return RunDriverLoop(driver);
  }
  eng::LogError("app", "nothing to do headless without --drive or --autoplay");
  return 2;
}

}  // namespace app
