// The sticker stage played through the real input path: the picker, choosing and committing
// stickers, cancelling, the stamp's drag, pinch and twist (fingers and mouse), and what the shell's
// paint surface holds afterwards.
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/texture.h"
#include "engine/ui/text.h"
#include "stickers_fixture.h"
#include "ui/how_to_play.h"

namespace {

constexpr float kPi = 3.14159265f;

bool Near(eng::Rgba8 a, eng::Rgba8 b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

}  // namespace

TEST_F(StickersTest, TheFirstStageLoadsTheStickersOnceOneButtonPerFrameAndALaterCustomerKeepsThem) {
  gm->SetController(game::Controller::XBox);
  gm->SelectStage(game::kStickerStage);
  EXPECT_TRUE(stage->spray);
  EXPECT_TRUE(Obj("Stages/5 Stickers/Spray Can").activeInHierarchy());
  EXPECT_FALSE(Obj(std::string(kScreen) + "/Stickers").activeSelf());
  // Entries appear one a frame, in catalogue order.
  size_t last = 0;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       (stage->stickers.empty() || stage->entries().size() < stage->stickers.size()) &&
       std::chrono::steady_clock::now() < until;) {
    Frames(1);
    EXPECT_LE(stage->entries().size(), last + 1);
    last = stage->entries().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(stage->entries().size(), stage->stickers.size());
  ASSERT_GE(stage->stickers.size(), 3u);
  for (size_t i = 0; i < stage->entries().size(); ++i) {
    const stickers::StickerButton* b = stage->entries()[i];
    EXPECT_EQ(b->id, int(i));
    EXPECT_EQ(Obj(Entry(int(i))).GetComponent<stickers::StickerButton>(), b);
    ASSERT_NE(b->bg, nullptr);
    EXPECT_EQ(b->bg->sprite.texture, stage->stickers[i].texture);
  }
  EXPECT_EQ(stage->loads(), 1);

  // The next customer: nothing is loaded again and the same buttons stay.
  const std::vector<stickers::StickerButton*> first = stage->entries();
  const size_t count = stage->stickers.size();
  gm->SelectStage(game::kButtonStage);
  Frames(2);
  gm->SelectStage(game::kStickerStage);
  Frames(30);
  EXPECT_EQ(stage->loads(), 1);
  EXPECT_EQ(stage->stickers.size(), count);
  EXPECT_EQ(stage->entries(), first);
  EXPECT_EQ(Obj(std::string(kScreen) + "/Stickers/Grid").children().size(), count);
}

TEST_F(StickersTest, ChoosingAStickerCommitsWhatTheStampShowsWhereItIsAndPutsTheNewOneAtTheResetPlace) {
  Enter();
  ToStickerMode();
  EXPECT_FALSE(Obj("Stages/5 Stickers/Spray Can").activeSelf());
  EXPECT_TRUE(Obj(std::string(kScreen) + "/Stickers").activeSelf());
  EXPECT_EQ(stage->decal->texture, stage->defaultIcon);
  Frames(2);
  const glm::vec3 reset = Aim().position();
  const eng::Image before = Surface();

  // The first choice commits the default icon at the reset place.
  ASSERT_TRUE(Press(Entry(0)));
  ExpectStamped(before, reset, *stage->defaultIcon);
  const eng::Image withIcon = Surface();
  EXPECT_EQ(stage->decal->texture, stage->stickers[0].texture);
  EXPECT_TRUE(Obj(kCancel).activeInHierarchy());
  EXPECT_TRUE(Obj(std::string(kScreen) + "/Hint").activeSelf());

  // Sticker A dragged aside: previews only, the surface keeps what it had.
  Drag({640, 330}, {0, 80});
  const glm::vec3 placeA = Aim().position();
  EXPECT_GT(placeA.x, reset.x + 0.2f);
  Frames(2);
  EXPECT_EQ(Compare(withIcon, Surface()).count, 0);

  // Choosing B stamps A where it was and shows B at the reset place.
  ASSERT_TRUE(Press(Entry(1)));
  ExpectStamped(withIcon, placeA, *stage->stickers[0].texture);
  const eng::Image withA = Surface();
  EXPECT_EQ(stage->decal->texture, stage->stickers[1].texture);
  EXPECT_LT(glm::length(Aim().position() - reset), 1e-5f);
  Frames(5);
  EXPECT_EQ(Compare(withA, Surface()).count, 0) << "nothing of B until it is committed";
  // The texture the shell shows holds the same: the icon and A, nothing of B's preview.
  EXPECT_EQ(Compare(withA, DumpShell()).count, 0);
}

TEST_F(StickersTest, CancelLeavesNothingAndALaterEndStampsTheDefaultIconAndEndsTheStage) {
  Enter();
  ToStickerMode();
  ASSERT_TRUE(Press(Entry(2)));
  Frames(1);
  const eng::Image chosen = Surface();
  ASSERT_TRUE(Press(kCancel));
  EXPECT_EQ(stage->decal->texture, stage->defaultIcon);
  EXPECT_FALSE(Obj(kCancel).activeInHierarchy());
  Frames(5);
  EXPECT_EQ(Compare(chosen, Surface()).count, 0);

  Drag({640, 330}, {0, 90});
  const glm::vec3 place = Aim().position();
  ASSERT_TRUE(Press(kDone));
  ExpectStamped(chosen, place, *stage->defaultIcon);
  EXPECT_FALSE(Obj(kScreen).activeSelf());
  Seconds(0.9);
  EXPECT_EQ(gm->currentStageIndex(), game::kStickerStage);
  Seconds(0.2);
  EXPECT_EQ(gm->currentStageIndex(), game::kButtonStage);
  EXPECT_FALSE(stamper->enabled());
}

TEST_F(StickersTest, ACommitWhileTheRayMissesIsPaintedAtTheFirstFrameWithAHit) {
  Enter();
  ToStickerMode();
  Frames(1);
  const eng::Image before = Surface();
  Aim().SetPosition(Aim().position() + glm::vec3(60.0f, 0.0f, 60.0f));  // over nothing at all
  stamper->CommitPaint();
  Frames(3);
  EXPECT_TRUE(stamper->paint);
  EXPECT_EQ(Compare(before, Surface()).count, 0);
  stamper->ResetPos();
  Frames(1);
  EXPECT_FALSE(stamper->paint);
  EXPECT_GT(Compare(before, Surface()).count, 500);
}

TEST_F(StickersTest, ADragMovesTheStickerWithTheFingerAndStopsAtTheRectangleWithoutChangingItsHeight) {
  Enter();
  ToStickerMode();
  Frames(1);
  const eng::Camera* cam = eng::Camera::Main(scene());
  ASSERT_NE(cam, nullptr);
  // Where the sticker lands on the shell's top, on screen.
  auto onScreen = [&] {
    const auto hit = eng::Physics::Raycast(scene(), Aim().position(), {0, -1, 0});
    EXPECT_TRUE(hit.has_value());
    return glm::vec2(cam->WorldToScreenPoint(hit ? hit->point : Aim().position()));
  };
  const float height = Aim().position().y;
  struct Case {
    glm::vec2 drag;
  };
  for (const Case& c : {Case{{70, 0}}, Case{{0, 60}}, Case{{-50, -40}}}) {
    const glm::vec2 start = onScreen();
    Drag({640, 330}, c.drag);
    const glm::vec2 moved = onScreen() - start;
    EXPECT_NEAR(moved.x, c.drag.x, 0.2f * glm::length(c.drag) + 2.0f) << c.drag.x << "," << c.drag.y;
    EXPECT_NEAR(moved.y, c.drag.y, 0.2f * glm::length(c.drag) + 2.0f) << c.drag.x << "," << c.drag.y;
  }
  // Up and to the right, far past the rectangle: world +X stops at the upper corner, -Z at the lower.
  Drag({640, 330}, {3000, 3000}, 20);
  EXPECT_FLOAT_EQ(Aim().position().x, stamper->corner1.x);
  EXPECT_FLOAT_EQ(Aim().position().z, stamper->corner2.y);
  EXPECT_FLOAT_EQ(Aim().position().y, height);
  Drag({640, 330}, {-3000, -3000}, 20);
  EXPECT_FLOAT_EQ(Aim().position().x, stamper->corner2.x);
  EXPECT_FLOAT_EQ(Aim().position().z, stamper->corner1.y);
  EXPECT_FLOAT_EQ(Aim().position().y, height);
}

TEST_F(StickersTest, TwoFingersResizeAndTurnTheStickerAndBothSurviveResetsStickerChangesAndDisabling) {
  Enter();
  ToStickerMode();
  ASSERT_TRUE(Press(Entry(0)));
  Frames(1);
  const glm::vec3 scale0 = stage->decal->scale;
  const float rot0 = stamper->rot.y;
  Touch(1, "down", {600, 360});
  Touch(2, "down", {700, 360});
  Frames(1);
  Touch(2, "move", {800, 360});  // 100 px apart → 200 px
  Frames(1);
  EXPECT_NEAR(stage->decal->scale.x, scale0.x * 2.0f, 1e-4f);
  EXPECT_NEAR(stage->decal->scale.z, scale0.z * 2.0f, 1e-4f) << "the projection depth grows with the sticker";
  Touch(2, "move", {600, 560});  // a quarter turn counter-clockwise about the first finger, same distance
  Frames(1);
  EXPECT_NEAR(stamper->rot.y, rot0 + (kPi / 2) * stickers::StampPainter::kTwistDegreesPerRadian, 1e-3f);
  EXPECT_NEAR(stage->decal->scale.x, scale0.x * 2.0f, 1e-4f);
  Touch(1, "up", {600, 360});
  Touch(2, "up", {600, 560});
  Frames(1);
  const glm::vec3 scale = stage->decal->scale;
  const float rot = stamper->rot.y;

  ASSERT_TRUE(Press(Entry(1)));
  ASSERT_TRUE(Press(kCancel));
  stamper->ResetPos();
  stamper->SetEnabled(false);
  Frames(1);
  stamper->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(stage->decal->scale, scale);
  EXPECT_EQ(stamper->rot.y, rot);
}

TEST_F(StickersTest, OnADesktopTheWheelResizesAndARightDragOrQAndETurn) {
  Enter();
  ToStickerMode();
  Frames(1);
  const glm::vec3 scale0 = stage->decal->scale;
  Send({{"cmd", "pointer"}, {"action", "move"}, {"x", 640}, {"y", 330}});
  Send({{"cmd", "wheel"}, {"notches", 2}});
  Frames(2);
  EXPECT_NEAR(stage->decal->scale.x, scale0.x * 1.21f, 1e-4f);
  Send({{"cmd", "wheel"}, {"notches", -2}});
  Frames(2);
  EXPECT_NEAR(stage->decal->scale.x, scale0.x, 1e-4f);

  const glm::vec3 place = Aim().position();
  const float rot0 = stamper->rot.y;
  Drag({640, 330}, {180, 0}, 6, 1);  // rightward: a quarter turn clockwise
  EXPECT_NEAR(stamper->rot.y, rot0 + 90.0f, 1e-2f);
  EXPECT_EQ(Aim().position(), place) << "a right drag does not move the sticker";

  Send({{"cmd", "key"}, {"key", "Q"}, {"action", "down"}});
  Frames(30);
  Send({{"cmd", "key"}, {"key", "Q"}, {"action", "up"}});
  Frames(1);
  EXPECT_NEAR(stamper->rot.y, rot0 + 90.0f - 45.0f, 0.1f) << "Q: counter-clockwise, a quarter turn a second";
  Send({{"cmd", "key"}, {"key", "E"}, {"action", "down"}});
  Frames(30);
  Send({{"cmd", "key"}, {"key", "E"}, {"action", "up"}});
  Frames(1);
  EXPECT_NEAR(stamper->rot.y, rot0 + 90.0f, 0.1f);
}

TEST_F(StickersTest, TheGestureHintShowsOnEnablingAndHidesAtTheNextPressAlsoOnAButton) {
  Enter();
  ToStickerMode();
  Frames(1);
  eng::GameObject& hint = *stamper->pinchLoop;
  EXPECT_TRUE(hint.activeSelf());
  ASSERT_TRUE(Press(Entry(0)));  // hides it as the press goes down, shows it again with the choice
  EXPECT_TRUE(hint.activeSelf());
  Send({{"cmd", "pointer"}, {"action", "down"}, {"x", 640}, {"y", 330}});
  Frames(1);
  EXPECT_FALSE(hint.activeSelf());
  Send({{"cmd", "pointer"}, {"action", "up"}, {"x", 640}, {"y", 330}});
  Frames(1);
  EXPECT_FALSE(hint.activeSelf());
  // A quick click (down and up within one frame) that chooses a sticker leaves the hint up.
  const nlohmann::json at = Send({{"cmd", "press"}, {"path", Entry(3)}});
  ASSERT_TRUE(at.value("ok", false));
  ASSERT_TRUE(Press(Entry(2)));
  Send({{"cmd", "pointer"}, {"action", "down"}, {"x", at["x"]}, {"y", at["y"]}});
  Send({{"cmd", "pointer"}, {"action", "up"}, {"x", at["x"]}, {"y", at["y"]}});
  Frames(1);
  EXPECT_EQ(stage->decal->texture, stage->stickers[3].texture);
  EXPECT_TRUE(hint.activeSelf());
}

TEST_F(StickersTest, ThePreviewLeavesTheShellUnchangedWhenTheStageEndsWithoutACommit) {
  Enter();
  Frames(1);
  const eng::Image before = Surface();
  ToStickerMode();
  Drag({640, 330}, {40, 30});
  Frames(2);
  gm->SelectStage(game::kButtonStage);
  Frames(3);
  EXPECT_FALSE(stamper->enabled());
  EXPECT_EQ(Compare(before, Surface()).count, 0);
  // The texture the shell shows, as the driver writes it.
  EXPECT_EQ(Compare(before, DumpShell()).count, 0);
}

TEST_F(StickersTest, SprayModeSpraysTheChosenColourOverTheShell) {
  Enter();
  Frames(1);
  const eng::Image before = Surface();
  const std::string colour = std::string(kScreen) + "/Spray Mode/Colours/Colour 5";
  ASSERT_TRUE(Press(colour));
  EXPECT_EQ(stage->sprayP->color, Obj(colour).GetComponent<eng::UiImage>()->color);
  const glm::vec3 mid = gm->GetCurrentControllerTransform()->position();
  Spray(mid - glm::vec3(0.25f, 0, 0), mid + glm::vec3(0.25f, 0, 0));
  const Diff sprayed = Compare(before, Surface());
  EXPECT_GT(sprayed.count, 200);
  // The middle of the stroke took on the colour.
  const glm::ivec2 texel = TexelBelow(mid);
  ASSERT_NE(texel.x, -1);
  const eng::Rgba8 got = Surface().At(texel.x, texel.y);
  const glm::vec4 want = stage->sprayP->color * 255.0f;
  EXPECT_TRUE(Near(got, {uint8_t(want.r), uint8_t(want.g), uint8_t(want.b), 255}, 40))
      << int(got.r) << "," << int(got.g) << "," << int(got.b);
  ToStickerMode();
  EXPECT_FALSE(Obj("Stages/5 Stickers/Spray Can").activeSelf());
  EXPECT_FALSE(Obj(std::string(kScreen) + "/Spray Mode").activeSelf());
}

// On the tablet model the seated base's screen lies over the middle of the shell's top. Stickers start
// beside it and are kept off it, however the player drags them, so none ends up hidden under it; the
// other models keep the reset place in the middle.
TEST_F(StickersTest, NoStickerEndsUpUnderTheTabletsScreenAndEachStaysWhereItShows) {
  Enter(game::Controller::NintendoSwitch);
  const eng::Image before = Surface();
  ToStickerMode();
  Frames(2);
  eng::Transform& shell = *gm->GetCurrentControllerTransform();
  const glm::vec2 half = stage->coveredTop[size_t(game::Controller::NintendoSwitch)];
  ASSERT_GT(half.x, 0.0f);
  // Where the aim point is in the shell's own frame, and whether a sticker there would show.
  auto clearOfTheScreen = [&] {
    const glm::vec3 local = shell.InverseTransformPoint(Aim().position());
    const float margin = 0.5f * stage->decal->scale.x - 1e-4f;
    return std::abs(local.x) >= half.x + margin || std::abs(local.z) >= half.y + margin;
  };
  EXPECT_TRUE(clearOfTheScreen()) << "the sticker starts beside the screen";
  EXPECT_NE(TexelBelow(Aim().position()).x, -1) << "and on the shell";
  const glm::vec3 start = Aim().position();
  ASSERT_TRUE(Press(Entry(0)));  // commits the default icon where it starts
  ExpectStamped(before, start, *stage->defaultIcon);
  // Dragged toward the middle from either side and left there: it stops at the screen's edge.
  const eng::Camera* cam = eng::Camera::Main(scene());
  const glm::vec2 middle(cam->WorldToScreenPoint(shell.position()));
  const glm::vec2 at(cam->WorldToScreenPoint(Aim().position()));
  Drag(middle, middle - at, 12);
  EXPECT_TRUE(clearOfTheScreen());
  EXPECT_NE(TexelBelow(Aim().position()).x, -1);
  ASSERT_TRUE(Press(Entry(1)));  // commits sticker 0 at the edge
  // Dragged on across the screen, it goes over to the pad on the other side.
  Drag(middle, (at - middle) * -1.6f, 12);
  EXPECT_TRUE(clearOfTheScreen());
  EXPECT_NE(TexelBelow(Aim().position()).x, -1);
  EXPECT_LT(shell.InverseTransformPoint(start).x * shell.InverseTransformPoint(Aim().position()).x, 0.0f);
  ASSERT_TRUE(Press(kDone));  // stamps sticker 1
  Frames(2);
  // Nothing painted under the screen; three stickers painted beside it.
  const eng::Image after = Surface();
  int underScreen = 0, painted = Compare(before, after).count;
  for (float u = -0.95f; u <= 0.95f; u += 0.05f) {
    for (float v = -0.9f; v <= 0.9f; v += 0.1f) {
      const glm::ivec2 t = TexelBelow(shell.TransformPoint({u * half.x, 0.0f, v * half.y}));
      if (t.x >= 0 && before.At(t.x, t.y) != after.At(t.x, t.y)) ++underScreen;
    }
  }
  EXPECT_EQ(underScreen, 0);
  EXPECT_GT(painted, 1500);

  // The controller pad model has nothing over its top: its stickers start in the middle.
  Frames(70);
  gm->SetController(game::Controller::XBox);
  gm->SelectStage(game::kStickerStage);
  ToStickerMode();
  const glm::vec3 local = gm->GetCurrentControllerTransform()->InverseTransformPoint(Aim().position());
  EXPECT_LT(std::abs(local.x) + std::abs(local.z), 0.1f);
}

// The stage's first-time tip tells what it opens with: spraying, and Done for the stickers after.
class StickerTipTest : public StickersTest {
 protected:
  StickerTipTest() { tipsSeen_ = false; }
};

TEST_F(StickerTipTest, TheTipSpeaksOfSprayingFirstAsTheStageOpensInSprayMode) {
  for (int s = 0; s < game::kStageCount; ++s)
    if (s != game::kStickerStage) game_->settings().SetInt("HowToPlay" + std::to_string(s), 1);
  Enter();
  const auto& tips = *Obj("UI/How To Play").GetComponent<screens::HowToPlay>();
  const std::string card = "UI/How To Play/Card";
  for (int i = 0; i < 120 && !(Obj(card).activeInHierarchy() && tips.showing() == game::kStickerStage); ++i) Frames(1);
  ASSERT_TRUE(Obj(card).activeInHierarchy());
  ASSERT_EQ(tips.showing(), game::kStickerStage);
  ASSERT_TRUE(stage->spray);
  EXPECT_TRUE(Obj(std::string(kScreen) + "/Spray Mode").activeInHierarchy());
  std::string text = Obj(card + "/Text").GetComponent<eng::Text>()->text;
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  const size_t spray = text.find("spray"), done = text.find("done"), sticker = text.find("sticker");
  ASSERT_NE(spray, std::string::npos) << text;
  ASSERT_NE(done, std::string::npos) << text;
  ASSERT_NE(sticker, std::string::npos) << text;
  EXPECT_LT(spray, sticker) << "spraying comes first: " << text;
}
