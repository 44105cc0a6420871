// The clean stage in the real game: the progress bar table, the opening motion that ignores readings,
// completion once per visit and the decoration selector one second later.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/audio/audio.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "game/audio_manager.h"
#include "tests/clean/clean_fixture.h"

namespace {

using game::Controller;

// Reads the width from the fill image's own rect, so a test can check the bar on screen apart from
// the percentage field it is meant to follow.
float BarWidth(stages::PainterAmount& a) {
  return a.fillImage->gameObject().GetComponent<eng::RectTransform>()->size().x;
}

TEST_F(CleanTest, BarWidthsAndCompletionFollowEachModelsThreshold) {
  struct Case {
    Controller model;
    const char* reading;
    float width;
    bool completes;
  };
  // Above a model's threshold T the expected width is 1000 - 900 * (reading - T) / (100 - T), with
  // T 62 for XBox, 55 for Playstation and 26 for NintendoSwitch. XBox at 81 gives 1000 - 900 * 19
  // / 38 = 550. Readings over 100 stay at width 100, and those at or below T, negative ones
  // included, stay at 1000 and complete.
  const Case cases[] = {
      {Controller::XBox, "100", 100, false},
      {Controller::XBox, "81", 550, false},
      {Controller::XBox, "63", 1000 - 900 / 38.0f, false},
      {Controller::XBox, "62", 1000, true},
      {Controller::XBox, "150", 100, false},
      {Controller::XBox, "10", 1000, true},
      {Controller::XBox, "-5", 1000, true},
      {Controller::Playstation, "56", 1000 - 900 / 45.0f, false},
      {Controller::Playstation, "55", 1000, true},
      {Controller::NintendoSwitch, "27", 1000 - 900 / 74.0f, false},
      {Controller::NintendoSwitch, "26", 1000, true},
      {Controller::NintendoSwitch, "55", 1000 - 900 * 29 / 74.0f, false},
  };
  EnterClean(Controller::XBox);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(game::ControllerName(c.model)) + " reading " + c.reading);
    // The model is swapped without entering the stage again, so the threshold has to be looked up
    // from the manager on each reading.
    gm().controller = c.model;
    // Re-arms the stage, because a completing case leaves canEnd false and the next row would
    // otherwise look completed too.
    stage().canEnd = true;
    amount().OnChangeCounter(c.reading);
    EXPECT_NEAR(amount().percentage, c.width, 0.01f);
    EXPECT_NEAR(BarWidth(amount()), c.width, 0.01f);
    EXPECT_EQ(!stage().canEnd, c.completes);
  }
}

TEST_F(CleanTest, ReadingsThatAreNotWholeNumbersChangeNothing) {
  EnterClean(Controller::XBox);
  // Starts half way along the bar, at 550. A bad string read as zero, or by its leading digits
  // (12, 6) or after its space (40), would fall below 62, fill the bar and complete the stage.
  amount().OnChangeCounter("81");
  for (const char* bad : {"", "abc", "12abc", "6.5", " 40"}) {
    amount().OnChangeCounter(bad);
    EXPECT_NEAR(amount().percentage, 550, 0.01f) << '"' << bad << '"';
    EXPECT_TRUE(stage().canEnd) << '"' << bad << '"';
  }
}

