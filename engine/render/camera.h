#pragma once
// A perspective camera on a scene object. It looks along its object's forward (+Z) with its up (+Y);
// screen coordinates are pixels with the origin at the bottom left, like the pointer's.
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"

namespace eng {

class Scene;

// A ray from a screen point: origin on the near plane, direction of unit length.
struct CameraRay {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Cloneable<Camera> {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  // On screens narrower than this allows (portrait phones), the vertical angle widens so the view is
  // at least this wide (degrees); 0 = off.
  float minHorizontalFieldOfView = 0.0f;
  // The vertical angle in use on the current screen.
  float effectiveFieldOfView() const;
  float nearClip = 0.1f;
  float farClip = 200.0f;
  glm::vec4 backgroundColor{0.96f, 0.86f, 0.72f, 1.0f};
  bool isMain = true;  // candidate for Camera::Main

  // The main camera: the first camera with isMain, active and enabled, in scene order; null if none.
  static Camera* Main(const Scene& scene);

  // Size of the screen this camera draws to, in pixels: the renderer's target when a renderer is set
  // on the scene, otherwise the size given to SetScreenSize (1280 × 720 by default).
  glm::ivec2 screenSize() const;
  void SetScreenSize(glm::ivec2 size) { screenSize_ = size; }
  float aspect() const;

  // World to camera space (left-handed, +Z ahead); ignores the object's scale.
  glm::mat4 ViewMatrix() const;
  // Camera space to clip space (GL's -1..1 depth range).
  glm::mat4 ProjectionMatrix() const;
  glm::mat4 ViewProjection() const { return ProjectionMatrix() * ViewMatrix(); }

  // The world point at screen pixel (x, y) and `screen.z` units in front of the camera along its forward.
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
  // Screen pixel (x, y) of a world point, with z its distance in front of the camera (negative behind).
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  // The ray through screen pixel (x, y), starting on the near plane.
  CameraRay ScreenPointToRay(const glm::vec2& screen) const;

 private:
  glm::ivec2 screenSize_{1280, 720};
};

}  // namespace eng
