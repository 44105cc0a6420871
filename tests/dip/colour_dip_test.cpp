#include <algorithm>
#include <cmath>
#include <set>

#include <glm/geometric.hpp>

#include "dip_fixture.h"
#include "engine/core/math.h"
#include "engine/paint/hit_sources.h"
#include "engine/paint/paint_brushes.h"
#include "engine/paint/paint_world.h"
#include "engine/platform/crypto.h"
#include "engine/platform/settings.h"
#include "stages/dip/build/dip_masks.h"
#include "stages/dip/marble_controller.h"

namespace {

const char* kColours = "UI/2 Colour Dip Screen/Colours/Colour ";

// Which of the given colours a texel is nearest to, or -1 when it is near none of them.
int Nearest(const eng::Rgba8& p, const std::vector<glm::vec4>& colours) {
  int best = -1;
  float bestD = 60.0f;
  for (size_t i = 0; i < colours.size(); ++i) {
    const glm::vec3 c = glm::vec3(colours[i]) * 255.0f;
    const float d = glm::length(glm::vec3(p.r, p.g, p.b) - c);
    if (d < bestD) {
      bestD = d;
      best = int(i);
    }
  }
  return best;
}

// The colour classes met on a circle of the liquid image (radius in uv units around the middle).
std::set<int> ClassesOnCircle(const eng::Image& img, float radius, const std::vector<glm::vec4>& colours) {
  std::set<int> seen;
  for (int k = 0; k < 360; ++k) {
    const float a = float(k) * 3.14159265f / 180.0f;
    const int x = int((0.5f + radius * std::cos(a)) * float(img.width));
    const int y = int((0.5f + radius * std::sin(a)) * float(img.height));
    seen.insert(Nearest(img.At(x, y), colours));
  }
  return seen;
}

// How far a picture is from looking the same turned a quarter about its middle (mean channel
// difference, 0..255): about nothing for rings, a lot once they are swirled.
double QuarterTurnDifference(const eng::Image& img) {
  double sum = 0;
  const int n = img.width;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const eng::Rgba8& a = img.At(x, y);
      const eng::Rgba8& b = img.At(n - 1 - y, x);
      sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
  }
  return sum / (3.0 * n * n);
}

TEST_F(DipTest, ThreeDropsStirredIntoMarbleAreWhatTheDippedShellWears) {
  Enter(2);
  Seconds(0.2);
  ASSERT_TRUE(LiquidPaint().active());
  for (int k : {1, 5, 3}) {
    ASSERT_TRUE(Press(kColours + std::to_string(k))) << k;
    Seconds(1.8);
  }
  const std::vector<glm::vec4> picked = {dipper->colors[0], dipper->colors[4], dipper->colors[2]};
  // Each drop painted a spot where it landed: a bullseye, the last colour in the middle, the first outside.
  const eng::Image rings = LiquidPaint().surface()->CommittedImage();
  EXPECT_EQ(Nearest(rings.At(rings.width / 2, rings.height / 2), picked), 2);
  EXPECT_EQ(ClassesOnCircle(rings, 0.2f, picked), std::set<int>{1}) << "an unstirred ring is one colour all round";
  ASSERT_TRUE(dipper->stirring);
  EXPECT_TRUE(Obj("UI/2 Colour Dip Screen/Stir Done").activeSelf());

  // Comb back and forth across the bowl with the real pointer.
  Pointer("move", 640, 380);
  Frames(1);
  Pointer("down", 640, 380);
  Frames(3);
  for (int pass = 0; pass < 6; ++pass) {
    const float y = 300.0f + 30.0f * float(pass);
    for (int i = 0; i <= 30; ++i) {
      const float t = float(i) / 30.0f;
      Pointer("move", pass % 2 ? 880.0f - 480.0f * t : 400.0f + 480.0f * t, y);
      Frames(1);
    }
  }
  Pointer("up", 640, 380);
  Frames(2);
  ASSERT_TRUE(Press("UI/2 Colour Dip Screen/Stir Done/Done"));
  EXPECT_FALSE(Obj("Room/Bowl/Stir Area/Stirrer").activeSelf());
  const eng::Image stirred = LiquidPaint().surface()->CommittedImage();
  ASSERT_TRUE(Press("UI/2 Colour Dip Screen/Dip Button/Dip"));
  // Paint that lands after the press must not reach the shell.
  paint().StampSphere({.radius = 3.0f, .color = {0, 1, 0, 1}}, Obj("Room/Bowl/Liquid").transform().position(), 1.0f,
                           {&LiquidPaint()});
  Seconds(2.6);

  const eng::Image& worn = *ShellTexture()->cpu();
  ASSERT_EQ(worn.width, stirred.width);
  ASSERT_EQ(worn.height, stirred.height);
  EXPECT_TRUE(worn.pixels == stirred.pixels) << "the shell wears the liquid as it was when dip was pressed";
  size_t counts[3] = {0, 0, 0};
  for (const auto& p : worn.pixels) {
    const int c = Nearest(p, picked);
    if (c >= 0) ++counts[c];
  }
  for (int c = 0; c < 3; ++c) EXPECT_GT(counts[c], worn.pixels.size() / 200) << "colour " << c;
  EXPECT_LT(QuarterTurnDifference(rings), 1.0);
  EXPECT_GT(QuarterTurnDifference(worn), 5.0) << "stirring swirls the rings into each other";
  Seconds(3.2);  // the shell is back in its place once the dip is over

  // The texture command dumps what the shell shows.
  const std::string out = ::testing::TempDir() + "dip_shell_" + std::to_string(::getpid()) + ".png";
  EXPECT_EQ(Send({{"cmd", "texture"}, {"path", "Controllers/XBox"}, {"slot", 0}, {"property", "_MainTex"}, {"out", out}})["ok"],
            true);
  EXPECT_TRUE(std::filesystem::exists(out));
  std::filesystem::remove(out);
}

