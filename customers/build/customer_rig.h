#pragma once
// Poses a customer's body parts from its animation controller's parameters: "Walking" swings legs and
// arms, "Done" waves, "Sit" sits down (until the customer walks again), "Thumb" gives a thumbs-up from
// the seat. Poses blend smoothly so a change never snaps.
//
// The body is turned a quarter about the root, so the character faces along the root's X axis. A root
// mirrored on X (the second customer on the couch) would therefore face backwards, inside out; while the
// root is mirrored the rig mirrors the body back and turns it the other quarter, so the character faces
// the way its mirror image would, drawn the right way out.
#include <array>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "scene/models/customers.h"

namespace eng {
class Animator;
class GameObject;
}  // namespace eng

namespace scene {

class CustomerRig : public eng::Component {
 public:
  eng::Animator* animator = nullptr;
  eng::GameObject* body = nullptr;  // the "Body" child, turned a quarter (see above)
  std::array<eng::GameObject*, models::kBodyPartCount> parts{};
  std::array<glm::vec3, models::kBodyPartCount> restEuler{};
  std::array<glm::vec3, models::kBodyPartCount> restPosition{};
  float hipHeight = 0.9f;   // hips above the floor when standing
  float seatDrop = 0.42f;   // how far the hips sink when seated (to the seat top)
  float phase = 0.0f;       // per-customer offset so the line does not breathe in step

  // Current blend weights, 0..1 (for tests and tools).
  float walkWeight() const { return walk_; }
  float sitWeight() const { return sit_; }
  float waveWeight() const { return wave_; }
  float thumbWeight() const { return thumb_; }

 protected:
  void OnUpdate() override;

 private:
  float walk_ = 0, sit_ = 0, wave_ = 0, thumb_ = 0;
  float waveLeft_ = 0, thumbLeft_ = 0;  // seconds of the wave / thumbs-up still to play
  bool seated_ = false;
  float clock_ = 0;
};

// Builds customer `index` (0..3) as a hierarchy of part objects under a root named `name`, with an
// Animator and a CustomerRig on the root. The root stands on the floor at its origin; the character
// faces along the root's +X (the body's quarter turn). The right hand holds an empty "Hand Anchor"
// where a held controller goes (path Body/Torso/.../HandR/Hand Anchor; find it with HandAnchor).
eng::GameObject& AddCustomer(eng::Scene& s, const std::string& name, eng::GameObject* parent, int index);
// The hand anchor of a customer made by AddCustomer; null for any other object.
eng::GameObject* HandAnchor(const eng::GameObject& customer);

}  // namespace scene
