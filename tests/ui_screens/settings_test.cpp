// The screens a player expects around the game: the settings panel (sound, Escape, the terms), the
// first-time tips of each stage, and the window's remembered size.
#include <SDL.h>

#include "app/window_size.h"
#include "engine/audio/audio.h"
#include "engine/platform/settings.h"
#include "engine/ui/text.h"
#include "game/game_manager.h"
#include "tests/ui_screens/screens_fixture.h"
#include "ui/how_to_play.h"

namespace {

// Drives the whole headless game through the settings panel, the stage tips and the terms page,
// pressing controls by path and reading back labels, service state and visibility. Restart()
// rebuilds the game over the same data folder, so what a test expects after it has to come from
// what was stored there. It also destroys the old game's objects, which is why the helpers look
// theirs up on each call. The window test stands apart and needs only in-memory settings and a
// hidden SDL window.
class SettingsTest : public ScreensTest {
 protected:
  // Asks the audio service, not the button, so a label that changes while the sound does not is
  // caught.
  bool Muted() { return scene().GetService<eng::AudioSystem>()->muted(); }
  std::string SoundLabel() { return Obj("UI/Settings/Card/Sound/Label").GetComponent<eng::Text>()->text; }
  // The name goes into the JSON unescaped, so it must hold no quote or backslash.
  void Key(const char* key) { Command(std::string(R"({"cmd":"key","action":"tap","key":")") + key + R"("})"); }
  int Stage() { return game::GameManager::instance->currentStageIndex(); }
};

TEST_F(SettingsTest, SoundOffIsAppliedAtOnceAndSurvivesARestart) {
  EXPECT_FALSE(Muted());
  ASSERT_TRUE(Press("UI/HUD/Settings"));
  EXPECT_TRUE(Shown("UI/Settings"));
  EXPECT_EQ(SoundLabel(), "Sound: On");
  ASSERT_TRUE(Press("UI/Settings/Card/Sound"));
  EXPECT_TRUE(Muted());
  EXPECT_EQ(SoundLabel(), "Sound: Off");
  ASSERT_TRUE(Press("UI/Settings/Card/Close"));
  EXPECT_FALSE(Shown("UI/Settings"));

  Restart();
  EXPECT_TRUE(Muted()) << "applied at the start, before the first frame";
  // With 1 as the default, a missing key would read as on; 0 proves the choice was written.
  EXPECT_EQ(game_->settings().GetInt("SoundOn", 1), 0);
  ASSERT_TRUE(Press("UI/HUD/Settings"));
  EXPECT_EQ(SoundLabel(), "Sound: Off");
  ASSERT_TRUE(Press("UI/Settings/Card/Sound"));
  EXPECT_FALSE(Muted());
}

TEST_F(SettingsTest, EscapeOpensAndClosesThePanelWhichHoldsTheGameBack) {
  Key("Escape");
  EXPECT_TRUE(Shown("UI/Settings"));
  EXPECT_FALSE(Press("UI/0 Character Screen/Accept")) << "the panel covers the game";
  ASSERT_TRUE(Press("UI/Settings/Card/Terms"));
  EXPECT_EQ(State()["lastOpenedUrl"], kTermsUrl);
  Key("Escape");
  EXPECT_FALSE(Shown("UI/Settings"));
  // The same press was refused while the panel was open, so the panel was what blocked it.
  EXPECT_TRUE(Press("UI/0 Character Screen/Accept"));
}

class FirstStartSettingsTest : public SettingsTest {
 protected:
  // Set in the constructor because gtest runs SetUp() only after it.
  FirstStartSettingsTest() { acceptTerms_ = false; }
};

TEST_F(FirstStartSettingsTest, EscapeWaitsWhileTheTermsAreAsked) {
  Key("Escape");
  EXPECT_FALSE(Shown("UI/Settings"));
  AcceptTerms();
  Key("Escape");
  EXPECT_TRUE(Shown("UI/Settings"));
}

TEST_F(SettingsTest, EachStagesTipShowsTheFirstTimeOnly) {
  const std::string card = "UI/How To Play/Card";
  ASSERT_TRUE(Shown(card)) << "stage 0 begins at the first start";
  EXPECT_EQ(Obj(card + "/Title").GetComponent<eng::Text>()->text, "A new customer");
  // Stage 0's tip is left without Got it, yet counts as seen after the restart below.
  EXPECT_TRUE(Press("UI/0 Character Screen/Accept")) << "the tip is in nobody's way";
  Seconds(0.5);
  ASSERT_EQ(Stage(), 1);
  EXPECT_FALSE(Shown(card)) << "the clean stage's tip waits for its screen";
  Seconds(2.5);
  EXPECT_TRUE(Shown(card));
  EXPECT_EQ(Obj(card + "/Title").GetComponent<eng::Text>()->text, "Clean it");
  ASSERT_TRUE(Press(card + "/Got it"));
  EXPECT_FALSE(Shown(card));

  Restart();
  Seconds(0.5);
  EXPECT_FALSE(Shown(card)) << "stage 0's tip was seen";
  ASSERT_TRUE(Press("UI/0 Character Screen/Accept"));
  // As long as the 0.5 + 2.5 s after which this tip had come up above, so its absence is no early
  // look.
  Seconds(3.0);
  EXPECT_FALSE(Shown(card)) << "stage 1's tip was seen";

  // "Show the tips again" brings them back at the next stage.
  Restart();
  Seconds(0.5);
  ASSERT_TRUE(Press("UI/HUD/Settings"));
  ASSERT_TRUE(Press("UI/Settings/Card/Tips"));
  ASSERT_TRUE(Press("UI/Settings/Card/Close"));
  EXPECT_FALSE(Shown(card)) << "not before a stage begins";
  ASSERT_TRUE(Press("UI/0 Character Screen/Accept"));
  Seconds(3.0);
  EXPECT_TRUE(Shown(card));
  EXPECT_EQ(Obj(card + "/Title").GetComponent<eng::Text>()->text, "Clean it");
}

TEST(WindowSize, TheWindowOpensAtTheSizeItWasLeftAt) {
  auto settings = eng::Settings::InMemory();
  EXPECT_EQ(app::RememberedWindowSize(*settings, {1280, 720}), glm::ivec2(1280, 720)) << "nothing stored";
  settings->SetInt("WindowWidth", 100);
  settings->SetInt("WindowHeight", 5000);
  EXPECT_EQ(app::RememberedWindowSize(*settings, {1280, 720}), glm::ivec2(1280, 720)) << "out of range";

  // A real window on SDL's offscreen video driver.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  // SDL picks the video driver here, so the hint must come first. If it fails, only the window
  // part is skipped.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("size", 0, 0, 900, 640, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  // Replaces the rejected 100 and 5000; 900x640 also differs from the fallback, so it must come
  // from the window.
  app::RememberWindowSize(*settings, window);
  EXPECT_EQ(app::RememberedWindowSize(*settings, {1280, 720}), glm::ivec2(900, 640));
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
