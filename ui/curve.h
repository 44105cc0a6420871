#pragma once
// A curve drawn in the scene data: keys with a value and a slope on each side, joined by cubic Hermite
// segments, so a designer shapes motions (a hint's stroke, a pulse) with a few keys instead of code.
// Outside its keys a curve holds the first or last key's value.
#include <vector>

namespace screens {

struct CurveKey {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;   // slope (value per unit of time) arriving at the key
  float outTangent = 0.0f;  // slope leaving the key
};

class Curve {
 public:
  Curve() = default;
  // Keys are put in time order; keys of equal time keep their order (a jump at that time).
  explicit Curve(std::vector<CurveKey> keys);

  // The curve's value at t. An empty curve is 0 everywhere.
  float Evaluate(float t) const;
  float operator()(float t) const { return Evaluate(t); }

  const std::vector<CurveKey>& keys() const { return keys_; }
  bool empty() const { return keys_.empty(); }

  // A straight line from (t0, v0) to (t1, v1), held outside.
  static Curve Linear(float t0, float v0, float t1, float v1);

 private:
  std::vector<CurveKey> keys_;
};

}  // namespace screens
