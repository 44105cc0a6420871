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
  // The screen point a finger must be at for the can to hang over `world` (its X and Z); none without
  // a main camera, or when that point is not in front of it.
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
