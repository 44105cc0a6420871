#pragma once
// The scraping tool. An invisible aim point hangs over the shell; while the finger is down its movement
// slides the aim point sideways (inside a rectangle when clamping is on), a ray from the aim point along
// its forward finds the surface, and the visible tool model travels to just off that surface, turns to
// lean on it, edge down, and its painter takes the dirt off. Finger up, the model hovers just above the
// aim point.
// The clean stage shows the tool by activating this component's object and puts it away by hiding it.
#include <cstdint>
#include <functional>
#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/physics/mesh_collider.h"

namespace eng {
class AudioSource;
class GameObject;
class HitSource;
class ParticleSystem;
class RectTransform;
class Transform;
}  // namespace eng

namespace stages {

class RaycastNormal : public eng::Component {
 public:
  // --- scene settings ---
  uint32_t toIgnore = 0;           // layers the ray skips; it tests every other layer
  eng::Transform* cube = nullptr;  // the visible tool model
  float moveSpeed = 25.0f;         // world units per second the model may travel; also its turn rate
  float offsetValue = 0.0f;        // distance kept from the surface along its normal
  float hoverHeight = 1.0f;        // finger up, the model waits this far above the aim point
  float tilt = 20.0f;              // degrees the model's handle rises above the horizontal, back from the spot
  float handleSide = 30.0f;        // degrees the handle turns from the viewer towards the screen's right
  eng::RectTransform* raycastPoint = nullptr;  // on-screen marker following the finger's movement
  eng::Transform* sphere = nullptr;            // the aim point: ray origin and (forward) direction; required
  eng::GameObject* loop = nullptr;             // shown when the tool is enabled
  glm::vec2 corner1{0.0f};                     // aim rectangle (largest local x, largest local z)
  glm::vec2 corner2{0.0f};                     // aim rectangle (smallest local x, smallest local z)
  bool clmap = false;                          // whether the aim rectangle is enforced
  // The shell's extent under the aim, in the aim's local x/z (smallest, largest); false when unknown.
  // With clamping on, the aim also stays inside it, so the tool never leaves the shell for the air
  // beside the counter (a model turned on the counter is narrower than the rectangle).
  std::function<bool(glm::vec2& lo, glm::vec2& hi)> footprint;
  eng::HitSource* painter = nullptr;         // enabled exactly while the finger is down
  eng::ParticleSystem* particles = nullptr;  // scrape dust
  float sensitivity = 0.2f;                  // multiplier on the finger's movement
  eng::AudioSource* scrape = nullptr;        // the scrape sound

  // On an inactive tool: becomes active when dis. On an active one: dis false puts it away
  // (ToolToStart), dis true changes nothing.
  void Disable(bool dis);
  // Keeps the aim point's local x/z inside the corners when clmap is on, and inside the shell's
  // footprint where that lies inside them; the lower corner wins when the corners are swapped.
  void Clamp();

  // False from enabling until the 0.5 s start-up has passed, and while being put away.
  bool controlling() const { return controlling_; }
  // The last surface the ray found while the finger was down.
  const std::optional<eng::SceneRayHit>& hit() const { return hit_; }
  const glm::quat& lookRotation() const { return lookRotation_; }

  static constexpr float kStartDelay = 0.5f;

 protected:
  void OnEnable() override;
  void OnUpdate() override;
  void OnDisable() override;

 private:
  eng::Routine ToolToPos();
  eng::Routine ToolToStart();
  void StopScrapeEffects();
  // The orientation of the model leaning on `point` of a surface with `normal`.
  glm::quat LeanOn(const glm::vec3& point, const glm::vec3& normal) const;

  bool controlling_ = false;
  std::optional<eng::SceneRayHit> hit_;
  glm::quat lookRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  eng::RoutineHandle routine_{};
  eng::ObjectHandle cubeHandle_{};
  eng::ObjectHandle painterHandle_{};
};

}  // namespace stages
