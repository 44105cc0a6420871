/*
 * Runs the pattern dip stage in the headless game, from filling the picker to the shell wearing
 * the chosen pattern. Patterns decode in real time while the game runs on a fixed frame time, so
 * each test first steps frames until twelve buttons exist and only then checks textures or presses
 * entries. The first test compares the picker across repeated visits; the second follows one
 * choice through the liquid, the timed dip and the shell, then enters the stage again.
 */
#include <chrono>
#include <cmath>
#include <thread>

#include "dip_fixture.h"
#include "engine/core/math.h"
#include "engine/ui/ui_image.h"
#include "stages/dip/texture_button.h"

namespace {

const char* kGrid = "UI/3 Texture Dip Screen/Patterns/Grid/";
const char* kCatalogueOrder[] = {"marble", "camouflage", "carbon", "stripes", "galaxy", "checks",
                                 "waves",  "dots",       "tiedye", "honeycomb", "leopard", "zigzag"};

// The catalogue decodes on a worker thread, in real time: step the game until the picker is filled.
#define WAIT_FOR_PATTERNS()                                                                          \
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);                     \
       simple->buttons().size() < 12 && std::chrono::steady_clock::now() < until;) {                  \
    Frames(1);                                                                                        \
    std::this_thread::sleep_for(std::chrono::milliseconds(2));                                        \
  }

// The first entry has no number, so 0 gives "Pattern" and 3 gives "Pattern (3)", each under the
// grid's path.
std::string Entry(int i) { return std::string(kGrid) + (i == 0 ? "Pattern" : "Pattern (" + std::to_string(i) + ")"); }

TEST_F(DipTest, PatternsLoadOnceAndEveryVisitHasOneButtonPerPatternInCatalogueOrder) {
  Enter(3);
  gm->SelectStage(3);  // a second visit before the first load is done must not load again
  // The wait gives up after 30 real seconds without failing by itself; the size check below
  // catches a load that never finished.
  WAIT_FOR_PATTERNS();
  // Half a second more lets a wrongly started second load show up as extra textures before they
  // are counted.
  Seconds(0.5);
  ASSERT_EQ(simple->textures.size(), 12u);
  // These are copies of the pointer lists, so the later comparisons demand the very same objects,
  // not just equal names or counts.
  const auto firstTextures = simple->textures;
  const auto firstButtons = simple->buttons();
  for (int visit = 0; visit < 3; ++visit) {
    SCOPED_TRACE(visit);
    ASSERT_EQ(simple->textures.size(), 12u);
    ASSERT_EQ(simple->buttons().size(), 12u);
    EXPECT_EQ(simple->textures, firstTextures);
    EXPECT_EQ(simple->buttons(), firstButtons);
    EXPECT_EQ(Obj("UI/3 Texture Dip Screen/Patterns/Grid").transform().children().size(), 12u);
    for (int i = 0; i < 12; ++i) {
      const dip::TextureButton* b = simple->buttons()[size_t(i)];
      EXPECT_EQ(b->id, i);
      EXPECT_EQ(b->tex->texture, simple->textures[size_t(i)]);
      EXPECT_NE(simple->textures[size_t(i)]->name.find(kCatalogueOrder[i]), std::string::npos)
          << simple->textures[size_t(i)]->name;
      EXPECT_EQ(&b->gameObject(), &Obj(Entry(i)));
    }
    gm->SelectStage(6);
    Enter(3);
    Seconds(0.5);
  }
}

TEST_F(DipTest, ThePatternDipShowsTheChoiceOnTheLiquidAndPutsTheLastChoiceOnTheShell) {
  Enter(3, game::Controller::Playstation);
  WAIT_FOR_PATTERNS();
  EXPECT_EQ(Liquid().mainTexture(), simple->defaultTexture);
  EXPECT_EQ(Liquid().GetInt("_Masked"), 0);
  EXPECT_EQ(Liquid().GetTexture("_MainTex_2"), simple->holeTextureP);
  EXPECT_FALSE(LiquidPaint().active());
  EXPECT_FALSE(Obj("UI/3 Texture Dip Screen/Dip Button").activeSelf()) << "no dip before a choice";
  ASSERT_TRUE(Press(Entry(3)));
  EXPECT_EQ(Liquid().mainTexture(), simple->textures[3]);
  EXPECT_TRUE(Obj("UI/3 Texture Dip Screen/Dip Button").activeSelf());
  ASSERT_TRUE(Press(Entry(1)));
  EXPECT_EQ(simple->selectedId, 1);
  EXPECT_EQ(Liquid().mainTexture(), simple->textures[1]);

  const double t0 = Now();
  ASSERT_TRUE(Press("UI/3 Texture Dip Screen/Dip Button/Dip"));
  EXPECT_FALSE(Obj("UI/3 Texture Dip Screen/Patterns").activeSelf());
  eng::Transform& shell = gm->GetCurrentControllerTransform()->gameObject().transform();
  // A quaternion and its negative are the same turn, hence the absolute value; 0.9999 allows about
  // 1.6 degrees of difference.
  EXPECT_GT(std::fabs(glm::dot(shell.localRotation(), eng::EulerToQuat({180, 0, 0}))), 0.9999f) << "upside down";
  double masked = -1;
  // The 7 second limit ends the loop even if the stage never changes.
  while (gm->currentStageIndex() == 3 && Now() - t0 < 7) {
    Frames(1);
    // Only the first masked frame is recorded; if none comes, -1 remains and the timing check
    // fails.
    if (masked < 0 && Liquid().GetInt("_Masked") == 1) masked = Now() - t0;
  }
  EXPECT_NEAR(masked, 0.4, 3 * kDt);
  EXPECT_NEAR(Now() - t0, 5.5, 5 * kDt);
  EXPECT_EQ(gm->currentStageIndex(), 6);
  EXPECT_EQ(ShellTexture(), simple->textures[1]) << "the pattern itself, no copy";
  EXPECT_NEAR(shell.eulerAngles().y, 270.0f, 0.05f);

  // The next visit starts plain again and keeps the last choice.
  Enter(3);
  EXPECT_EQ(Liquid().mainTexture(), simple->defaultTexture);
  EXPECT_EQ(Liquid().GetInt("_Masked"), 0);
  EXPECT_EQ(simple->selectedId, 1);
  EXPECT_TRUE(Obj("UI/3 Texture Dip Screen/Patterns").activeInHierarchy());
}

}  // namespace
