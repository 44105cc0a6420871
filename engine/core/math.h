#pragma once
// Rotation conventions of the engine: Euler angles in degrees, applied as a turn about Z, then X,
// then Y, in a left-handed Y-up frame (the quaternion algebra itself is the ordinary one).
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace eng {

// Rotation for Euler angles (degrees): Y * X * Z, so Z is applied first.
glm::quat EulerToQuat(const glm::vec3& degrees);
// Euler angles (degrees) of a rotation, each in [0, 360).
glm::vec3 QuatToEuler(const glm::quat& q);
// Wraps an angle in degrees into [0, 360).
float WrapAngle360(float degrees);
// Translation * rotation * scale.
glm::mat4 ComposeTRS(const glm::vec3& t, const glm::quat& r, const glm::vec3& s);

}  // namespace eng
