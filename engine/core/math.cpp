#include "engine/core/math.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/random.h"

namespace eng {

glm::quat EulerToQuat(const glm::vec3& d) {
  const glm::vec3 r = glm::radians(d);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return qy * qx * qz;
}

float WrapAngle360(float a) {
  float w = std::fmod(a, 360.0f);
  if (w < 0) w += 360.0f;
  // Values a hair below 360 (rounding) read back as 0 so that a quarter turn does not come out 359.99998.
  if (w >= 360.0f - 1e-4f) w = 0.0f;
  return w + 0.0f;  // -0 reads as 0
}

glm::vec3 QuatToEuler(const glm::quat& q) {
  // For R = Ry * Rx * Rz: R12 = -sin x, R10 = cos x sin z, R11 = cos x cos z, R02 = sin y cos x,
  // R22 = cos y cos x. glm matrices are indexed [column][row].
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  const float sx = glm::clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.99999f) {
    z = std::atan2(m[0][1], m[1][1]);
    y = std::atan2(m[2][0], m[2][2]);
  } else {
    // Gimbal lock: Y and Z turn about the same axis; put it all in Y.
    z = 0.0f;
    y = std::atan2(-m[0][2], m[0][0]);
  }
  return {WrapAngle360(glm::degrees(x)), WrapAngle360(glm::degrees(y)), WrapAngle360(glm::degrees(z))};
}

glm::mat4 ComposeTRS(const glm::vec3& t, const glm::quat& r, const glm::vec3& s) {
  glm::mat4 m = glm::mat4_cast(r);
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = glm::vec4(t, 1.0f);
  return m;
}

glm::vec3 Random::OnUnitSphere() {
  // Marsaglia's method: uniform on the sphere without trigonometry in the rejection loop.
  for (;;) {
    const float a = Range(-1.0f, 1.0f), b = Range(-1.0f, 1.0f);
    const float s = a * a + b * b;
    if (s >= 1.0f || s < 1e-8f) continue;
    const float k = 2.0f * std::sqrt(1.0f - s);
    return {a * k, b * k, 1.0f - 2.0f * s};
  }
}

}  // namespace eng
