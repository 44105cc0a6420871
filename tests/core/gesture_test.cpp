/*
 * Drives the pan, scale and rotate recognisers with fed touches, mouse and keys, and checks the
 * states and changes they report. Events go into Input first, BeginFrame makes them the current
 * frame, and GestureHost::Update then lets the recognisers call their handlers. The rig records
 * these calls for one frame at a time. Besides single gestures, the tests cover which recognisers
 * may share fingers, presses that are ignored, destruction during a callback and the place of
 * gestures within a scene frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/scene.h"
#include "engine/input/gestures.h"
#include "engine/input/input.h"

namespace {

using eng::GestureState;
using Action = eng::Input::TouchAction;
constexpr float kPi = 3.14159265f;

// Input plus a host, stepped a frame at a time, with every handler call recorded.
struct GestureRig {
  eng::Input input;
  // Tests declare their recognisers after the rig, so those are destroyed first and can still
  // unregister from a living host.
  eng::GestureHost host;
  struct Call {
    std::string who;
    GestureState state;
    glm::vec2 focus, delta;
    float scale, rotation;
  };
  std::vector<Call> calls;

  template <class G>
  void Watch(G& g, std::string who) {
    host.Add(g);
    g.SetStateUpdateHandler([this, who](eng::Gesture& base) {
      // Scale starts at 1 and rotation at 0, the values that leave Product and Sum unchanged, so
      // calls from other kinds of recogniser do not distort a total. The handler captures the rig,
      // which must stay in place.
      Call c{who, base.state(), base.focus(), {0, 0}, 1.0f, 0.0f};
      if (auto* p = dynamic_cast<eng::PanGesture*>(&base)) c.delta = p->deltaPosition();
      if (auto* s = dynamic_cast<eng::ScaleGesture*>(&base)) c.scale = s->deltaScale();
      if (auto* r = dynamic_cast<eng::RotateGesture*>(&base)) c.rotation = r->deltaRotation();
      calls.push_back(c);
    });
  }
  void Frame(float dt = 1.0f / 60.0f) {
    // Clearing first means `calls` holds just the latest frame. Anything to be checked must be
    // read before the next Frame.
    calls.clear();
    input.BeginFrame();
    host.Update(input, dt);
  }
  std::vector<GestureState> StatesOf(const std::string& who) const {
    std::vector<GestureState> out;
    for (const Call& c : calls)
      if (c.who == who) out.push_back(c.state);
    return out;
  }
  // Scale changes are factors and compound, so a frame with several calls is judged by their
  // product: 1.1 twice gives 1.21.
  float Product(const std::string& who) const {
    float p = 1.0f;
    for (const Call& c : calls)
      if (c.who == who) p *= c.scale;
    return p;
  }
  float Sum(const std::string& who) const {
    float s = 0.0f;
    for (const Call& c : calls)
      if (c.who == who) s += c.rotation;
    return s;
  }
};

using States = std::vector<GestureState>;

TEST(GestureTest, APanGoesThroughItsStatesAndReportsMovementSinceTheLastUpdate) {
  GestureRig rig;
  eng::PanGesture pan;
  rig.Watch(pan, "pan");
  rig.input.FeedTouch(1, Action::Down, 100, 200);
  rig.Frame();
  // A pan with default options begins on the touch itself, without waiting for movement.
  EXPECT_EQ(rig.StatesOf("pan"), States{GestureState::Began});
  EXPECT_EQ(rig.calls[0].focus, glm::vec2(100, 200));
  EXPECT_EQ(rig.calls[0].delta, glm::vec2(0, 0));

  rig.input.FeedTouch(1, Action::Move, 130, 190);
  rig.Frame();
  ASSERT_EQ(rig.StatesOf("pan"), States{GestureState::Executing});
  EXPECT_EQ(rig.calls[0].delta, glm::vec2(30, -10));
  EXPECT_EQ(rig.calls[0].focus, glm::vec2(130, 190));

  rig.Frame();
  EXPECT_TRUE(rig.calls.empty()) << "no movement, no update";

  rig.input.FeedTouch(1, Action::Move, 135, 190);
  rig.Frame();
  EXPECT_EQ(rig.calls.at(0).delta, glm::vec2(5, 0)) << "since the last update, not since the start";

  rig.input.FeedTouch(1, Action::Up, 135, 190);
  rig.Frame();
  EXPECT_EQ(rig.StatesOf("pan"), States{GestureState::Ended});
  // Ended is seen only inside the handler; by the time Update returns, the recogniser is ready for
  // the next touch.
  EXPECT_EQ(pan.state(), GestureState::Possible) << "back to possible after reporting the end";
  EXPECT_EQ(pan.focus(), glm::vec2(135, 190)) << "the focus keeps its last value";
}

TEST(GestureTest, AFingerOnTheLeftEdgeReportsAFocusXOfZero) {
  GestureRig rig;
  eng::PanGesture pan;
  rig.Watch(pan, "pan");
  // Zero is a real coordinate, so it must not be mistaken for a missing focus.
  rig.input.FeedTouch(3, Action::Down, 0, 50);
  rig.Frame();
  ASSERT_EQ(rig.calls.size(), 1u);
  EXPECT_EQ(rig.calls[0].focus.x, 0.0f);
}

TEST(GestureTest, ACancelledTouchCancelsAndTooManyFingersCancel) {
  GestureRig rig;
  eng::PanGesture pan({.maxTouches = 1});
  rig.Watch(pan, "pan");
  rig.input.FeedTouch(1, Action::Down, 10, 10);
  rig.Frame();
  rig.input.FeedTouch(1, Action::Cancel, 10, 10);
  rig.Frame();
  EXPECT_EQ(rig.StatesOf("pan"), States{GestureState::Cancelled});

  // A new finger can begin a pan after the cancel, so cancelling leaves no lasting block.
  rig.input.FeedTouch(2, Action::Down, 10, 10);
  rig.Frame();
  EXPECT_EQ(rig.StatesOf("pan"), States{GestureState::Began});
  rig.input.FeedTouch(4, Action::Down, 50, 10);
  rig.Frame();
  EXPECT_EQ(rig.StatesOf("pan"), States{GestureState::Cancelled}) << "two fingers, at most one allowed";
  // The cancel is reported once. With two fingers still down the pan neither repeats it nor begins
  // again.
  rig.Frame();
  EXPECT_TRUE(rig.calls.empty()) << "stays possible while two fingers are down";
}

TEST(GestureTest, APanWaitsForItsMinimumTouchCountAndAFingerJoiningDoesNotJump) {
  GestureRig rig;
  eng::PanGesture pan({.minTouches = 2});
  rig.Watch(pan, "pan");
  rig.input.FeedTouch(1, Action::Down, 100, 100);
  rig.Frame();
  EXPECT_TRUE(rig.calls.empty());
  rig.input.FeedTouch(2, Action::Down, 200, 100);
  rig.Frame();
  ASSERT_EQ(rig.StatesOf("pan"), States{GestureState::Began});
  EXPECT_EQ(rig.calls[0].focus, glm::vec2(150, 100)) << "the focus is the fingers' centroid";
  // The centroid jumps from x 150 to (100 + 200 + 600) / 3 = 300, but a change in the set of
  // fingers only moves the reference point.
  rig.input.FeedTouch(3, Action::Down, 600, 100);
  rig.Frame();
  EXPECT_TRUE(rig.calls.empty()) << "a third finger moves the centroid, but that is no drag";
  rig.input.FeedTouch(3, Action::Move, 630, 100);
  rig.Frame();
  ASSERT_EQ(rig.calls.size(), 1u);
  // One of three fingers moved 30, so the centroid moved 30 / 3 = 10.
  EXPECT_EQ(rig.calls[0].delta, glm::vec2(10, 0));
  rig.input.FeedTouch(1, Action::Up, 100, 100);
  rig.input.FeedTouch(2, Action::Up, 200, 100);
  // One finger is left, below the minimum of two, so the pan ends although a touch is still down.
  rig.Frame();
  EXPECT_EQ(rig.StatesOf("pan"), States{GestureState::Ended});
}

TEST(GestureTest, TwoFingersMovingApartScaleUpAndTogetherScaleDown) {
  GestureRig rig;
  eng::ScaleGesture pinch;
  rig.Watch(pinch, "pinch");
  rig.input.FeedTouch(1, Action::Down, 100, 100);
  rig.input.FeedTouch(2, Action::Down, 200, 100);
  rig.Frame();
  EXPECT_TRUE(rig.calls.empty()) << "no change of distance yet";
  rig.input.FeedTouch(1, Action::Move, 50, 100);
  rig.input.FeedTouch(2, Action::Move, 250, 100);
  rig.Frame();
  // A pinch begins on the first change of distance, not on touch, and reports that change in the
  // same frame, hence two states at once.
  EXPECT_EQ(rig.StatesOf("pinch"), (States{GestureState::Began, GestureState::Executing}));
  EXPECT_FLOAT_EQ(rig.Product("pinch"), 2.0f) << "distance 100 → 200";
  EXPECT_EQ(pinch.focus(), glm::vec2(150, 100));
  // The first finger is still at x 50, so the distance is now 100. Measured from the start
  // instead, the factor would be 1.
  rig.input.FeedTouch(2, Action::Move, 150, 100);
  rig.Frame();
  EXPECT_FLOAT_EQ(rig.Product("pinch"), 0.5f) << "200 → 100, since the last update";
  rig.input.FeedTouch(2, Action::Up, 150, 100);
  rig.Frame();
  EXPECT_EQ(rig.StatesOf("pinch"), States{GestureState::Ended});
}

TEST(GestureTest, TurningTwoFingersGivesTheSignOfTheTurn) {
  struct Case {
    glm::vec2 to;  // where the second finger goes, circling the first at (100, 100)
    float expected;
  };
  // The second finger starts at angle 0, to the right of the first, and y grows upwards, so (100,
  // 200) is a quarter turn counter-clockwise. The third target is 100 - 70.711 and 100 + 70.711,
  // which is the same radius of 100 at 135°.
  for (const Case& c : {Case{{100, 200}, kPi / 2}, Case{{100, 0}, -kPi / 2}, Case{{29.289f, 170.711f}, 3 * kPi / 4}}) {
    GestureRig rig;
    eng::RotateGesture twist;
    rig.Watch(twist, "twist");
    rig.input.FeedTouch(1, Action::Down, 100, 100);
    rig.input.FeedTouch(2, Action::Down, 200, 100);
    rig.Frame();
    rig.input.FeedTouch(2, Action::Move, c.to.x, c.to.y);
    rig.Frame();
    EXPECT_EQ(rig.StatesOf("twist"), (States{GestureState::Began, GestureState::Executing}));
    EXPECT_NEAR(rig.Sum("twist"), c.expected, 1e-4f) << "counter-clockwise is positive";
  }
}

TEST(GestureTest, ATurnAcrossTheBackOfTheCircleIsTheShortWay) {
  GestureRig rig;
  eng::RotateGesture twist;
  rig.Watch(twist, "twist");
  rig.input.FeedTouch(1, Action::Down, 100, 100);
  rig.input.FeedTouch(2, Action::Down, 0, 103);  // angle just under +pi
  rig.Frame();
  rig.input.FeedTouch(2, Action::Move, 0, 97);  // just over -pi
  rig.Frame();
  // The raw angles go from about pi - 0.03 to -pi + 0.03, a difference of about -2 pi + 0.06. It
  // has to be wrapped into the half circle either way, which gives 0.06.
  EXPECT_NEAR(rig.Sum("twist"), 0.06f, 1e-3f) << "179° to 181°, not a turn of almost a full circle back";
}

TEST(GestureTest, PairsAllowedTogetherRunTogetherAndOtherwiseTheFirstOwnsTheFingers) {
  for (bool allowed : {true, false}) {
    GestureRig rig;
    eng::PanGesture pan;
    eng::ScaleGesture pinch;
    eng::RotateGesture twist;
    rig.Watch(pan, "pan");
    rig.Watch(pinch, "pinch");
    rig.Watch(twist, "twist");
    // Permission is given as (pinch, pan) and asked below as (pan, pinch): the order of a pair
    // does not matter.
    if (allowed) rig.host.AllowTogether(pinch, pan);  // twist stays exclusive of both
    rig.input.FeedTouch(1, Action::Down, 100, 100);
    rig.input.FeedTouch(2, Action::Down, 200, 100);
    rig.Frame();
    EXPECT_EQ(rig.StatesOf("pan"), States{GestureState::Began});
    // The distance goes from 100 to about 201 and the angle turns by about 6°, so pinch and twist
    // both have cause to begin. The pan has been active since the touch, so what it is paired with
    // decides.
    rig.input.FeedTouch(2, Action::Move, 300, 120);  // apart and turning
    rig.Frame();
    EXPECT_TRUE(rig.host.AllowedTogether(pan, pinch) == allowed);
    EXPECT_EQ(pinch.active(), allowed);
    EXPECT_FALSE(twist.active()) << "twist is allowed with nothing, and the pan owns the fingers";
    EXPECT_TRUE(pan.active());
  }
}

TEST(GestureTest, AGestureWaitingForTheFingersStartsAfreshWhenTheyAreFree) {
  GestureRig rig;
  eng::RotateGesture twist;
  eng::ScaleGesture pinch;
  rig.Watch(twist, "twist");
  rig.Watch(pinch, "pinch");
  rig.input.FeedTouch(1, Action::Down, 100, 100);
  rig.input.FeedTouch(2, Action::Down, 200, 100);
  rig.Frame();
  // The second finger ends straight above the first at distance 200, a quarter turn and a doubling
  // in one move.
  rig.input.FeedTouch(2, Action::Move, 100, 300);  // turns and spreads: the twist comes first and owns
  rig.Frame();
  EXPECT_TRUE(twist.active());
  EXPECT_FALSE(pinch.active());
  twist.SetEnabled(false);
  // The handler is called from within SetEnabled, so the cancel is visible here without running a
  // frame.
  EXPECT_EQ(rig.calls.back().state, GestureState::Cancelled) << "disabling an active recogniser cancels it";
  rig.Frame();
  EXPECT_TRUE(rig.calls.empty()) << "the spread made while the twist owned the fingers is not replayed";
  rig.input.FeedTouch(2, Action::Move, 100, 500);
  rig.Frame();
  // From 200 to 400 is a factor of 2. Had the pinch kept its distance from before the twist, 100,
  // this would be 4.
  EXPECT_NEAR(rig.Product("pinch"), 2.0f, 1e-5f);
}

TEST(GestureTest, TheMousePlaysEveryGesture) {
  GestureRig rig;
  eng::PanGesture pan;
  eng::ScaleGesture pinch;
  eng::RotateGesture twist;
  rig.Watch(pan, "pan");
  rig.Watch(pinch, "pinch");
  rig.Watch(twist, "twist");
  // Permission goes by pairs, so three recognisers running together need all three calls; without
  // them the drag would shut out the wheel.
  rig.host.AllowTogether(pan, pinch);
  rig.host.AllowTogether(pan, twist);
  rig.host.AllowTogether(pinch, twist);

  // Left drag: a one-finger pan.
  rig.input.FeedPointerMove(400, 300);
  rig.input.FeedMouseButton(0, true);
  rig.Frame();
  EXPECT_EQ(rig.StatesOf("pan"), States{GestureState::Began});
  rig.input.FeedPointerMove(420, 310);
  rig.Frame();
  EXPECT_EQ(rig.calls.at(0).delta, glm::vec2(20, 10));
  EXPECT_EQ(pan.touchCount(), 1);

  // The wheel pinches by a fixed factor per notch, while the drag goes on.
  rig.input.FeedWheel(2);
  rig.Frame();
  EXPECT_EQ(rig.StatesOf("pinch"), (States{GestureState::Began, GestureState::Executing}));
  // Two notches make 1.1 * 1.1 = 1.21, and one notch back divides by 1.1, so opposite notches
  // cancel out.
  EXPECT_NEAR(rig.Product("pinch"), 1.21f, 1e-5f);
  EXPECT_EQ(pinch.focus(), glm::vec2(420, 310));
  rig.input.FeedWheel(-1);
  rig.Frame();
  EXPECT_NEAR(rig.Product("pinch"), 1.0f / 1.1f, 1e-5f);
  // The wheel has no release event, so a frame without wheel movement is what ends the pinch.
  rig.Frame();
  EXPECT_EQ(rig.StatesOf("pinch"), States{GestureState::Ended});
  rig.input.FeedMouseButton(0, false);
  rig.Frame();
  EXPECT_EQ(rig.StatesOf("pan"), States{GestureState::Ended});

  // Right drag turns (rightward = clockwise) without panning; the press itself turns nothing, even
  // when it comes with a jump of the pointer.
  rig.input.FeedPointerMove(300, 310);
  rig.input.FeedMouseButton(1, true);
  rig.Frame();
  EXPECT_TRUE(rig.calls.empty());
  rig.input.FeedPointerMove(420, 310);
  rig.Frame();
  // 120 px give a third of pi and 180 px give half of pi, so 360 px of drag make a half turn.
  // Rightward is negative.
  EXPECT_NEAR(rig.Sum("twist"), -kPi / 3, 1e-5f);
  rig.input.FeedPointerMove(600, 310);  // 180 px more to the right
  rig.Frame();
  EXPECT_TRUE(rig.StatesOf("pan").empty());
  EXPECT_NEAR(rig.Sum("twist"), -kPi / 2, 1e-5f);
  rig.input.FeedMouseButton(1, false);
  rig.Frame();
  EXPECT_EQ(rig.StatesOf("twist"), States{GestureState::Ended});

  // Q turns counter-clockwise, E clockwise, by time held.
  rig.input.FeedKey("Q", true);
  rig.Frame(0.5f);
  // Half a second gives pi / 4, a rate of pi / 2 per second. It depends on the frame's dt and not
  // on the number of frames.
  EXPECT_NEAR(rig.Sum("twist"), kPi / 4, 1e-5f);
  rig.input.FeedKey("Q", false);
  rig.input.FeedKey("E", true);
  rig.Frame(0.25f);
  EXPECT_NEAR(rig.Sum("twist"), -kPi / 8, 1e-5f);
  rig.input.FeedKey("E", false);
  rig.Frame();
  EXPECT_EQ(rig.StatesOf("twist"), States{GestureState::Ended});
}

TEST(GestureTest, PressesOnIgnoredPlacesTakeNoPartInGestures) {
  GestureRig rig;
  eng::PanGesture pan;
  rig.Watch(pan, "pan");
  rig.host.SetIgnoreFilter([](glm::vec2 p) { return p.x < 100; });  // say, a button column
  rig.input.FeedTouch(1, Action::Down, 50, 50);
  rig.Frame();
  // The filter is judged where the press landed, not where the finger is now. Otherwise dragging
  // off a button would start a pan halfway through.
  rig.input.FeedTouch(1, Action::Move, 300, 50);
  rig.Frame();
  EXPECT_TRUE(rig.calls.empty()) << "a finger that landed on a button stays out, wherever it goes";
  rig.input.FeedTouch(1, Action::Up, 300, 50);
  rig.Frame();
  rig.input.FeedPointerMove(50, 50);
  rig.input.FeedMouseButton(0, true);
  rig.Frame();
  rig.input.FeedPointerMove(300, 50);
  rig.Frame();
  EXPECT_TRUE(rig.calls.empty());
  rig.input.FeedMouseButton(0, false);
  rig.Frame();
  rig.input.FeedPointerMove(300, 50);
  // The release ended the ignored press, so a new press at an accepted place counts again.
  rig.input.FeedMouseButton(0, true);
  rig.Frame();
  EXPECT_EQ(rig.StatesOf("pan"), States{GestureState::Began});
}

TEST(GestureTest, ARecogniserUnregistersWhenDestroyedEvenFromItsOwnHandler) {
  GestureRig rig;
  auto pan = std::make_unique<eng::PanGesture>();
  eng::PanGesture other;
  rig.host.Add(*pan);
  rig.Watch(other, "other");
  rig.host.AllowTogether(*pan, other);
  // The handler destroys the recogniser that is calling it while the host is still going through
  // its list. The host must not touch that object afterwards and must still reach `other` in the
  // same frame. The gesture reference passed in is dead after the reset.
  pan->SetStateUpdateHandler([&](eng::Gesture&) { pan.reset(); });
  rig.input.FeedTouch(1, Action::Down, 10, 10);
  rig.Frame();
  EXPECT_EQ(pan, nullptr);
  EXPECT_EQ(rig.StatesOf("other"), States{GestureState::Began});
  // A second frame shows that neither the list nor the allowed pair still leads to the destroyed
  // recogniser.
  rig.input.FeedTouch(1, Action::Move, 20, 10);
  rig.Frame();
  EXPECT_EQ(rig.StatesOf("other"), States{GestureState::Executing});
}

// The scene runs its recognisers after the interface events and before the component updates.
TEST(GestureTest, TheSceneRunsRecognisersBeforeComponentUpdates) {
  std::vector<std::string> order;
  struct Probe : eng::Component {
    std::vector<std::string>* order = nullptr;
    void OnUpdate() override { order->push_back("update"); }
  };
  eng::Scene scene;
  auto& probe = scene.CreateObject("probe").AddComponent<Probe>();
  // AddComponent is called without arguments, so the log pointer is set here, before any frame can
  // call OnUpdate.
  probe.order = &order;
  scene.AddPhaseHook(eng::FramePhase::Interface, [&] { order.push_back("interface"); });
  eng::PanGesture pan;
  scene.gestures().Add(pan);
  pan.SetStateUpdateHandler([&](eng::Gesture&) { order.push_back("pan"); });
  scene.FinishBuild();
  scene.input().FeedTouch(1, Action::Down, 10, 10);
  scene.Step(1.0 / 60);
  // The touch gives the pan exactly one call, its Began, so "pan" appears once.
  EXPECT_EQ(order, (std::vector<std::string>{"interface", "pan", "update"}));
}

}  // namespace
