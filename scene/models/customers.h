#pragma once
// The four customers, built from capsules, spheres and rounded boxes as separate body parts so they can be
// posed procedurally (walk, wave, sit, thumbs-up).
//
// Each part's mesh is in its joint's own space: the origin is the joint (pivot) it turns about, limbs hang
// along -Y at rest, and the character faces +Z (the engine's forward; its right hand is on +X). Parts form
// a hierarchy: a part's rest transform is its joint's position and rotation relative to its parent's joint
// (the root, the torso's hip joint, relative to the character's origin on the floor between the feet).
// Posing = rest rotation followed by an extra joint rotation; ComposePose shows the arithmetic.
#include <array>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "scene/models/primitives.h"

namespace scene::models {

enum class BodyPart : int {
  Torso = 0,  // root: hips to shoulders (pivot at the hips)
  Head,       // pivot at the neck
  Hair,       // child of the head, same pivot
  UpperArmL,
  LowerArmL,
  HandL,
  UpperArmR,
  LowerArmR,
  HandR,
  UpperLegL,
  LowerLegL,  // includes the shoe
  UpperLegR,
  LowerLegR,
  Count
};
inline constexpr int kBodyPartCount = int(BodyPart::Count);
inline constexpr int kCustomerCount = 4;

// Name of a part ("Torso", "UpperArmL", ...), usable as a scene object name.
const char* BodyPartName(BodyPart part);

struct CustomerPart {
  BodyPart part = BodyPart::Torso;
  int parent = -1;               // index into Customer::parts, -1 for the root
  ModelMesh mesh;                // in joint space (origin = pivot)
  glm::vec3 pivot{0.0f};         // joint position in the character's space at rest
  glm::vec3 restPosition{0.0f};  // joint position relative to the parent's joint (the root: to the origin)
  glm::vec3 restEuler{0.0f};     // rest rotation relative to the parent, Euler degrees (engine order)
};

struct Customer {
  std::string name;
  float height = 0.0f;              // top of the head (hair included) above the floor at rest
  std::vector<CustomerPart> parts;  // indexed by BodyPart; parents come before their children
  glm::vec3 handAnchor{0.0f};       // in a hand's joint space: where a held controller goes
  float hipHeight = 0.0f;           // hip joint height at rest (for sitting: seat top = hipHeight - bend)
};

// Customer i (0..3): distinct colours, build and hair. Out-of-range indices wrap. Every level of detail
// has the same parts, sub-meshes, joints and sizes.
Customer BuildCustomer(int index, ModelDetail detail = ModelDetail::Full);

// Character-space matrix of every part for extra joint rotations (Euler degrees per part, indexed like
// parts; missing entries count as zero): world(part) = world(parent) * T(restPosition) * R(restEuler) *
// R(extra).
std::vector<glm::mat4> ComposePose(const Customer& c, const std::vector<glm::vec3>& extraEuler);

}  // namespace scene::models
