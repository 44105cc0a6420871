#include "customers/face_camera.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"

namespace customers {

void FaceCamera::Face() {
  const eng::Camera* cam = eng::Camera::Main(scene());
  if (!cam) return;
  eng::Transform& t = transform();
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  glm::vec3 face = cam->transform().position() - t.position();
  if (glm::length(face) < 1e-4f) return;
  face = glm::normalize(glm::normalize(face) + up * std::tan(glm::radians(tiltBack)));
  glm::vec3 top = up - face * glm::dot(up, face);
  if (glm::length(top) < 1e-4f) return;
  const glm::mat3 want = glm::mat3_cast(glm::quatLookAtLH(glm::normalize(top), face));
  // The local placement that gives that world orientation at the object's current size, found through
  // the parent's whole matrix: a customer drawn as a mirror image has a mirrored hand, and the object
  // then takes a mirror of its own so that what it holds shows the right way round.
  const glm::mat3 world(t.localToWorld());
  const glm::vec3 size(glm::length(world[0]), glm::length(world[1]), glm::length(world[2]));
  const glm::mat3 parent = t.parent() ? glm::mat3(t.parent()->localToWorld()) : glm::mat3(1.0f);
  if (std::fabs(glm::determinant(parent)) < 1e-12f) return;
  glm::mat3 local = glm::inverse(parent) * glm::mat3(want[0] * size.x, want[1] * size.y, want[2] * size.z);
  glm::vec3 scale(glm::length(local[0]), glm::length(local[1]), glm::length(local[2]));
  if (scale.x < 1e-6f || scale.y < 1e-6f || scale.z < 1e-6f) return;
  if (glm::determinant(local) < 0.0f) scale.x = -scale.x;
  const glm::mat3 rotation(local[0] / scale.x, local[1] / scale.y, local[2] / scale.z);
  t.SetLocalScale(scale);
  t.SetLocalRotation(glm::quat_cast(rotation));
}

}  // namespace customers