TEST_F(CleanTest, OpeningLiftsTheShellSendsTheBaseAwayAndIgnoresReadings) {
  EnterClean(Controller::Playstation, /*ready=*/false);
  EXPECT_EQ(game::GameManager::gameState, game::GameState::CleanController);
  EXPECT_EQ(stage().changeText->counters[0], &counter()) << "the change text follows the current shell";
  eng::Transform& shellT = shell().transform();
  eng::Transform& base = *gm().GetCurrentControllerTransformBase();
  const float y0 = shellT.position().y;
  // Taken before any reading, so that a completion sound during the opening would show up in the
  // later comparison.
  const int doneBefore = game::AudioManager::instance->sfxSource->playCount();
  Seconds(0.9);
  EXPECT_FLOAT_EQ(shellT.position().y, y0) << "1 s wait before the lift";
  amount().OnChangeCounter("10");  // a low reading during the opening
  // The highest point is tracked over the frames, since the shell may already be on its way down
  // when the loop ends. 42 frames are 0.7 s, which takes the 0.9 s to 1.6 s.
  float top = y0;
  for (int i = 0; i < 42; ++i) {  // to 1.6 s: lifted by one unit, then the base on its way
    Step(1);
    top = std::max(top, shellT.position().y);
  }
  EXPECT_FLOAT_EQ(top, y0 + 1.0f);
  EXPECT_GT(base.position().z, 0.5f);
  amount().OnChangeCounter("9");
  Seconds(0.8);  // 2.4 s: still coming down
  EXPECT_FALSE(stage().canEnd);
  EXPECT_FALSE(Obj("Stages/1 Clean/Tool").activeSelf());
  EXPECT_FALSE(Obj("UI/1 Clean Screen").activeSelf());
  // Now 2.6 s in, just past the 2.5 s motion.
  Seconds(0.2);
  EXPECT_FLOAT_EQ(shellT.position().y, y0);
  EXPECT_FLOAT_EQ(base.position().z, stages::CleanStage::kBaseAwayZ);
  EXPECT_TRUE(stage().canEnd);
  EXPECT_TRUE(Obj("Stages/1 Clean/Tool").activeSelf());
  EXPECT_TRUE(Obj("UI/1 Clean Screen").activeSelf());
  EXPECT_FALSE(Obj("UI/1 Clean Filler").activeSelf()) << "the readings during the opening completed nothing";
  EXPECT_EQ(game::AudioManager::instance->sfxSource->playCount(), doneBefore);
  // Completion happens inside the call itself, so no frame is stepped before the checks.
  amount().OnChangeCounter("8");  // the next reading after the motion completes
  EXPECT_FALSE(stage().canEnd);
  EXPECT_TRUE(Obj("UI/1 Clean Filler").activeSelf());
}

TEST_F(CleanTest, CompletionHappensOncePerVisitAndTheSelectorFollowsOneSecondLater) {
  EnterClean(Controller::XBox);
  eng::AudioSource& done = *game::AudioManager::instance->sfxSource;
  const int doneBefore = done.playCount();
  // Two below XBox's threshold of 62, so this one reading completes the stage.
  amount().OnChangeCounter("60");
  EXPECT_EQ(done.playCount(), doneBefore + 1);
  EXPECT_TRUE(Obj("UI/1 Clean Filler").activeSelf());
  EXPECT_FALSE(Obj("Stages/1 Clean/Tool").activeSelf()) << "tool put away at completion";
  EXPECT_FALSE(Obj("UI/1 Clean Screen").activeSelf()) << "bar hidden at completion";
  EXPECT_FALSE(Obj("Tools/Scraper").activeSelf());
  // The bursts play in front of the shell, towards the camera, not inside it.
  const glm::vec3 fw = Obj("Fireworks").transform().position(), at = shell().transform().position();
  const glm::vec3 toCamera = glm::normalize(Obj("Main Camera").transform().position() - at);
  // Distance and direction are checked apart: the first fixes how far the bursts are from the
  // shell, the second that they lie on the line to the camera.
  EXPECT_NEAR(glm::distance(fw, at), stage().fireworksTowardCamera, 1e-4f);
  EXPECT_GT(glm::dot(glm::normalize(fw - at), toCamera), 0.9999f);
  amount().OnChangeCounter("40");
  amount().OnChangeCounter("20");
  EXPECT_EQ(done.playCount(), doneBefore + 1) << "further low readings do nothing";
  // 0.95 s and then 0.1 s more put the two checks on either side of the one-second delay.
  Seconds(0.95);
  EXPECT_FALSE(Obj("UI/Stage Selector").activeSelf()) << "never before 1 s";
  Seconds(0.1);
  EXPECT_TRUE(Obj("UI/Stage Selector").activeSelf());
  EXPECT_EQ(gm().currentStageIndex(), 1) << "the stage stays current until a choice is made";
  gm().SelectStage(4);
  EXPECT_FALSE(Obj("UI/1 Clean Filler").activeSelf()) << "Done hides the filler";
}

}  // namespace
