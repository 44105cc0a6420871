// A screen fit shrinks an element to the screen; on an element whose scale a clip animates it
// multiplies the clip's scale, frame after frame and after the clip ends, instead of replacing it.
#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/ui/clip_player.h"
#include "engine/ui/screen_fit.h"
#include "ui_fixture.h"

namespace {

TEST_F(UiTest, AScreenFitMultipliesAnAnimatedScaleAndOtherwiseSetsItsOwn) {
  // A 600-unit-wide card on a 400-pixel screen (a constant-size canvas: one pixel a unit), 10 units
  // margin: fitted to 380 / 600.
  ui.SetScreen({400, 800}, 96.0f);
  eng::GameObject& card = Element("Card", {.sizeDelta = {600, 300}});
  auto& fit = card.AddComponent<eng::ScreenFit>();
  fit.margin = 10.0f;
  fit.animatedScale = true;
  auto& player = card.AddComponent<eng::ClipPlayer>();
  eng::UiClip grow{.name = "Grow", .length = 0.5f};
  for (eng::ClipProperty axis : {eng::ClipProperty::ScaleX, eng::ClipProperty::ScaleY})
    grow.tracks.push_back({.target = "", .property = axis, .keys = {{0, 0.5f}, {0.5f, 1.0f}}});
  player.AddClip(std::move(grow));
  eng::GameObject& plain = Element("Plain", {.sizeDelta = {600, 300}});
  plain.AddComponent<eng::ScreenFit>().margin = 10.0f;
  scene.FinishBuild();
  const float f = 380.0f / 600.0f;

  player.Play("Grow");
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    SCOPED_TRACE(i);
    const float clip = eng::UiClip::Evaluate(player.clips[0].tracks[0], player.time());
    EXPECT_NEAR(card.transform().localScale().x, clip * f, 1e-5f);
    EXPECT_NEAR(card.transform().localScale().y, clip * f, 1e-5f);
  }
  Frames(30);  // the clip is over: the fit holds, never shrinking the card again and again
  EXPECT_FALSE(player.isPlaying());
  EXPECT_NEAR(card.transform().localScale().x, f, 1e-5f);
  fit.Fit();
  EXPECT_NEAR(card.transform().localScale().x, f, 1e-5f);
  EXPECT_NEAR(plain.transform().localScale().x, f, 1e-5f);

  // A size to fit given: the card fits it whatever its size now.
  fit.fitSize = {760, 300};
  Frames(1);
  EXPECT_NEAR(card.transform().localScale().x, 380.0f / 760.0f, 1e-5f);
}

}  // namespace