struct DipCase {
  game::Controller model;
  glm::vec3 inDipper;  // the shell's local angles in the dipper
  glm::vec3 resting;   // its world angles at the end, as read back in [0, 360)
};

TEST_F(DipTest, TheDipRunsOnItsTimetableAndEachModelHangsAndRestsItsOwnWay) {
  const DipCase cases[] = {{game::Controller::XBox, {180, 0, 0}, {0, 0, 0}},
                           {game::Controller::Playstation, {180, 0, 0}, {0, 270, 0}},
                           {game::Controller::NintendoSwitch, {180, 90, 0}, {0, 270, 0}}};
  // Same turn, however the angles read back.
  auto near = [](const glm::quat& q, glm::vec3 euler) { return std::fabs(glm::dot(q, eng::EulerToQuat(euler))) > 1.0f - 1e-7f; };
  for (const DipCase& c : cases) {
    SCOPED_TRACE(game::ControllerName(c.model));
    if (gm->currentStageIndex() == 2) gm->SelectStage(6);
    Enter(2, c.model);
    Seconds(0.2);
    EXPECT_EQ(Liquid().GetInt("_Masked"), 0);
    eng::Transform& dipperT = Obj("Room/Bowl/Dip Rig/Dipper").transform();
    eng::Transform& shell = gm->GetCurrentControllerTransform()->gameObject().transform();
    const auto before = ShellTexture();
    const double t0 = Now();
    dipper->DipController();
    EXPECT_EQ(shell.parent(), &dipperT);
    EXPECT_TRUE(near(shell.localRotation(), c.inDipper));
    // First time each step is seen, in seconds after the press.
    double masked = -1, bottom = -1, textured = -1, hidden = -1, turned = -1, changed = -1;
    for (int f = 0; f < 60 * 7 && changed < 0; ++f) {
      Frames(1);
      const double t = Now() - t0;
      if (masked < 0 && Liquid().GetInt("_Masked") == 1) masked = t;
      if (bottom < 0 && glm::length(dipperT.localPosition() - dip::DipMotion::kDown) < 1e-5f) bottom = t;
      if (textured < 0 && ShellTexture() != before) textured = t;
      if (hidden < 0 && !dipperT.gameObject().activeSelf()) hidden = t;
      if (turned < 0 && hidden >= 0 && near(shell.rotation(), c.resting)) turned = t;
      if (changed < 0 && gm->currentStageIndex() == 6) changed = t;
    }
    const double slack = 4 * kDt;  // each tween begins in the frame after the one that made it
    EXPECT_NEAR(masked, 0.4, slack);
    EXPECT_NEAR(bottom, 1.0, slack);
    EXPECT_NEAR(textured, 2.5, slack);
    EXPECT_NEAR(hidden, 3.5, slack);
    EXPECT_NEAR(turned, 4.5, slack);
    EXPECT_NEAR(changed, 5.5, slack);
    EXPECT_TRUE(near(shell.rotation(), c.resting));
    EXPECT_TRUE(shell.gameObject().activeInHierarchy());
    EXPECT_EQ(shell.gameObject().Path(), std::string("Controllers/") + game::ControllerName(c.model));
    EXPECT_TRUE(Shell().ownsMaterial(0)) << "the image is on the shell's own material";
  }
}

