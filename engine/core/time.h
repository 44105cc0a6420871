#pragma once
#include <cstdint>

namespace eng {

// Game time of the frame being run. time is the sum of all frame times so far, including this frame's.
struct Time {
  double time = 0.0;
  double deltaTime = 0.0;
  uint64_t frameCount = 0;  // frames started so far; 1 during the first frame
};

}  // namespace eng
