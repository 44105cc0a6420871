#pragma once
// Small deterministic generator (xorshift64*): a scene seeds its own, so driven runs repeat exactly.
#include <cstdint>

#include <glm/vec3.hpp>

namespace eng {

class Random {
 public:
  explicit Random(uint64_t seed = 0x9E3779B97F4A7C15ull) : state_(seed ? seed : 1) {}
  void Seed(uint64_t seed) { state_ = seed ? seed : 1; }
  uint32_t NextU32() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return uint32_t((state_ * 0x2545F4914F6CDD1Dull) >> 32);
  }
  // Uniform in [0, 1).
  float Value() { return float(NextU32() >> 8) * (1.0f / 16777216.0f); }
  // Uniform in [lo, hi).
  float Range(float lo, float hi) { return lo + (hi - lo) * Value(); }
  // Uniform integer in [lo, hi); lo when the range is empty.
  int Range(int lo, int hi) { return hi <= lo ? lo : lo + int(NextU32() % uint32_t(hi - lo)); }
  glm::vec3 OnUnitSphere();

 private:
  uint64_t state_;
};

}  // namespace eng
