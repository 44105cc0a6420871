/*
 * Runs position tweens and keyframe clips without a window and checks the values they write. The
 * scene is stepped at a fixed 1/60 s, so a frame count stands for a known time and the expected
 * values can be worked out by hand. Tweens are started straight on an element's rect; clips are
 * added to a player while the fixture is set up, then started by name and sampled as the scene
 * steps. The last test evaluates single tracks directly, with no scene at all.
 */
#include "engine/core/transform.h"
#include "engine/ui/clip_player.h"
#include "engine/ui/ui_tween.h"
#include "ui_fixture.h"

using eng::ClipProperty;

TEST_F(UiTest, AnchoredPositionTweenMovesTheElementOnFixedSteps) {
  auto& coin = Element("Coin", Corner({0, 0}, {20, 20}));
  auto& rt = *coin.GetComponent<eng::RectTransform>();
  scene.FinishBuild();
  Frames(1);
  bool done = false;
  eng::TweenAnchoredPosition(nullptr, rt, {300, 120}, 0.5f).SetEase(eng::Ease::Linear).OnComplete([&] { done = true; });
  // 30 frames of 1/60 s make 0.5 s; half-way after 15.
  Frames(15);
  EXPECT_NEAR(rt.anchoredPosition().x, 150, 1e-2);
  EXPECT_NEAR(rt.anchoredPosition().y, 60, 1e-2);
  EXPECT_NEAR(coin.transform().position().x, 150, 1e-2) << "the transform follows at once";
  EXPECT_FALSE(done);
  Frames(15);
  EXPECT_TRUE(done);
  // Compared exactly, unlike the half-way values: the finishing frame has to land on the target
  // itself, not on a sum of rounded steps.
  EXPECT_EQ(rt.anchoredPosition(), glm::vec2(300, 120));
  EXPECT_EQ(rt.ScreenRect().min, glm::vec2(300, 120));
}

TEST_F(UiTest, SnappingTweenLandsOnWholeUnitsAndDiesWithItsElement) {
  auto& coin = Element("Coin", Corner({0, 0}, {20, 20}));
  auto& rt = *coin.GetComponent<eng::RectTransform>();
  scene.FinishBuild();
  Frames(1);
  eng::TweenAnchoredPosition(nullptr, rt, {10, 10}, 1.0f, true).SetEase(eng::Ease::Linear);
  // Seven frames put the linear value at 10 * 7/60, about 1.17, so a tween that did not snap would
  // fail the rounding check below.
  Frames(7);
  const glm::vec2 p = rt.anchoredPosition();
  EXPECT_EQ(p, glm::round(p));
  scene.Destroy(coin);
  Frames(5);  // the tween is dropped with its target, never dereferenced
  EXPECT_EQ(scene.tweens().Count(), 0u);
}

namespace {
struct ClipFixture : UiTest {
  eng::ClipPlayer* player = nullptr;
  eng::GameObject* popup = nullptr;
  eng::GameObject* field = nullptr;

  void SetUp() override {
    popup = &Element("Popup", eng::RectDesc{.sizeDelta = {400, 300}});
    popup->AddComponent<eng::UiImage>();
    field = &Element("Field", Corner({0, 0}, {100, 40}), popup);
    field->AddComponent<eng::CanvasGroup>().alpha = 0.0f;
    player = &popup->AddComponent<eng::ClipPlayer>();
    player->AddClip(eng::UiClip{
        .name = "Open",
        .length = 0.5f,
        .tracks = {{.target = "", .property = ClipProperty::ScaleX, .keys = {{0, 0}, {0.5f, 1}}},
                   {.target = "", .property = ClipProperty::ScaleY, .keys = {{0, 0}, {0.5f, 1}}}}});
    // The AnchoredY keys are listed latest first, yet the sampling test expects 25 at 0.25 s, so
    // keys must be accepted in any order.
    player->AddClip(eng::UiClip{
        .name = "SmallOpen",
        .length = 1.0f,
        .tracks = {{.target = "Field", .property = ClipProperty::GroupAlpha, .keys = {{0, 0}, {1, 1}}},
                   {.target = "Field", .property = ClipProperty::AnchoredY, .keys = {{1, 100}, {0, 0}}}}});
    // Both tracks end at 0.25 s, in the same frame. The alpha must still reach 0 although that
    // frame also deactivates the object.
    player->AddClip(eng::UiClip{
        .name = "Close",
        .length = 0.25f,
        .tracks = {{.target = "", .property = ClipProperty::ColorA, .keys = {{0, 1}, {0.25f, 0}}},
                   {.target = "", .property = ClipProperty::Active, .keys = {{0, 1}, {0.25f, 0}}}}});
    scene.FinishBuild();
    Frames(1);
  }
};
}  // namespace