TEST_F(DipTest, WithNothingUsableStoredTheShellKeepsItsTextureAndTheDipGoesOn) {
  std::vector<std::string> lines;
  eng::SetLogSink([&lines](eng::LogLevel, const char* tag, const std::string& m) { lines.push_back(std::string(tag) + ": " + m); });
  // The debug key J during the liquid's reset: the paint surface is off, so nothing is saved.
  Enter(2);
  Key("J");
  ASSERT_TRUE(dipper->dipping());
  const auto before = ShellTexture();
  Seconds(5.7);
  EXPECT_EQ(gm->currentStageIndex(), 6) << "the sequence went on to the button stage";
  EXPECT_EQ(ShellTexture(), before);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("keeps its texture") != std::string::npos; }));

  struct Bad {
    const char* what;
    std::optional<std::string> value;  // none: the key is removed
  };
  const Bad cases[] = {{"missing", std::nullopt},
                       {"empty", std::string()},
                       {"not Base64", std::string("this is *not* Base64!")},
                       {"not a PNG", eng::Base64Encode("plain words, no picture")}};
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.what);
    lines.clear();
    if (b.value) settings().SetString(dip::kDipImageKey, *b.value);
    else settings().DeleteKey(dip::kDipImageKey);
    dipper->SetTexture();
    EXPECT_EQ(ShellTexture(), before);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.rfind("dip: ", 0) == 0 && l.find("keeps its texture") != std::string::npos;
    }));
  }
}

TEST_F(DipTest, StirringLowersMovesAndRaisesTheStickAndClampsItToItsRectangle) {
  Enter(2);
  Seconds(0.2);
  for (int i = 0; i < 4; ++i) {
    Key("K");
    Seconds(1.1);
  }
  EXPECT_EQ(dipper->currentDip, 3) << "a fourth drop does nothing";
  ASSERT_TRUE(dipper->stirring);
  eng::Transform& stick = Obj("Room/Bowl/Stir Area/Stirrer").transform();
  auto& painter = *Obj("Room/Bowl/Stir Area/Stirrer/Tip").GetComponent<eng::ThroughHitSource>();
  EXPECT_TRUE(stick.gameObject().activeSelf());
  EXPECT_EQ(stick.localPosition(), glm::vec3(0.0f));
  EXPECT_FALSE(painter.enabled());

  Pointer("move", 600, 300);
  Frames(1);
  Pointer("move", 650, 320);  // moves in the same frame as the press: not followed in that frame
  Pointer("down", 650, 320);
  Frames(1);
  EXPECT_FLOAT_EQ(stick.localPosition().x, 0.0f);
  EXPECT_TRUE(painter.enabled());
  Pointer("move", 680, 300);  // held: +30 px right, -20 px down
  Frames(1);
  EXPECT_NEAR(stick.localPosition().x, 3.0f * dipper->sensitivity, 1e-5f);
  EXPECT_NEAR(stick.localPosition().z, -2.0f * dipper->sensitivity, 1e-5f);
  Pointer("move", 5000, 5000);
  Frames(1);
  EXPECT_FLOAT_EQ(stick.localPosition().x, dipper->corner1.x);
  EXPECT_FLOAT_EQ(stick.localPosition().z, dipper->corner1.y);
  Pointer("move", -5000, -5000);
  Frames(1);
  EXPECT_FLOAT_EQ(stick.localPosition().x, dipper->corner2.x);
  EXPECT_FLOAT_EQ(stick.localPosition().z, dipper->corner2.y);
  Pointer("up", -5000, -5000);
  Frames(1);
  EXPECT_FALSE(painter.enabled());
  Seconds(0.6);
  EXPECT_NEAR(stick.localPosition().y, 0.5f, 1e-5f);
}

