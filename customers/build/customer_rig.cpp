#include "customers/build/customer_rig.h"

#include <algorithm>
#include <cmath>

#include "customers/face_camera.h"
#include "engine/core/animator.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "scene/model_objects.h"
#include "scene/models/props.h"

namespace scene {
namespace {

using models::BodyPart;

float Approach(float current, float target, float rate, float dt) {
  const float k = 1.0f - std::exp(-rate * dt);
  return current + (target - current) * k;
}

size_t P(BodyPart p) { return size_t(p); }

}  // namespace

void CustomerRig::OnUpdate() {
  const float dt = float(scene().time().deltaTime);
  clock_ += dt;
  if (animator) {
    const bool walking = animator->GetBool("Walking");
    if (walking) seated_ = false;
    if (animator->ConsumeTrigger("Sit")) seated_ = true;
    if (animator->ConsumeTrigger("Done")) waveLeft_ = 1.6f;
    if (animator->ConsumeTrigger("Thumb")) thumbLeft_ = 2.5f;
    walk_ = Approach(walk_, walking ? 1.0f : 0.0f, 10.0f, dt);
  }
  waveLeft_ = std::max(0.0f, waveLeft_ - dt);
  thumbLeft_ = std::max(0.0f, thumbLeft_ - dt);
  sit_ = Approach(sit_, seated_ ? 1.0f : 0.0f, 6.0f, dt);
  wave_ = Approach(wave_, waveLeft_ > 0 ? 1.0f : 0.0f, 8.0f, dt);
  thumb_ = Approach(thumb_, thumbLeft_ > 0 ? 1.0f : 0.0f, 8.0f, dt);

  std::array<glm::vec3, models::kBodyPartCount> extra{};
  const float t = clock_ + phase;
  // Idle: a slow breath and a small look around.
  extra[P(BodyPart::Torso)].x += 1.5f * std::sin(t * 1.7f);
  extra[P(BodyPart::Head)].y += 6.0f * std::sin(t * 0.6f);
  extra[P(BodyPart::UpperArmL)].z -= 6.0f;
  extra[P(BodyPart::UpperArmR)].z += 6.0f;

  // Walk cycle: legs and arms swing in opposition, knees bend on the back swing.
  const float stride = std::sin(t * 9.0f);
  const float w = walk_ * (1.0f - sit_);
  extra[P(BodyPart::UpperLegL)].x += w * 28.0f * stride;
  extra[P(BodyPart::UpperLegR)].x -= w * 28.0f * stride;
  extra[P(BodyPart::LowerLegL)].x += w * 30.0f * std::max(0.0f, stride);
  extra[P(BodyPart::LowerLegR)].x += w * 30.0f * std::max(0.0f, -stride);
  extra[P(BodyPart::UpperArmL)].x -= w * 22.0f * stride;
  extra[P(BodyPart::UpperArmR)].x += w * 22.0f * stride;

  // Sitting: thighs forward, shins down, forearms resting forward as if holding the controller.
  extra[P(BodyPart::UpperLegL)].x -= sit_ * 88.0f;
  extra[P(BodyPart::UpperLegR)].x -= sit_ * 88.0f;
  extra[P(BodyPart::LowerLegL)].x += sit_ * 88.0f;
  extra[P(BodyPart::LowerLegR)].x += sit_ * 88.0f;
  extra[P(BodyPart::UpperArmL)].x -= sit_ * 25.0f;
  extra[P(BodyPart::UpperArmR)].x -= sit_ * 25.0f;
  extra[P(BodyPart::LowerArmL)].x -= sit_ * 55.0f;
  extra[P(BodyPart::LowerArmR)].x -= sit_ * 55.0f;

  // Wave with the right hand, raised to the side.
  const float waveSwing = std::sin(t * 12.0f);
  extra[P(BodyPart::UpperArmR)].z += wave_ * 140.0f;
  extra[P(BodyPart::LowerArmR)].z += wave_ * (20.0f + 25.0f * waveSwing);

  // Thumbs-up: the right fist punches up in front.
  extra[P(BodyPart::UpperArmR)].x -= thumb_ * 70.0f;
  extra[P(BodyPart::LowerArmR)].x -= thumb_ * 60.0f;
  extra[P(BodyPart::HandR)].z += thumb_ * 30.0f * (1.0f + 0.2f * std::sin(t * 10.0f));

  if (body) {
    const bool mirrored = transform().localScale().x < 0.0f;
    body->transform().SetLocalEulerAngles({0.0f, mirrored ? -90.0f : 90.0f, 0.0f});
    body->transform().SetLocalScale({mirrored ? -1.0f : 1.0f, 1.0f, 1.0f});
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!parts[i]) continue;
    parts[i]->transform().SetLocalRotation(eng::EulerToQuat(restEuler[i]) * eng::EulerToQuat(extra[i]));
  }
  // Seated hips sink to the seat; walking bobs a little.
  if (eng::GameObject* torso = parts[P(BodyPart::Torso)]) {
    glm::vec3 p = restPosition[P(BodyPart::Torso)];
    p.y -= sit_ * seatDrop;
    p.y += w * 0.03f * std::fabs(stride);
    torso->transform().SetLocalPosition(p);
  }
}

