/*
 * Checks the timing, easing, overlap and lifetime of tweens. A tween is made through the scene's
 * manager with an owner component and a target transform, and then moves only as Frames steps the
 * scene, 60 frames to the second. The fixture keeps owner and target on separate objects so that
 * either can be destroyed without the other. Values on the way are compared with a tolerance, end
 * values often exactly.
 */
#include <glm/gtx/norm.hpp>

#include "core_fixture.h"
#include "engine/core/math.h"

using eng::GameObject;

namespace {
class Owner : public eng::Component {};
}  // namespace

class TweenTest : public SceneTest {
 protected:
  void SetUp() override {
    target = &scene.CreateObject("T");
    ownerObj = &scene.CreateObject("O");
    owner = &ownerObj->AddComponent<Owner>();
    scene.FinishBuild();
  }
  eng::TweenManager& tw() { return scene.tweens(); }
  GameObject* target = nullptr;
  GameObject* ownerObj = nullptr;
  Owner* owner = nullptr;
};

TEST_F(TweenTest, MoveEndsExactlyOnTimeFollowingItsEasing) {
  struct Case {
    eng::Ease ease;
    float atHalf;  // eased progress at half time
  };
  // Moving from 0 to 10, the half-way x values are 5, 7.5, 0.3125 and 9.6875.
  for (const Case c : {Case{eng::Ease::Linear, 0.5f}, Case{eng::Ease::OutQuad, 0.75f},
                       Case{eng::Ease::InExpo, std::pow(2.0f, -5.0f)}, Case{eng::Ease::OutExpo, 1 - std::pow(2.0f, -5.0f)}}) {
    target->transform().SetPosition({0, 0, 0});
    tw().Move(owner, target->transform(), {10, 0, 0}, 1.0f).SetEase(c.ease);
    Frames(30);
    EXPECT_NEAR(target->transform().position().x, 10 * c.atHalf, 1e-3) << int(c.ease);
    // Frame 59 must still fall short, even for OutExpo, which is by then at about 9.99. Frame 60
    // must give exactly 10, with no rounding left over, and remove the tween in that same frame.
    Frames(29);
    EXPECT_LT(target->transform().position().x, 10.0f);
    Frames(1);
    EXPECT_EQ(target->transform().position().x, 10.0f);
    EXPECT_EQ(tw().Count(), 0u);
  }
}

TEST_F(TweenTest, DelayCompletionAndDefaultEasing) {
  bool done = false;
  tw().MoveY(owner, target->transform(), 4, 0.5f).Delay(0.5f).OnComplete([&] { done = true; });
  Frames(30);
  EXPECT_NEAR(target->transform().position().y, 0.0f, 1e-4);
  // 45 frames are 0.75 s: the delay of 0.5 s and half of the 0.5 s move.
  Frames(15);
  EXPECT_NEAR(target->transform().position().y, 4 * 0.75f, 1e-3) << "OutQuad is the default";
  EXPECT_FALSE(done);
  Frames(15);
  EXPECT_TRUE(done);
  EXPECT_EQ(target->transform().position().y, 4.0f);
}

TEST_F(TweenTest, OneAxisTweensLeaveTheOtherAxesToOthersAndTheLastMadeWins) {
  // Both tweens run on one transform at the same time, so neither may write back the axes it does
  // not own.
  tw().MoveX(owner, target->transform(), 5, 1).SetEase(eng::Ease::Linear);
  tw().MoveZ(owner, target->transform(), -5, 1).SetEase(eng::Ease::Linear);
  Frames(60);
  EXPECT_EQ(target->transform().position(), glm::vec3(5, 0, -5));
  tw().Move(owner, target->transform(), {1, 1, 1}, 1);
  tw().Move(owner, target->transform(), {2, 2, 2}, 1);
  Frames(60);
  EXPECT_EQ(target->transform().position(), glm::vec3(2, 2, 2));
}

TEST_F(TweenTest, RotateTakesTheShortestWay) {
  target->transform().SetEulerAngles({0, 350, 0});
  tw().Rotate(owner, target->transform(), {0, 10, 0}, 1).SetEase(eng::Ease::Linear);
  Frames(30);
  const float y = target->transform().eulerAngles().y;
  // The turn is 20 degrees through 360, and rounding can leave the middle a hair on either side of
  // 0. Blending the plain numbers would give 180.
  EXPECT_TRUE(y < 1e-3f || y > 359.999f) << "half way from 350 to 10 is 0, not 180: got " << y;
  Frames(30);
  EXPECT_NEAR(target->transform().eulerAngles().y, 10, 1e-3);
}

TEST_F(TweenTest, ShakeWandersAndEndsWhereItBegan) {
  target->transform().SetLocalPosition({1, 2, 3});
  tw().ShakePosition(owner, target->transform(), {.duration = 1.5f, .strength = 0.1f, .vibrato = 5});
  float maxOff = 0;
  // 1.5 s are 90 frames: 89 are measured for their offset, and the last must restore the starting
  // position exactly.
  for (int i = 0; i < 89; ++i) {
    Frames(1);
    maxOff = std::max(maxOff, glm::length(target->transform().localPosition() - glm::vec3(1, 2, 3)));
  }
  EXPECT_GT(maxOff, 0.02f);
  EXPECT_LE(maxOff, 0.1001f);
  Frames(1);
  EXPECT_EQ(target->transform().localPosition(), glm::vec3(1, 2, 3));
}

TEST_F(TweenTest, TweensOutliveADisabledOwnerButNotADestroyedTargetOrOwner) {
  owner->SetEnabled(false);
  tw().MoveX(owner, target->transform(), 3, 0.5f);
  Frames(30);
  EXPECT_EQ(target->transform().position().x, 3.0f);

  bool called = false;
  tw().MoveX(owner, target->transform(), 9, 1).OnComplete([&] { called = true; });
  scene.Destroy(*target);
  // One frame more than the full second, so a tween still alive would have completed and called
  // back.
  Frames(61);
  EXPECT_FALSE(called);
  EXPECT_EQ(tw().Count(), 0u);

  GameObject& other = scene.CreateObject("Other");
  tw().MoveX(owner, other.transform(), 9, 1).OnComplete([&] { called = true; });
  scene.Destroy(*ownerObj);
  Frames(1);  // the destroy lands at the end of this frame
  // Read after that frame, because the tween may still move the object until its owner is gone.
  const float x = other.transform().position().x;
  Frames(60);
  EXPECT_FALSE(called);
  EXPECT_EQ(other.transform().position().x, x);
}

TEST_F(TweenTest, KillStopsWithoutCompletion) {
  bool called = false;
  eng::TweenRef t = tw().MoveX(owner, target->transform(), 9, 1).OnComplete([&] { called = true; });
  Frames(10);
  t.Kill();
  // Kill takes effect at once, before another frame. The 60 frames below run past the tween's
  // natural end to show that the callback stays silent.
  EXPECT_FALSE(t.IsActive());
  Frames(60);
  EXPECT_FALSE(called);
}
