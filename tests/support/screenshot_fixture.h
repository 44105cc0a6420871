#pragma once
// Documentation screenshots from a whole-game fixture: the game renders offscreen, and the test runs
// only when WORKSHOP_SHOTS names the folder the pictures go to. `Base` is a fixture derived from
// HeadlessGameTest; its Bind(), when it has one, finds its handles in the game just made.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/game_app.h"
#include "support/offscreen_gl.h"

template <class Base>
class ScreenshotTest : public Base {
 protected:
  void SetUp() override {
    const char* out = std::getenv("WORKSHOP_SHOTS");
    if (!out) GTEST_SKIP() << "set WORKSHOP_SHOTS to a folder to render the screenshots";
    out_ = out;
    std::filesystem::create_directories(out_);
    this->StartGame(app::DisplayMode::Offscreen);
    KeepTheGlDriverLoaded();
    this->Frames(1);
    if constexpr (requires { this->Bind(); }) this->Bind();
  }
  // Writes the frame as it stands to `name` in the screenshot folder.
  void Shot(const std::string& name) {
    const nlohmann::json cmd = {{"cmd", "screenshot"}, {"out", out_ + "/" + name}};
    EXPECT_TRUE(this->Command(cmd.dump()).value("ok", false)) << name;
  }

  std::string out_;
};