TEST_F(ClipFixture, AClipSamplesItsKeysOnGameTimeAndHoldsItsLastFrame) {
  ASSERT_TRUE(player->Play("SmallOpen"));
  auto& group = *field->GetComponent<eng::CanvasGroup>();
  auto& rt = *field->GetComponent<eng::RectTransform>();
  EXPECT_FLOAT_EQ(group.alpha, 0.0f) << "the first frame shows at once";
  struct Row {
    int frames;  // since Play, cumulative
    float alpha, y;
  };
  int ran = 0;
  for (const Row& r : {Row{15, 0.25f, 25}, Row{30, 0.5f, 50}, Row{60, 1.0f, 100}, Row{90, 1.0f, 100}}) {
    // The rows count frames from Play, so only the difference is stepped: 15, 15, 30 and 30. The
    // last row lies half a second past the clip's end.
    Frames(r.frames - ran);
    ran = r.frames;
    EXPECT_NEAR(group.alpha, r.alpha, 1e-4) << "after " << r.frames << " frames";
    EXPECT_NEAR(rt.anchoredPosition().y, r.y, 1e-2) << "after " << r.frames << " frames";
  }
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FLOAT_EQ(player->ClipLength("SmallOpen"), 1.0f);
}

TEST_F(ClipFixture, PlayingAnotherClipRestartsAndAnActiveTrackHidesTheObject) {
  player->Play("Open");
  Frames(15);
  EXPECT_NEAR(popup->transform().localScale().x, 0.5f, 1e-4);
  // Open is only half done here; Close must take over and count its own time from zero to finish
  // in 15 frames.
  player->Play("Close");
  EXPECT_TRUE(player->IsPlaying("Close"));
  Frames(15);
  EXPECT_FALSE(popup->activeSelf());
  EXPECT_FLOAT_EQ(popup->GetComponent<eng::UiImage>()->color.a, 0.0f);
}

TEST_F(ClipFixture, UnknownClipsAreReportedAndChangeNothing) {
  LogCapture log;
  EXPECT_FALSE(player->Play("Close 3"));
  EXPECT_FLOAT_EQ(player->ClipLength("Close 3"), 0.0f);
  EXPECT_TRUE(log.Contains("Close 3"));
  EXPECT_FALSE(player->isPlaying());
}

TEST(UiClip, KeysInterpolateLinearlySmoothlyOrInSteps) {
  eng::ClipTrack lin{.property = ClipProperty::AnchoredX, .keys = {{0, 0}, {1, 10}, {2, 0}}};
  eng::ClipTrack smooth = lin;
  smooth.smooth = true;
  eng::ClipTrack step{.property = ClipProperty::Active, .keys = {{0, 0}, {1, 1}}};
  EXPECT_FLOAT_EQ(eng::UiClip::Evaluate(lin, -1), 0);
  EXPECT_FLOAT_EQ(eng::UiClip::Evaluate(lin, 0.25f), 2.5f);
  EXPECT_FLOAT_EQ(eng::UiClip::Evaluate(lin, 1.5f), 5);
  EXPECT_FLOAT_EQ(eng::UiClip::Evaluate(lin, 9), 0);
  // Smooth easing is 3t² - 2t³: at 0.25 that is 0.1875 - 0.03125 = 0.15625 of the way from 0 to
  // 10.
  EXPECT_FLOAT_EQ(eng::UiClip::Evaluate(smooth, 0.25f), 10 * 0.15625f);
  // An Active track steps without any flag being set: it keeps the earlier key's value until the
  // next key's time is reached.
  EXPECT_FLOAT_EQ(eng::UiClip::Evaluate(step, 0.99f), 0);
  EXPECT_FLOAT_EQ(eng::UiClip::Evaluate(step, 1.0f), 1);
}
