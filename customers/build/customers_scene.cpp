// The customer queue with its four customers and markers, and the camera rig with its viewpoints.
#include <string>

#include "customers/character_queue.h"
#include "engine/core/animator.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "game/camera_controller.h"
#include "customers/build/customer_rig.h"
#include "scene/scene_data.h"

namespace scene {

namespace {

eng::Transform& Marker(eng::Scene& s, const std::string& name, eng::GameObject* parent, const glm::vec3& position,
                       const glm::vec3& euler = glm::vec3(0.0f)) {
  eng::GameObject& o = s.CreateObject(name, parent);
  o.transform().SetPosition(position);
  o.transform().SetEulerAngles(euler);
  return o.transform();
}

}  // namespace

// "Customers": the CharacterQueue (disabled until the character stage begins) over the four customers,
// their queue places, the leaving point, the two couch seats and the two delivery camera markers.
eng::GameObject& BuildCustomers(eng::Scene& s, const SceneData& data) {
  // The queue mixes local and world angles, so its characters hang under an object at the origin.
  eng::GameObject& root = s.CreateObject("Customers");
  auto& queue = root.AddComponent<customers::CharacterQueue>();
  for (int i = 0; i < models::kCustomerCount; ++i) {
    eng::GameObject& c = AddCustomer(s, "Customer " + std::to_string(i + 1), &root, i);
    c.transform().SetPosition(data.customers.positions[size_t(i)]);
    c.transform().SetEulerAngles(data.customers.euler);
    eng::GameObject* hand = HandAnchor(c);
    ENG_ASSERT(hand != nullptr, "every customer has a hand anchor");
    queue.characters.push_back(&c.transform());
    queue.animators.push_back(c.GetComponent<eng::Animator>());
    queue.handPositions.push_back(&hand->transform());
  }
  eng::GameObject& markers = s.CreateObject("Markers", &root);
  for (size_t i = 0; i < data.customers.positions.size(); ++i) {
    queue.positions.push_back(&Marker(s, "Place " + std::to_string(i + 1), &markers, data.customers.positions[i],
                                      data.customers.euler));
  }
  queue.offPosition = &Marker(s, "Leaving Point", &markers, data.customers.offPosition);
  queue.couchPosition1 = &Marker(s, "Couch Seat 1", &markers, data.customers.couchSeat1);
  queue.couchPosition2 = &Marker(s, "Couch Seat 2", &markers, data.customers.couchSeat2);
  const Viewpoints& v = data.viewpoints;
  queue.camPos1 = &Marker(s, "Delivery Camera 1", &markers, v.delivery1.position, v.delivery1.euler);
  queue.camPos2 = &Marker(s, "Delivery Camera 2", &markers, v.delivery2.position, v.delivery2.euler);
  for (size_t m = 0; m < queue.handFits.size(); ++m) {
    queue.handFits[m] = {.localScale = data.customers.handCopies[m].scale,
                         .localEuler = data.customers.handCopies[m].euler,
                         .localPosition = data.customers.handCopies[m].position};
  }
  // The character stage enables the queue when it begins; that enabling is the first reset.
  queue.SetEnabled(false);
  return root;
}

// Puts the CameraController on the main camera with the six viewpoint markers under "Viewpoints".
void BuildCameraRig(eng::Scene& s, const SceneData& data, eng::GameObject& camera) {
  eng::GameObject& views = s.CreateObject("Viewpoints");
  const Viewpoints& v = data.viewpoints;
  auto& rig = camera.AddComponent<game::CameraController>();
  rig.characterPosition = &Marker(s, "Character", &views, v.character.position, v.character.euler);
  rig.cleanPosition = &Marker(s, "Clean", &views, v.clean.position, v.clean.euler);
  rig.dipPosition = &Marker(s, "Colour Dip", &views, v.dip.position, v.dip.euler);
  rig.textureDipPosition = &Marker(s, "Texture Dip", &views, v.textureDip.position, v.textureDip.euler);
  rig.sprayPosition = &Marker(s, "Spray", &views, v.spray.position, v.spray.euler);
  rig.stickerPosition = &Marker(s, "Stickers", &views, v.sticker.position, v.sticker.euler);
}

}  // namespace scene
