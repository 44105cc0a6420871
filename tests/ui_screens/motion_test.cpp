// The interface motions on a fixed step, each as a table of frames: Shake, ShakeOnce, ColorLerp,
// CurveAnimator (with SetPosition) and the curve they read.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "ui/build/ui_data.h"
#include "ui/color_lerp.h"
#include "ui/curve.h"
#include "ui/curve_animator.h"
#include "ui/shake.h"

namespace {

using screens::Curve;

// Value equals time on this curve, so an expected blend can be read straight off the elapsed
// fraction.
const Curve kRise = Curve::Linear(0, 0, 1, 1);
// 0 up to 1 at the middle and back to 0, straight lines.
const Curve kTent({{0, 0, 2, 2}, {0.5f, 1, 2, -2}, {1, 0, -2, -2}});

// A key is written as time, value, incoming tangent, outgoing tangent. Between two keys with flat
// tangents the curve follows 3t² - 2t³, which gives 0.15625 at a quarter; on the tent the tangents
// match the slopes, so a quarter gives 0.25 * 2 = 0.5.
TEST(Curve, EvaluatesHermiteSegmentsAndHoldsItsEnds) {
  const Curve smooth({{1, 1, 0, 0}, {0, 0, 0, 0}});  // given out of order
  // Two keys share time 0.5, a segment of no length. The later one wins at that instant: 0 at
  // 0.49, 1 at 0.5.
  const Curve jump({{0, 0, 0, 0}, {0.5f, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 1, 0, 0}});
  struct Case {
    const Curve* curve;
    float t, want;
  } cases[] = {
      {&smooth, 0.5f, 0.5f}, {&smooth, 0.25f, 0.15625f}, {&smooth, -3, 0},  {&smooth, 7, 1},  {&kRise, 0.3f, 0.3f},
      {&kTent, 0.25f, 0.5f}, {&kTent, 0.75f, 0.5f},      {&jump, 0.49f, 0}, {&jump, 0.5f, 1}, {&jump, 0.75f, 1},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve->Evaluate(c.t), c.want, 1e-5f) << "t " << c.t;
  // A curve without keys has nothing to hold at its ends and reads as 0.
  EXPECT_EQ(Curve().Evaluate(0.3f), 0.0f);
  EXPECT_EQ(smooth.Evaluate(std::nanf("")), 0.0f) << "a NaN time reads the first key";
}

TEST(Curve, IsReadFromTheSceneDataOrLeftAsItWas) {
  Curve c = kRise;
  // A key may be given as two numbers or as four with its tangents; both forms can stand in one
  // list.
  ASSERT_TRUE(scene::ReadCurve(nlohmann::json::parse("[[0, 2], [1, 4, 1, 3]]"), c));
  ASSERT_EQ(c.keys().size(), 2u);
  EXPECT_EQ(c.keys()[1].outTangent, 3.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(0), 2.0f);
  // Refused in turn: a bare number, an empty list, a key of three numbers, a text value and a key
  // written as an object. The output curve must keep its old keys each time, so a caller can fill
  // in a default first.
  for (const char* bad : {"3", "[]", "[[0, 1, 2]]", "[[0, \"a\"]]", "[{\"t\": 0}]"}) {
    Curve keep = kRise;
    EXPECT_FALSE(scene::ReadCurve(nlohmann::json::parse(bad), keep)) << bad;
    EXPECT_EQ(keep.keys().size(), 2u) << bad;
    EXPECT_EQ(keep.Evaluate(0.5f), 0.5f) << bad;
  }
}

// One object in a bare scene, stepped at a fixed frame time.
class MotionTest : public ::testing::Test {
 protected:
  eng::GameObject& Object(glm::vec3 at) {
    eng::GameObject& o = scene_.CreateObject("Element");
    o.transform().SetPosition(at);
    return o;
  }
  void Step(double dt) { scene_.Step(dt); }
  eng::Scene scene_;
};

// The offset is (sin, cos) of time * frequency, scaled by the amplitude, so the element circles
// its start at a constant distance. With frequency 3 and amplitude 2 the first frame has an angle
// of 0.05 and already stands about (0.1, 2) away: there is no easing in.
TEST_F(MotionTest, ShakeCirclesItsStartByGameTime) {
  struct Case {
    float frequency, amplitude;
  } cases[] = {{3.0f, 2.0f}, {10.0f, 0.5f}, {3.0f, 0.0f}};
  for (const Case& c : cases) {
    // A new scene for each case starts game time at zero again, so one case cannot shift the phase
    // of the next.
    eng::Scene scene;
    eng::GameObject& o = scene.CreateObject("Element");
    const glm::vec3 start(4, 5, 6);
    o.transform().SetPosition(start);
    auto& shake = o.AddComponent<screens::Shake>();
    shake.frequency = c.frequency;
    shake.amplitude = c.amplitude;
    scene.FinishBuild();
    for (int f = 0; f < 40; ++f) {
      scene.Step(1.0 / 60);
      const double t = scene.time().time;
      const glm::vec3 p = o.transform().position();
      EXPECT_NEAR(p.x, start.x + std::sin(t * c.frequency) * c.amplitude, 1e-4) << "frame " << f;
      EXPECT_NEAR(p.y, start.y + std::cos(t * c.frequency) * c.amplitude, 1e-4) << "frame " << f;
      EXPECT_EQ(p.z, start.z);
      if (c.amplitude == 0.0f) {
        EXPECT_EQ(p, start) << "amplitude 0 keeps the start";
      }
    }
    // The centre must stay what it was; if it were taken again from the moved position, the
    // element would wander off.
    EXPECT_EQ(shake.startPos, start);
  }
}

// Each 2-second cycle moves for its first half second: 30 frames at 1/60 s, 5 at 0.1 s. A 0.6 s
// frame is longer than the whole burst but must still move once.
TEST_F(MotionTest, ShakeOnceMovesInBurstsAndRestsBetween) {
  // Frame time, and the number of frames that move in each burst.
  struct Case {
    double dt;
    int movesPerBurst;
  } cases[] = {{1.0 / 60, 30}, {0.1, 5}, {0.6, 1}};
  for (const Case& c : cases) {
    eng::Scene scene;
    eng::GameObject& o = scene.CreateObject("Element");
    o.transform().SetPosition({1, 1, 0});
    auto& shake = o.AddComponent<screens::ShakeOnce>();
    shake.frequency = 7.0f;
    shake.amplitude = 1.0f;
    scene.FinishBuild();
    // Frames in which the object moved, by 2-second cycle.
    std::vector<int> moves(3, 0);
    glm::vec3 last = o.transform().position();
    // The small margin absorbs the rounding of many added steps, which could otherwise let one
    // extra frame run past 6 s.
    while (scene.time().time < 6.0 - 1e-9) {
      scene.Step(c.dt);
      const glm::vec3 p = o.transform().position();
      // Resting means staying where the burst's last frame left the object. A jump back to the
      // start would count as a move and miss the sine value checked below.
      if (p != last) {
        // A frame that ends exactly on a boundary belongs to the cycle it closes: at 2.0 s, 1 -
        // 1e-6 truncates to 0.
        const size_t cycle = size_t(scene.time().time / 2.0 - 1e-6);
        if (cycle < moves.size()) ++moves[cycle];
        EXPECT_NEAR(p.x, 1 + std::sin(scene.time().time * 7.0), 1e-4) << "placed by game time, as Shake";
      }
      last = p;
    }
    for (int m : moves) EXPECT_EQ(m, c.movesPerBurst) << "dt " << c.dt;
  }
}

TEST_F(MotionTest, ShakeOnceIsNotStartedAgainWhenShownLater) {
  eng::GameObject& o = Object({0, 0, 0});
  auto& shake = o.AddComponent<screens::ShakeOnce>();
  shake.frequency = 5.0f;
  shake.amplitude = 1.0f;
  scene_.FinishBuild();
  Step(0.1);
  o.SetActive(false);
  Step(0.1);
  o.SetActive(true);
  // Read after the object is shown again but before any step, so every later movement counts. The
  // 5 seconds that follow outlast two full cycles and would reveal a restarted burst.
  const glm::vec3 rest = o.transform().position();
  for (int i = 0; i < 50; ++i) Step(0.1);
  EXPECT_EQ(o.transform().position(), rest);
}

TEST_F(MotionTest, ColorLerpFadesHoldsOneFrameAndStartsAgain) {
  eng::GameObject& o = Object({0, 0, 0});
  auto& image = o.AddComponent<eng::UiImage>();
  auto& lerp = o.AddComponent<screens::ColorLerp>();
  lerp.first = {0, 0, 0, 0};
  lerp.second = {1, 0.5f, 0.25f, 1};
  lerp.curve = kRise;
  lerp.timeToComplete = 1.0f;
  lerp.image = &image;
  scene_.FinishBuild();
  // The blend each frame at a quarter-second step: 0, .25, .5, .75, then the held frame, then 0 again.
  const float want[] = {0, 0.25f, 0.5f, 0.75f, 0.75f, 0, 0.25f};
  // The colour is written from the time before the step is added, so the first frame shows 0. At
  // this step the blend never reaches 1: the frame that finds the time used up keeps 0.75, and the
  // next starts from 0.
  for (float k : want) {
    Step(0.25);
    EXPECT_NEAR(image.color.r, k, 1e-5f);
    EXPECT_NEAR(image.color.g, 0.5f * k, 1e-5f);
    EXPECT_NEAR(image.color.a, k, 1e-5f);
  }
}

// The curve's value is limited to 0..1 before blending: 1.7 gives the second colour's red, 1.0,
// and -0.4 the first's, 0.2. A value of 0.5 gives 0.2 + 0.5 * 0.8 = 0.6.
TEST_F(MotionTest, ColorLerpNeverExtrapolatesPastItsColours) {
  struct Case {
    float curveValue;
    float wantRed;
  } cases[] = {{1.7f, 1.0f}, {-0.4f, 0.2f}, {0.5f, 0.6f}};
  for (const Case& c : cases) {
    eng::Scene scene;
    eng::GameObject& o = scene.CreateObject("Element");
    auto& image = o.AddComponent<eng::UiImage>();
    auto& lerp = o.AddComponent<screens::ColorLerp>();
    lerp.first = {0.2f, 0, 0, 1};
    lerp.second = {1, 0, 0, 1};
    // A single key holds its value at any time, so one step of any length shows the result.
    lerp.curve = Curve({{0, c.curveValue, 0, 0}});
    lerp.image = &image;
    scene.FinishBuild();
    scene.Step(0.1);
    EXPECT_NEAR(image.color.r, c.wantRed, 1e-5f) << "curve " << c.curveValue;
  }
}

// An axis that is on moves by its amount times the curve, added to its start: at a quarter the
// tent is 0.5, so x is 10 * 0.5 = 5 and y is 7 + 3 * 0.5 = 8.5. An axis that is off ignores the
// curve.
TEST_F(MotionTest, CurveAnimatorMovesAlongXAndBackKeepingY) {
  struct Case {
    bool x, y;
    // Local x and y at quarter cycles (the first frame is a quarter in).
    float wantX[4], wantY[4];
  } cases[] = {
      {true, false, {5, 10, 5, 0}, {7, 7, 7, 7}},
      {true, true, {5, 10, 5, 0}, {8.5f, 10, 8.5f, 7}},
      // With x off the X stands at the start plus xAmount, taken at the start.
      {false, true, {10, 10, 10, 10}, {8.5f, 10, 8.5f, 7}},
  };
  for (const Case& c : cases) {
    eng::Scene scene;
    eng::GameObject& o = scene.CreateObject("Element");
    o.transform().SetLocalPosition({0, 7, 3});
    auto& anim = o.AddComponent<screens::CurveAnimator>();
    anim.curve = kTent;
    anim.timeToComplete = 1.0f;
    anim.x = c.x;
    anim.y = c.y;
    anim.xAmount = 10.0f;
    anim.yAmount = 3.0f;
    scene.FinishBuild();
    // The second cycle must repeat the first exactly; a start taken again at the wrap would show
    // up here as drift.
    for (int cycle = 0; cycle < 2; ++cycle) {
      for (int q = 0; q < 4; ++q) {
        scene.Step(0.25);
        const glm::vec3 p = o.transform().localPosition();
        EXPECT_NEAR(p.x, c.wantX[q], 1e-4f) << "x " << c.x << " y " << c.y << " quarter " << q;
        EXPECT_NEAR(p.y, c.wantY[q], 1e-4f) << "x " << c.x << " y " << c.y << " quarter " << q;
        EXPECT_EQ(p.z, 3.0f);
      }
    }
  }
}

TEST_F(MotionTest, SetPositionGoesOnAroundTheNewPlaceFromTheSamePointOfTheCycle) {
  eng::GameObject& o = Object({0, 0, 0});
  auto& rect = o.AddComponent<eng::RectTransform>(eng::RectDesc{.anchoredPosition = {0, 0}, .sizeDelta = {10, 10}});
  auto& anim = o.AddComponent<screens::CurveAnimator>();
  anim.curve = kTent;
  anim.timeToComplete = 1.0f;
  anim.x = true;
  anim.xAmount = 8.0f;
  scene_.FinishBuild();
  Step(0.25);
  EXPECT_NEAR(o.transform().localPosition().x, 4.0f, 1e-4f);
  // The start and the target move together: 100 + 8 = 108. Only the place changes, so the next
  // quarter step reaches the peak at 0.5 and not the 0.25 point again.
  anim.SetPosition({100, 50});
  EXPECT_FLOAT_EQ(anim.time, 0.25f) << "the cycle is not restarted";
  EXPECT_EQ(anim.startXPosition, glm::vec3(100, 50, 0));
  EXPECT_FLOAT_EQ(anim.targetXPosition, 108.0f);
  Step(0.25);  // half way: the top of the tent
  EXPECT_NEAR(o.transform().localPosition().x, 108.0f, 1e-4f);
  EXPECT_NEAR(o.transform().localPosition().y, 50.0f, 1e-4f);
  // The rect has to agree with the transform, or the two would disagree about where the element
  // is.
  EXPECT_NEAR(rect.anchoredPosition().x, 108.0f, 1e-4f);
}

}  // namespace
