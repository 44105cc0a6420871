/*
 * Checks how Input turns fed events into per-frame state for mouse, keys and touches. Feeding only
 * queues up a change; BeginFrame makes it visible and retires the down and up edges of the frame
 * before, so each check follows a BeginFrame.
 */
#include <gtest/gtest.h>

#include "engine/input/input.h"

TEST(InputTest, EdgesLastOneFrameAndAxesReportMovementTimesATenth) {
  eng::Input in;
  in.FeedPointerMove(100, 100);
  in.FeedMouseButton(0, true);
  in.FeedKey("Space", true);
  in.BeginFrame();
  EXPECT_TRUE(in.GetMouseButtonDown(0));
  EXPECT_TRUE(in.GetMouseButton(0));
  EXPECT_TRUE(in.GetKeyDown("Space"));
  in.FeedPointerMove(130, 80);
  in.BeginFrame();
  EXPECT_FALSE(in.GetMouseButtonDown(0));
  EXPECT_TRUE(in.GetMouseButton(0));
  EXPECT_FALSE(in.GetKeyDown("Space"));
  EXPECT_TRUE(in.GetKey("Space"));
  // The pointer moved 130 - 100 = 30 and 80 - 100 = -20, and a tenth of that is 3 and -2.
  EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 3.0f);
  EXPECT_FLOAT_EQ(in.GetAxis("Mouse Y"), -2.0f);
  in.FeedMouseButton(0, false);
  in.FeedKey("Space", false);
  in.BeginFrame();
  EXPECT_TRUE(in.GetMouseButtonUp(0));
  EXPECT_FALSE(in.GetMouseButton(0));
  EXPECT_TRUE(in.GetKeyUp("Space"));
  // The button change came without movement, so the axis falls back to 0 and does not keep its
  // last value.
  EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 0.0f);
  in.BeginFrame();
  EXPECT_FALSE(in.GetMouseButtonUp(0));
}

TEST(InputTest, TheFirstTouchDrivesThePrimaryPointer) {
  eng::Input in;
  in.FeedTouch(7, eng::Input::TouchAction::Down, 10, 20);
  in.FeedTouch(8, eng::Input::TouchAction::Down, 300, 20);
  in.BeginFrame();
  ASSERT_EQ(in.touchCount(), 2);
  EXPECT_EQ(in.touches()[0].phase, eng::TouchPhase::Began);
  EXPECT_TRUE(in.GetMouseButtonDown(0));
  EXPECT_EQ(in.mousePosition(), glm::vec2(10, 20));
  EXPECT_EQ(in.GetAxis("Mouse X"), 0.0f) << "a finger landing is a jump, not a drag";
  in.FeedTouch(7, eng::Input::TouchAction::Move, 30, 20);
  in.BeginFrame();
  EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 2.0f);
  // Brings the pointer back to (10, 20) in a frame of its own, so the next one contains only the
  // second finger's movement.
  in.FeedTouch(7, eng::Input::TouchAction::Move, 10, 20);
  in.BeginFrame();
  in.FeedTouch(8, eng::Input::TouchAction::Move, 310, 25);
  in.BeginFrame();
  EXPECT_EQ(in.touches()[1].phase, eng::TouchPhase::Moved);
  EXPECT_EQ(in.touches()[1].deltaPosition, glm::vec2(10, 5));
  EXPECT_EQ(in.mousePosition(), glm::vec2(10, 20)) << "the second finger does not move the pointer";
  in.FeedTouch(7, eng::Input::TouchAction::Up, 10, 20);
  in.BeginFrame();
  EXPECT_TRUE(in.GetMouseButtonUp(0));
  // A lifted touch stays listed for one frame as Ended, so readers can see it go; the next
  // BeginFrame removes it.
  EXPECT_EQ(in.touches()[0].phase, eng::TouchPhase::Ended);
  in.BeginFrame();
  EXPECT_EQ(in.touchCount(), 1);
}
