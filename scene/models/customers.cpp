/*
 * Builds low-poly people out of primitive solids and poses them as a hierarchy of joints. A
 * customer index picks a row of proportions and colours, and BuildCustomer turns it into body
 * parts, each modelled around its own joint and tied to a parent part. Every parent is filled in
 * before its children, because a child's pivot is added to its parent's. ComposePose later walks
 * the same list in the same order and returns one matrix per part, with optional extra rotations
 * at the joints. The detail level changes only the segment counts, so proportions and joints are
 * the same at each level.
 */
#include "scene/models/customers.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/math.h"
#include "scene/models/palette.h"

namespace scene::models {

namespace {

constexpr float kPi = 3.14159265358979f;

// Segment counts at one level of detail: the low level has about half as many around and along each
// curve (a quarter of the triangles), still round at the size it is drawn.
struct Segments {
  // The lower limits keep a shape solid when the counts shrink. At scale 0.5, Around(14) gives 7
  // and Around(10) would give 5 but is held at 6; Along(3) is 1.5, which rounds to 2.
  float scale = 1.0f;
  int Around(int n) const { return std::max(6, int(std::lround(float(n) * scale))); }
  int Along(int n) const { return std::max(2, int(std::lround(float(n) * scale))); }
  int Box(int n) const { return std::max(1, int(std::lround(float(n) * scale))); }
};
Segments SegmentsOf(ModelDetail d) { return Segments{d == ModelDetail::Full ? 1.0f : 0.5f}; }  // no lower level

enum class Hair { Ponytail, Spiky, Bob, Curly };

// What makes one customer different from another.
struct Look {
  const char* name;
  float scale;  // overall size
  // Also thickens the arms and legs, but by its square root: 1.3 makes the torso 30% wider and the
  // limbs about 14% thicker.
  float width;  // torso width factor (build)
  float belly;  // torso depth factor
  Hair hair;
  bool dress;
  glm::vec4 skin, shirt, pants, shoes, hair_colour;
};

Look LookOf(int index) {
  using palette::Rgb;
  static const Look looks[kCustomerCount] = {
      {"Mia", 1.0f, 0.95f, 0.9f, Hair::Ponytail, false, Rgb(255, 214, 180), Rgb(255, 140, 60), Rgb(70, 110, 200),
       Rgb(255, 255, 255), Rgb(150, 80, 40)},
      {"Leo", 1.08f, 1.3f, 1.15f, Hair::Spiky, false, Rgb(176, 116, 80), Rgb(90, 200, 110), Rgb(60, 60, 80),
       Rgb(240, 80, 70), Rgb(40, 30, 30)},
      {"Ivy", 0.88f, 1.05f, 1.1f, Hair::Bob, true, Rgb(255, 224, 200), Rgb(255, 110, 170), Rgb(255, 220, 230),
       Rgb(150, 90, 200), Rgb(150, 100, 230)},
      {"Sam", 1.16f, 1.0f, 0.95f, Hair::Curly, false, Rgb(224, 170, 120), Rgb(255, 206, 60), Rgb(80, 140, 210),
       Rgb(110, 70, 50), Rgb(250, 215, 120)},
  };
  // The second modulo brings negative indices into range, since % keeps the sign in C++. With four
  // looks, -1 becomes -1, then 3, and picks the last row; 5 picks row 1.
  return looks[((index % kCustomerCount) + kCustomerCount) % kCustomerCount];
}

// Capsule hanging from the joint: hemisphere centres at y = 0 and y = -len.
eng::MeshData Limb(float r, float len, const Segments& g) {
  eng::MeshData m;
  // The total length adds a radius at each end. With r = 0.075 and len = 0.34 the capsule is 0.49
  // long and spans y from 0.075 down to -0.415. The next part's joint sits at y = -len, the centre
  // of the lower hemisphere, so a bent knee or elbow stays round and closed.
  Append(m, Capsule(r, len + 2.0f * r, g.Around(14), g.Along(4)), Place({0.0f, -len - r, 0.0f}));
  return m;
}

// A thick spherical cap (a hair shell): outer radius r from the pole down to latitude `downToDeg`,
// `thick` deep, tilted back by `tiltDeg` so the front rim rises above the brow.
eng::MeshData HairCap(float r, float downToDeg, float thick, float tiltDeg, glm::vec3 centre, const Segments& g) {
  std::vector<glm::vec2> p;
  const int steps = g.Along(10);
  const float a0 = downToDeg * kPi / 180.0f;
  // Walk: inner pole -> inner rim -> outer rim -> outer pole, so the solid lies to the left.
  for (int k = 0; k <= steps; ++k) {
    // Runs from the pole at 90 degrees to the rim. For a rim at -15 degrees and 10 steps, each
    // step goes down 10.5 degrees.
    const float a = 0.5f * kPi + (a0 - 0.5f * kPi) * float(k) / float(steps);
    p.push_back((r - thick) * glm::vec2(std::cos(a), std::sin(a)));
  }
  // A repeated point splits the profile there. The inner rim point is doubled here; the outer one
  // is doubled by the push below and the first step of the next loop.
  p.push_back(p.back());  // creases around the rim
  p.push_back(r * glm::vec2(std::cos(a0), std::sin(a0)));
  for (int k = 0; k <= steps; ++k) {
    const float a = a0 + (0.5f * kPi - a0) * float(k) / float(steps);
    p.push_back(r * glm::vec2(std::cos(a), std::sin(a)));
  }
  // The cosine of a rounded half pi is not exactly zero, so both ends are put on the axis by hand
  // to close the poles.
  p.front().x = 0.0f;
  p.back().x = 0.0f;
  eng::MeshData m;
  Append(m, Lathe(p, g.Around(24)), Place(centre, {-tiltDeg, 0.0f, 0.0f}));
  return m;
}

// Hair shares the head's frame: its part rests at zero offset on the head, so c is the same head
// centre and hr the same radius. Each style goes into a single sub-mesh with one colour.
ModelMesh MakeHair(const Look& l, float hr, glm::vec3 c, const Segments& g) {
  ModelMesh m{"Hair", {}, {l.hair_colour}};
  switch (l.hair) {
    case Hair::Ponytail:
      // The thickness is not scaled by hr. For hr = 0.22 the outer radius is 0.235 and the inner
      // 0.205, so the inner wall lies inside the head and leaves no gap.
      Append(m.mesh, HairCap(hr * 1.07f, -15.0f, 0.03f, 30.0f, c, g));
      Append(m.mesh, Sphere(hr * 0.22f, g.Around(12), g.Along(6)), Place(c + glm::vec3(0, 0.25f * hr, -1.02f * hr)));
      // Turning 160 degrees rather than 180 hangs the tail down with its tip slanted in towards
      // the neck.
      Append(m.mesh, Capsule(hr * 0.2f, hr * 1.3f, g.Around(12), g.Along(4)),
             Place(c + glm::vec3(0, 0.2f * hr, -1.08f * hr), {160.0f, 0, 0}, {1.0f, 1.0f, 0.8f}));
      break;
    case Hair::Spiky:
      Append(m.mesh, HairCap(hr * 1.06f, 0.0f, 0.03f, 35.0f, c, g));
      for (int k = 0; k < 7; ++k) {
        const float a = 2.0f * kPi * float(k) / 7.0f;
        // The -0.25 shifts the ring of spikes backwards: before normalizing, z runs from about 0.3
        // at the front to -0.8 at the back, which keeps the forehead clearer.
        const glm::vec3 d = glm::normalize(glm::vec3(0.55f * std::cos(a), 0.8f, 0.55f * std::sin(a) - 0.25f));
        Append(m.mesh, Sphere(hr * 0.26f, g.Around(10), g.Along(6)),
               Place(c + d * hr * 0.98f, {0, 0, 0}, {1.0f, 1.5f, 1.0f}));
      }
      break;
    case Hair::Bob:
      // A cap tilted well back to clear the face, side curtains down to the jaw, a fringe, volume behind.
      Append(m.mesh, HairCap(hr * 1.12f, -20.0f, 0.05f, 34.0f, c, g));
      for (float side : {-1.0f, 1.0f})
        Append(
            m.mesh, Sphere(hr * 0.5f, g.Around(14), g.Along(8)),
            Place(c + glm::vec3(side * 0.78f * hr, -0.3f * hr, -0.12f * hr), {0, 0, side * 8.0f}, {0.8f, 1.45f, 1.5f}));
      Append(m.mesh, Sphere(hr * 0.8f, g.Around(16), g.Along(8)),
             Place(c + glm::vec3(0, -0.3f * hr, -0.42f * hr), {0, 0, 0}, {1.35f, 1.05f, 0.9f}));
      Append(m.mesh, Sphere(hr * 0.5f, g.Around(14), g.Along(7)),
             Place(c + glm::vec3(0, 0.7f * hr, 0.62f * hr), {-25.0f, 0, 0}, {1.5f, 0.45f, 0.8f}));
      break;
    case Hair::Curly:
      for (int ring = 0; ring < 3; ++ring) {
        // The rings hold 9, 7 and 5 curls at latitudes of 10, 38 and 66 degrees; fewer are needed
        // as the circles shrink towards the crown.
        const int n = 9 - 2 * ring;
        for (int k = 0; k < n; ++k) {
          const float a = 2.0f * kPi * (float(k) + 0.5f * float(ring)) / float(n);
          const float lat = (10.0f + 28.0f * float(ring)) * kPi / 180.0f;
          glm::vec3 d(std::cos(lat) * std::cos(a), std::sin(lat), std::cos(lat) * std::sin(a));
          // In the lowest ring this drops k = 1, 2 and 3 (40, 80 and 120 degrees), leaving six
          // curls around the sides and back.
          if (d.z > 0.55f && ring == 0) continue;  // keep the face clear
          Append(m.mesh, Sphere(hr * 0.3f, g.Around(10), g.Along(6)), Place(c + d * hr * 1.02f));
        }
      }
      Append(m.mesh, Sphere(hr * 0.32f, g.Around(10), g.Along(6)), Place(c + glm::vec3(0, hr * 1.05f, 0)));
      break;
  }
  FinishMesh(m.mesh);
  return m;
}

}  // namespace

const char* BodyPartName(BodyPart part) {
  // Indexed by the enum value, so the order here must follow BodyPart. Values outside the table
  // return "?".
  static const char* names[kBodyPartCount] = {"Torso",     "Head",      "Hair",      "UpperArmL", "LowerArmL",
                                              "HandL",     "UpperArmR", "LowerArmR", "HandR",     "UpperLegL",
                                              "LowerLegL", "UpperLegR", "LowerLegR"};
  const int i = int(part);
  return i >= 0 && i < kBodyPartCount ? names[i] : "?";
}

Customer BuildCustomer(int index, ModelDetail detail) {
  const Segments g = SegmentsOf(detail);
  const Look l = LookOf(index);
  const float s = l.scale;
  Customer c;
  c.name = l.name;
  const float legUpper = 0.34f * s, legLower = 0.34f * s, legR = 0.075f * s * std::sqrt(l.width);
  const float torsoH = 0.5f * s, torsoW = 0.38f * s * l.width, torsoD = 0.26f * s * l.belly;
  const float hr = 0.22f * s, neck = 0.06f * s;
  const float armR = 0.06f * s * std::sqrt(l.width), armUpper = 0.25f * s, armLower = 0.22f * s;
  const float handR = 0.065f * s;
  // With the hips at the full leg length, the lower legs end at y = 0, the ground.
  c.hipHeight = legUpper + legLower;
  // Sized once up front, because set writes parts by index and reads the parent's entry.
  c.parts.resize(kBodyPartCount);
  // Pivots are plain sums of rest positions, which holds only while no part has a rest rotation.
  // At scale 1 the torso's pivot is at 0.68 and the head's at 0.68 + 0.5 = 1.18. The parent must
  // already be set, or its pivot would be read too early.
  auto set = [&c](BodyPart p, int parent, glm::vec3 rest, ModelMesh mesh) {
    CustomerPart& part = c.parts[size_t(p)];
    part.part = p;
    part.parent = parent;
    part.restPosition = rest;
    part.mesh = std::move(mesh);
    part.mesh.name = BodyPartName(p);
    part.pivot = rest + (parent >= 0 ? c.parts[size_t(parent)].pivot : glm::vec3(0.0f));
  };

  {  // Torso: shirt (or dress) above, the pants' waist below.
    ModelMesh t{"", {}, {l.shirt, l.pants}};
    // Sub-meshes must be begun in the order of the colour list above: shirt first, then pants.
    BeginSubMesh(t.mesh);
    const float r = 0.45f * std::min(torsoW, torsoD);
    Append(t.mesh, RoundedBox({torsoW, torsoH, torsoD}, r, g.Box(3)), Place({0, 0.55f * torsoH, 0}));
    if (l.dress) {
      // The profile starts and ends on the axis, so the skirt is closed at hem and waist; repeated
      // points keep those edges sharp. It belongs to the shirt's sub-mesh and takes its colour.
      std::vector<glm::vec2> skirt = {{0, -0.12f * s},      {0.3f * s, -0.12f * s}, {0.3f * s, -0.12f * s},
                                      {0.2f * s, 0.3f * s}, {0.2f * s, 0.3f * s},   {0, 0.3f * s}};
      Append(t.mesh, Lathe(skirt, g.Around(24)), Place({0, 0, 0}, {0, 0, 0}, {1.0f, 1.0f, l.belly * 0.85f}));
    }
    BeginSubMesh(t.mesh);
    // Slightly narrower than the torso so that their side faces do not coincide and flicker.
    Append(t.mesh, RoundedBox({torsoW * 0.98f, 0.2f * s, torsoD * 0.98f}, 0.9f * r, g.Box(3)),
           Place({0, 0.02f * s, 0}));
    FinishMesh(t.mesh);
    set(BodyPart::Torso, -1, {0, c.hipHeight, 0}, std::move(t));
  }
  const glm::vec3 headCentre(0, neck + 0.9f * hr, 0.0f);
  {  // Head: skin, eyes and mouth, cheeks.
    ModelMesh h{"", {}, {l.skin, palette::kEyes, palette::kCheeks}};
    BeginSubMesh(h.mesh);
    Append(h.mesh, Sphere(hr, g.Around(24), g.Along(14)), Place(headCentre));
    // Sunk into the torso below and the head above, so the neck shows no gap.
    Append(h.mesh, Cylinder(0.06f * s, neck + 0.05f * s, g.Around(12)), Place({0, -0.02f * s, 0}));
    Append(h.mesh, Sphere(0.14f * hr, g.Around(10), g.Along(6)),
           Place(headCentre + glm::vec3(0, -0.12f * hr, 0.98f * hr)));
    BeginSubMesh(h.mesh);
    for (float side : {-1.0f, 1.0f})
      Append(h.mesh, Sphere(0.12f * hr, g.Around(10), g.Along(6)),
             Place(headCentre + glm::vec3(side * 0.36f * hr, 0.08f * hr, 0.9f * hr), {0, 0, 0}, {0.8f, 1.2f, 0.5f}));
    // The upright capsule is turned to lie along -X, so starting at +0.18 hr with a length of 0.36
    // hr centres the mouth.
    Append(h.mesh, Capsule(0.055f * hr, 0.36f * hr, g.Around(10), g.Along(3)),
           Place(headCentre + glm::vec3(0.18f * hr, -0.36f * hr, 0.93f * hr), {0, 0, 90.0f}, {1.0f, 1.0f, 0.7f}));
    BeginSubMesh(h.mesh);
    for (float side : {-1.0f, 1.0f})
      Append(h.mesh, Sphere(0.16f * hr, g.Around(10), g.Along(6)),
             Place(headCentre + glm::vec3(side * 0.58f * hr, -0.2f * hr, 0.74f * hr), {0, 0, 0}, {1.0f, 0.7f, 0.4f}));
    FinishMesh(h.mesh);
    set(BodyPart::Head, int(BodyPart::Torso), {0, torsoH, 0}, std::move(h));
  }
  set(BodyPart::Hair, int(BodyPart::Head), {0, 0, 0}, MakeHair(l, hr, headCentre, g));

  for (int side = 0; side < 2; ++side) {  // 0 = left (-X), 1 = right (+X)
    const float x = side ? 1.0f : -1.0f;
    // Relies on the enum listing upper arm, lower arm and hand together, left side first; a step
    // of 3 reaches the right arm. The legs below do the same with a step of 2.
    const auto up = BodyPart(int(BodyPart::UpperArmL) + 3 * side);
    const auto low = BodyPart(int(up) + 1);
    const auto hand = BodyPart(int(up) + 2);
    ModelMesh ua{"", {}, {l.shirt}};
    Append(ua.mesh, Limb(armR, armUpper, g));
    Append(ua.mesh, Sphere(armR * 1.15f, g.Around(12), g.Along(6)));  // shoulder
    FinishMesh(ua.mesh);
    set(up, int(BodyPart::Torso), {x * (0.5f * torsoW + 0.6f * armR), torsoH - 0.07f * s, 0}, std::move(ua));
    ModelMesh la{"", {}, {l.skin}};
    Append(la.mesh, Limb(armR * 0.85f, armLower, g));
    FinishMesh(la.mesh);
    set(low, int(up), {0, -armUpper, 0}, std::move(la));
    ModelMesh hm{"", {}, {l.skin}};
    Append(hm.mesh, Sphere(handR, g.Around(14), g.Along(8)),
           Place({0, -handR * 0.9f, 0}, {0, 0, 0}, {0.85f, 1.0f, 1.0f}));
    // The thumb points forward at rest, so it points up when the forearm is raised forward.
    Append(hm.mesh, Capsule(handR * 0.32f, handR * 1.3f, g.Around(10), g.Along(3)),
           Place({-x * 0.2f * handR, -handR * 0.7f, handR * 0.3f}, {90.0f, 0, 0}));
    FinishMesh(hm.mesh);
    set(hand, int(low), {0, -armLower, 0}, std::move(hm));
  }
  for (int side = 0; side < 2; ++side) {
    const float x = side ? 1.0f : -1.0f;
    const auto up = BodyPart(int(BodyPart::UpperLegL) + 2 * side);
    const auto low = BodyPart(int(up) + 1);
    ModelMesh ul{"", {}, {l.dress ? l.skin : l.pants}};
    Append(ul.mesh, Limb(legR, legUpper, g));
    FinishMesh(ul.mesh);
    set(up, int(BodyPart::Torso), {x * (0.5f * torsoW - legR * 1.05f), 0, 0}, std::move(ul));
    ModelMesh ll{"", {}, {l.dress ? l.skin : l.pants, l.shoes}};
    BeginSubMesh(ll.mesh);
    // Shortened so that the rounded end, which reaches 0.9 legR further, stays inside the shoe. On
    // the widest build that is 0.083 against the 0.086 taken off, so the leg does not poke through
    // the sole.
    Append(ll.mesh, Limb(legR * 0.9f, legLower - 0.08f * s, g));
    BeginSubMesh(ll.mesh);
    Append(ll.mesh, RoundedBox({0.15f * s, 0.1f * s, 0.25f * s}, 0.045f * s, g.Box(3)),
           Place({0, -legLower + 0.05f * s, 0.04f * s}));
    FinishMesh(ll.mesh);
    set(low, int(up), {0, -legUpper, 0}, std::move(ll));
  }
  c.handAnchor = {0.0f, -handR * 1.2f, handR * 1.2f};
  // Height at rest: highest point of any part.
  float top = 0.0f;
  // Adding only the pivot is enough because the rest pose has no rotations.
  for (const auto& p : c.parts)
    for (const auto& v : p.mesh.mesh.positions) top = std::max(top, v.y + p.pivot.y);
  c.height = top;
  return c;
}

// Each matrix is the parent's matrix times the part's rest placement and then its extra rotation,
// so a joint turns about its own origin and carries all its descendants along. A parent must come
// before its children in the list, or its matrix would still be the identity. If extraEuler is
// shorter than the list, the remaining parts stay at rest; surplus entries are ignored.
std::vector<glm::mat4> ComposePose(const Customer& c, const std::vector<glm::vec3>& extraEuler) {
  std::vector<glm::mat4> world(c.parts.size(), glm::mat4(1.0f));
  for (size_t i = 0; i < c.parts.size(); ++i) {
    const CustomerPart& p = c.parts[i];
    const glm::vec3 extra = i < extraEuler.size() ? extraEuler[i] : glm::vec3(0.0f);
    const glm::mat4 local = Place(p.restPosition, p.restEuler) * Place({0, 0, 0}, extra);
    world[i] = (p.parent >= 0 ? world[size_t(p.parent)] : glm::mat4(1.0f)) * local;
  }
  return world;
}

}  // namespace scene::models
