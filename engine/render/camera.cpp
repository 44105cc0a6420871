/*
 * Finds a scene's main camera and converts between world space and screen pixels. The projection
 * matrix and the point conversions share effectiveFieldOfView and aspect, so a picked pixel
 * matches what is drawn there; a change to the projection needs the same change in both
 * conversions.
 */
#include "engine/render/camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/renderer.h"

namespace eng {
namespace {

// Searches depth first: an object's own components come before its children, and an inactive or
// destroyed object hides its whole subtree.
Camera* FindMain(const Transform& t) {
  const GameObject& o = t.gameObject();
  if (!o.activeSelf() || o.destroyed()) return nullptr;
  for (const auto& c : o.components()) {
    auto* cam = dynamic_cast<Camera*>(c.get());
    if (cam && cam->isMain && cam->isActiveAndEnabled()) return cam;
  }
  for (const Transform* child : t.children()) {
    if (Camera* cam = FindMain(*child)) return cam;
  }
  return nullptr;
}

}  // namespace

Camera* Camera::Main(const Scene& scene) {
  for (const GameObject* root : scene.roots()) {
    if (Camera* cam = FindMain(root->transform())) return cam;
  }
  return nullptr;
}

glm::ivec2 Camera::screenSize() const {
  if (const Renderer* r = scene().GetService<Renderer>()) return r->screenSize();
  return screenSize_;
}

float Camera::aspect() const {
  glm::ivec2 s = screenSize();
  return s.y > 0 ? float(s.x) / float(s.y) : 1.0f;
}

glm::mat4 Camera::ViewMatrix() const {
  const Transform& t = transform();
  glm::mat4 world = glm::mat4_cast(t.rotation());
  world[3] = glm::vec4(t.position(), 1.0f);
  return glm::inverse(world);
}

// Turns the wanted width into a vertical angle by tan(v/2) = tan(h/2) / aspect. With a minimum of
// 60 degrees and an aspect of 0.5, 0.577 becomes 1.155, so about 98 degrees are needed and a
// fieldOfView of 60 widens to that.
float Camera::effectiveFieldOfView() const {
  if (minHorizontalFieldOfView <= 0.0f) return fieldOfView;
  const float a = aspect();
  const float tanHalfH = std::tan(glm::radians(minHorizontalFieldOfView) * 0.5f);
  const float needed = glm::degrees(2.0f * std::atan(tanHalfH / (a > 1e-6f ? a : 1.0f)));
  return std::min(170.0f, std::max(fieldOfView, needed));
}

glm::mat4 Camera::ProjectionMatrix() const {
  return glm::perspectiveLH_NO(glm::radians(effectiveFieldOfView()), aspect(), nearClip, farClip);
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
  glm::ivec2 size = screenSize();
  float tanHalf = std::tan(glm::radians(effectiveFieldOfView()) * 0.5f);
  // Maps pixels to -1..1: on a width of 1280, 0 gives -1, 640 gives 0 and 1280 gives 1.
  float nx = size.x > 0 ? 2.0f * screen.x / float(size.x) - 1.0f : 0.0f;
  float ny = size.y > 0 ? 2.0f * screen.y / float(size.y) - 1.0f : 0.0f;
  glm::vec3 local(nx * tanHalf * aspect() * screen.z, ny * tanHalf * screen.z, screen.z);
  const Transform& t = transform();
  return t.position() + t.rotation() * local;
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  const Transform& t = transform();
  glm::vec3 local = glm::inverse(t.rotation()) * (world - t.position());
  glm::ivec2 size = screenSize();
  // A point level with the camera has no projection; answering the screen centre avoids dividing
  // by nearly 0.
  if (std::abs(local.z) < 1e-6f) return glm::vec3(float(size.x) * 0.5f, float(size.y) * 0.5f, local.z);
  float tanHalf = std::tan(glm::radians(effectiveFieldOfView()) * 0.5f);
  float nx = local.x / (local.z * tanHalf * aspect());
  float ny = local.y / (local.z * tanHalf);
  return glm::vec3((nx + 1.0f) * 0.5f * float(size.x), (ny + 1.0f) * 0.5f * float(size.y), local.z);
}

CameraRay Camera::ScreenPointToRay(const glm::vec2& screen) const {
  glm::vec3 nearPoint = ScreenToWorldPoint(glm::vec3(screen, nearClip));
  // One unit deeper than the near point, so the difference is not zero and can be normalized.
  glm::vec3 farPoint = ScreenToWorldPoint(glm::vec3(screen, 1.0f + nearClip));
  return CameraRay{nearPoint, glm::normalize(farPoint - nearPoint)};
}

}  // namespace eng
