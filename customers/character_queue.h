#pragma once
// CharacterQueue: the line of customers at the counter. The customer at the front walks off when served
// or refused while the others move up one place, and at a delivery the served customer and the one at
// the back sit on the couch holding copies of the finished controller. It decides nothing about the
// game: the character stage says when to move, the delivery sequence when to play the couch scene.
#include <array>
#include <functional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace eng {
class Animator;
class GameObject;
class Transform;
}  // namespace eng

namespace customers {

// How a finished-controller copy sits in a hand anchor, per controller model.
struct HandFit {
  glm::vec3 localScale{1.0f};
  glm::vec3 localEuler{0.0f};
  glm::vec3 localPosition{0.0f};
};

class CharacterQueue : public eng::Component {
 public:
  // --- scene settings ---
  // Characters in queue order (0 at the counter); animators and hand anchors are parallel to it and
  // rotate with it, so index k of each always describes the same customer.
  std::vector<eng::Transform*> characters;
  std::vector<eng::Animator*> animators;
  std::vector<eng::Transform*> handPositions;
  // Queue places, 0 at the counter; place 3 is where a customer who left re-enters.
  std::vector<eng::Transform*> positions;
  eng::Transform* offPosition = nullptr;     // where a leaving customer walks to
  eng::Transform* couchPosition1 = nullptr;  // seat of the served customer
  eng::Transform* couchPosition2 = nullptr;  // seat of the customer at the back
  eng::Transform* camPos1 = nullptr;         // FixCam puts the camera here at once
  eng::Transform* camPos2 = nullptr;         // the couch shot the camera flies to
  // Placement of the hand copies by controller model (XBox, Playstation, NintendoSwitch).
  std::array<HandFit, 3> handFits{};

  // --- state ---
  // Called when the queue has moved forward: once per character from index 2, after the shift.
  std::vector<std::function<void()>> onDone;
  // The two finished-controller copies in the seated customers' hands; invalid when absent. Owned and
  // destroyed by the queue.
  eng::ObjectHandle controller1;
  eng::ObjectHandle controller2;

  // The customer at the counter walks off and the others move up one place (3.8 s in all).
  void MoveForward();
  // The couch scene of a delivery: copies in the hands, served and last customer seated, and the camera
  // flight to camPos2 after 2 s, ending in a thumbs-up.
  void SetFirstAndLastToCouch();
  // Puts the main camera at once at camPos1's world position and angles.
  void FixCam();
  // Makes the two finished-controller copies (showing the current shell's look and the chosen buttons)
  // and puts them in the front and back customers' hands.
  void MakeControllersAndSetThem();

 protected:
  // Each enabling resets the line: everyone in their place, the copies gone.
  void OnEnable() override;
  // Debug keys: Space plays the couch scene, N moves the queue forward.
  void OnUpdate() override;

 private:
  eng::Routine WalkRoutine();
  void Shift();
  void DestroyCopies();
  void CheckWiring() const;
};

}  // namespace customers
