#pragma once
// The spray can. While the player drags a finger the can follows it over the work area at a fixed
// height and sprays (its particles and its spray sound play); lifting the finger stops both. Each time
// the can is shown it goes back to where it started and shows its idle hint. The can moves and
// switches the spray on and off; the paint itself comes from a hit source on the can (SprayHitSource)
// that fires the stage's brush where the spray lands while the particles play.
//
// Used by the spray stage and by the sticker stage's spray mode: each shows the can's object while the
// player may spray and hides it after.
#include <memory>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace eng {
class AudioSource;
class GameObject;
class PanGesture;
class ParticleSystem;
}  // namespace eng

namespace spray {

class SprayController : public eng::Component {
 public:
  // --- scene settings ---
  eng::ParticleSystem* particles = nullptr;  // the spray; its object is switched on with the can
  eng::GameObject* loop = nullptr;           // idle hint, shown until the first drag
  eng::AudioSource* source = nullptr;        // spray sound
  // Distance in front of the main camera at which the finger's screen point is taken into the world,
  // and the world height the can keeps while it follows the finger.
  float projectionDepth = 4.0f;
  float sprayHeight = -7.45f;
  // Aiming at the surface. A fixed depth puts the paint under the finger only where the surface
  // happens to lie at that depth; on a tilted camera the paint drifts from the finger everywhere else.
  // With a landing mask the depth is taken from the camera at every move instead: the finger's ray is
  // followed to the first surface of those layers (off them, to the plane at `landingHeight`), and the
  // can is put where its jet reaches that point, so the paint lands right under the finger. Zero keeps
  // the fixed depth.
  uint32_t landingMask = 0;
  float landingHeight = 0.0f;
  // The jet, for aiming: where it leaves the can (relative to the can's position, world axes) and
  // which way it goes (world; it must point down).
  glm::vec3 nozzleOffset{0.0f};
  glm::vec3 jet{0.0f, -1.0f, 0.0f};
  // WaitForSwitch: where the can slides to (added to its position), how long each way, and how long
  // it stays away.
  glm::vec3 slideOffset{5.0f, 0.0f, 0.0f};
  float slideTime = 0.5f;
  float timeAway = 2.5f;

  // --- state ---
  glm::vec3 startPos{0.0f};  // the can's world position at creation; it returns here on every showing
  glm::vec3 lastPos{0.0f};   // where the can was before WaitForSwitch slid it away
  // The finger drag that steers the can: made and registered with the scene's gesture host when the
  // component is created; it takes part in gestures only while the can is shown.
  std::unique_ptr<eng::PanGesture> panGesture;

  SprayController();
  ~SprayController() override;

  // The pan handler: moves the can over the finger's screen point and starts the spray. Skipped while
  // the can is hidden or disabled, and for a focus X of exactly 0 (no position).
  void Steer(glm::vec2 focus);
  // Where the can goes for a finger at `focus` (screen pixels): its world position; none without a
  // main camera or, when aiming at the surface, when the finger's ray meets neither the surface nor
  // the landing plane.
  std::optional<glm::vec3> PlaceFor(glm::vec2 focus);
  // The screen point a finger must be at for the spray to land at `world`'s X and Z (on the landing
  // surface there; with a fixed depth, for the can to hang over them); none without a main camera, or
  // when that point is not in front of it.
  std::optional<glm::vec2> FocusFor(glm::vec3 world) const;
  // Slides the can away for a while and back to where it was; spraying is not locked meanwhile.
  void WaitForSwitch();

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnUpdate() override;
  void OnDisable() override;

 private:
  void StopSpray();
  eng::Routine ReturnAfterSwitch();
};

}  // namespace spray