// A body part is drawn at low detail (half the segments) while its bounding sphere spans less than this
// share of the screen's height: there its facets stay within about a pixel.
constexpr float kCustomerLowDetailBelow = 0.15f;
// The customers' shadows lie on the floor, seen from across the room: their outline keeps to 5 cm.
constexpr float kFloorShadowCell = 0.05f;

eng::GameObject& AddCustomer(eng::Scene& s, const std::string& name, eng::GameObject* parent, int index) {
  const models::Customer c = models::BuildCustomer(index);
  const models::Customer low = models::BuildCustomer(index, models::ModelDetail::Low);
  eng::GameObject& root = s.CreateObject(name, parent);
  auto& animator = root.AddComponent<eng::Animator>();
  auto& rig = root.AddComponent<CustomerRig>();
  rig.animator = &animator;
  rig.hipHeight = c.hipHeight;
  // Seated, the hips rest on the couch's seat whatever the customer's size.
  rig.seatDrop = std::max(0.0f, c.hipHeight - models::CouchSeatPosition(0).y);
  rig.phase = float(index) * 1.37f;
  // The queue turns its characters to (0, 90, 0) while they stand in line; the body is turned a further
  // quarter so that a character in line faces the counter and the player, and walks face-first when the
  // queue turns it towards where it goes.
  eng::GameObject& body = s.CreateObject("Body", &root);
  body.transform().SetLocalEulerAngles({0, 90, 0});
  rig.body = &body;
  std::vector<eng::GameObject*> made(c.parts.size(), nullptr);
  for (size_t i = 0; i < c.parts.size(); ++i) {
    const models::CustomerPart& part = c.parts[i];
    eng::GameObject* under = part.parent >= 0 ? made[size_t(part.parent)] : &body;
    const models::ModelMesh& lowPart = low.parts[i].mesh;
    eng::GameObject& o = AddModel(s, models::BodyPartName(part.part), under, part.mesh,
                                  {.castShadow = true,
                                   .shadowPlaneY = 0.005f,
                                   .shadowModel = &lowPart,
                                   .shadowCell = kFloorShadowCell,
                                   .lods = {{&lowPart, kCustomerLowDetailBelow}}});
    o.transform().SetLocalPosition(part.restPosition);
    o.transform().SetLocalEulerAngles(part.restEuler);
    made[i] = &o;
    const size_t k = size_t(part.part);
    rig.parts[k] = &o;
    rig.restEuler[k] = part.restEuler;
    rig.restPosition[k] = part.restPosition;
  }
  // The held controller goes in the left hand, which rests in the lap; the right one waves and gives
  // the thumbs up.
  if (eng::GameObject* hand = rig.parts[P(BodyPart::HandL)]) {
    eng::GameObject& anchor = s.CreateObject("Hand Anchor", hand);
    anchor.transform().SetLocalPosition(c.handAnchor);
    // A controller copy held here shows its face, and the player's work, to the couch shot.
    anchor.AddComponent<customers::FaceCamera>();
  }
  return root;
}

eng::GameObject* HandAnchor(const eng::GameObject& customer) {
  const CustomerRig* rig = customer.GetComponent<CustomerRig>();
  if (!rig || !rig->parts[P(BodyPart::HandL)]) return nullptr;
  return rig->parts[P(BodyPart::HandL)]->FindChild("Hand Anchor");
}

}  // namespace scene
