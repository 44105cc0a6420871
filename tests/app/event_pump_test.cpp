// The window's event pump: SDL events become the engine's input, and events at positions the game
// cannot use are kept out of it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/event_pump.h"
#include "engine/input/input.h"

namespace {

SDL_Event Finger(Uint32 type, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = 3;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

TEST(EventPump, FingerEventsAtPositionsThatAreNotFiniteAreDroppedAndALiftedFingerStillComesUp) {
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  eng::Input input;
  // Without a window the drawable is 1 x 1 pixels, so a finger at (0.25, 0.25) lands at (0.25, 0.75).
  auto pump = [&](SDL_Event e) {
    SDL_PushEvent(&e);
    app::PumpEvents(nullptr, input);
    input.BeginFrame();
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  pump(Finger(SDL_FINGERDOWN, 0.25f, 0.25f));
  ASSERT_EQ(input.touchCount(), 1);
  for (float bad : {nan, inf, -inf}) {
    pump(Finger(SDL_FINGERMOTION, bad, 0.5f));
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touches()[0].position, glm::vec2(0.25f, 0.75f));
    EXPECT_EQ(input.mousePosition(), glm::vec2(0.25f, 0.75f));
  }
  pump(Finger(SDL_FINGERUP, nan, nan));
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.touches()[0].phase, eng::TouchPhase::Ended);
  EXPECT_EQ(input.touches()[0].position, glm::vec2(0.25f, 0.75f));
  EXPECT_FALSE(input.GetMouseButton(0));
  input.BeginFrame();
  EXPECT_EQ(input.touchCount(), 0);
  SDL_Quit();
}

TEST(EventPump, TheUsableScreenRangeIsFiniteAndBounded) {
  EXPECT_TRUE(app::IsUsableScreenPoint(0, 0));
  EXPECT_TRUE(app::IsUsableScreenPoint(-500, 4000));
  EXPECT_FALSE(app::IsUsableScreenPoint(1e39, 0));
  EXPECT_FALSE(app::IsUsableScreenPoint(0, -2e6));
  EXPECT_FALSE(app::IsUsableScreenPoint(std::nan(""), 0));
}

}  // namespace