TEST_F(DipTest, ReEnteringTheColourDipResetsDropsLiquidMaskAndCounter) {
  Enter(2, game::Controller::XBox);
  Seconds(0.2);
  for (int k : {2, 4, 6}) {
    ASSERT_TRUE(Press(kColours + std::to_string(k)));
    Seconds(1.8);
  }
  Key("J");
  Seconds(5.7);
  ASSERT_EQ(gm->currentStageIndex(), 6);
  EXPECT_EQ(Liquid().GetInt("_Masked"), 1);

  Enter(2, game::Controller::Playstation);
  EXPECT_EQ(dipper->currentDip, 0);
  EXPECT_EQ(Liquid().GetInt("_Masked"), 0);
  EXPECT_EQ(Liquid().GetTexture("_MainTex_2"), dipper->holeTextureP);
  EXPECT_FALSE(LiquidPaint().active()) << "the old paint is dropped at once";
  for (int i = 0; i < 3; ++i) {
    const eng::GameObject& drop = dipper->spheres[size_t(i)]->gameObject();
    EXPECT_FALSE(drop.activeSelf());
    EXPECT_FLOAT_EQ(drop.transform().localPosition().y, dip::Dipper::kDropStart[i]);
  }
  EXPECT_TRUE(Obj("UI/2 Colour Dip Screen/Colours").activeInHierarchy());
  EXPECT_FALSE(Obj("UI/2 Colour Dip Screen/Dip Button").activeSelf());
  EXPECT_TRUE(Obj("Room/Bowl/Drop Rig/Dropper").activeSelf());
  Seconds(0.15);
  ASSERT_TRUE(LiquidPaint().active());
  const eng::Image fresh = LiquidPaint().surface()->CommittedImage();
  EXPECT_TRUE(fresh.pixels == dipper->defaultTexture->cpu()->pixels) << "painting starts again from the clean liquid";
}

TEST_F(DipTest, TheStageAnnouncesDipColorsWithTheToolRunningAndHidesEverythingWhenDone) {
  bool toolOnAtBroadcast = false;
  eng::GameObject& tool = Obj("Stages/2 Colour Dip/Marble Controller");
  game::GameManager::onChangeState.push_back([&](game::GameState s) {
    if (s == game::GameState::DipColors) toolOnAtBroadcast = tool.activeInHierarchy();
  });
  Enter(2);
  EXPECT_TRUE(toolOnAtBroadcast);
  EXPECT_EQ(game::GameManager::gameState, game::GameState::DipColors);
  EXPECT_TRUE(Obj("Room/Bowl").activeSelf());
  ASSERT_TRUE(Press(kColours + std::string("1")));  // a drop is still falling when the stage ends
  gm->SelectStage(6);
  EXPECT_FALSE(Obj("Room/Bowl").activeSelf());
  EXPECT_FALSE(tool.activeSelf());
  EXPECT_FALSE(Obj("UI/2 Colour Dip Screen").activeSelf());

  auto* marble = tool.GetComponent<dip::MarbleController>();
  ASSERT_NE(marble, nullptr);
  marble->SelectColor(3);
  EXPECT_EQ(marble->firstColor->color, marble->colors[3]);
}

TEST(DipMasks, AFootprintIsCutAndRingedButNothingElse) {
  eng::MeshData square;
  square.positions = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
  square.indices = {0, 1, 2, 0, 2, 3};
  const eng::Image m = scene::HoleMaskImage(square, glm::mat4(1.0f), 1.0f, 64);
  auto value = [&](int x, int y) { return float(m.At(x, y).r) * float(m.At(x, y).a) / (255.0f * 255.0f); };
  EXPECT_GT(value(32, 32), 0.5f);   // the middle of the footprint is cut
  EXPECT_GT(value(17, 32), 0.5f);   // just inside its edge (the square spans texels 16..47)
  EXPECT_LT(value(15, 32), 0.5f);   // just outside: the darkened ring, not cut
  EXPECT_GT(value(15, 32), 0.0f);
  EXPECT_EQ(value(2, 2), 0.0f);     // far away: the plain liquid
}

}  // namespace
