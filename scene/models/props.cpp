/*
 * Assembles the workshop props on the CPU from boxes, capsules, spheres, cylinders and lathed
 * profiles, each in its own space. A builder with several colours lists them first, then opens its
 * sub-meshes in that same order, because colour and sub-mesh are matched by position. FinishMesh
 * comes after the last append in such a builder, since appending leaves the tangents stale. Pieces
 * are not welded or cut; many are sunk into a neighbour to hide the joint, so moving one can open
 * a gap. No state is kept between calls.
 */
#include "scene/models/props.h"

#include <cmath>

#include "scene/models/palette.h"

namespace scene::models {

namespace {

constexpr float kPi = 3.14159265358979f;

// Lathe of a profile with an arc: appends a quarter-ish arc of radius r around centre from angle a0 to a1.
void Arc(std::vector<glm::vec2>& p, glm::vec2 c, float r, float a0Deg, float a1Deg, int steps) {
  // Runs up to and including steps, so both end points are added, and steps must be above 0.
  // Angles turn from the radius axis toward +Y: the bowl's foot arc, -90 to 0 degrees around
  // (0.85, 0.05), goes from (0.85, 0) to (0.9, 0.05).
  for (int k = 0; k <= steps; ++k) {
    const float a = (a0Deg + (a1Deg - a0Deg) * float(k) / float(steps)) * kPi / 180.0f;
    p.push_back(c + r * glm::vec2(std::cos(a), std::sin(a)));
  }
}

// A capsule lying between two points (radius r).
eng::MeshData CapsuleBetween(glm::vec3 a, glm::vec3 b, float r, int segments = 12) {
  const glm::vec3 d = b - a;
  const float len = glm::length(d);
  // The two points are the centres of the round ends, so the capsule is 2r longer than their
  // distance: the dipper's cross bar spans 1.9 and comes out 2.0 long with r = 0.05. The points
  // must differ, as the direction below divides by that distance.
  eng::MeshData c = Capsule(r, len + 2.0f * r, segments, 4);
  // Rotate +Y onto d.
  const glm::vec3 y(0, 1, 0);
  const glm::vec3 dir = d / len;
  glm::mat4 rot(1.0f);
  const glm::vec3 axis = glm::cross(y, dir);
  const float s = glm::length(axis), cs = glm::dot(y, dir);
  // Rodrigues' rotation formula, with K the cross-product matrix of the unit axis, written column
  // by column as glm stores it. Along Y the axis has no length to normalise: pointing up needs no
  // turn, and pointing down, as the dipper's side arms do, takes a half turn about X.
  if (s > 1e-6f) {
    const glm::vec3 k = axis / s;
    const float ang = std::atan2(s, cs);
    const glm::mat3 K(0, k.z, -k.y, -k.z, 0, k.x, k.y, -k.x, 0);
    const glm::mat3 R = glm::mat3(1.0f) + std::sin(ang) * K + (1.0f - std::cos(ang)) * (K * K);
    rot = glm::mat4(R);
  } else if (cs < 0.0f) {
    rot = glm::mat4(glm::mat3(1, 0, 0, 0, -1, 0, 0, 0, -1));
  }
  eng::MeshData out;
  glm::mat4 xf = glm::mat4(1.0f);
  xf[3] = glm::vec4(a, 1.0f);
  // Applied right to left: lower the capsule by r so the centre of its bottom end is at the
  // origin, turn it about that point, then carry the point to a.
  Append(out, c, xf * rot * Place({0.0f, -r, 0.0f}));
  return out;
}

}  // namespace

BowlLayout GetBowlLayout() { return BowlLayout{}; }

ModelMesh BuildCounter() {
  ModelMesh m{"Counter", {}, {palette::kCounterWood, palette::kCounterTop, palette::kCounterTrim}};
  BeginSubMesh(m.mesh);
  Append(m.mesh, RoundedBox({4.0f, 0.93f, 0.78f}, 0.06f, 2), Place({0.0f, 0.465f, 0.0f}));
  // Panels on both long sides give the body some relief.
  for (float side : {-1.0f, 1.0f})
    for (int k = 0; k < 4; ++k)
      Append(m.mesh, RoundedBox({0.82f, 0.5f, 0.04f}, 0.02f, 2),
             Place({-1.44f + 0.96f * float(k), 0.42f, side * 0.39f}));
  BeginSubMesh(m.mesh);
  Append(m.mesh, RoundedBox({4.2f, 0.1f, 0.9f}, 0.04f, 2), Place({0.0f, 1.0f, 0.0f}));
  BeginSubMesh(m.mesh);
  // 0.39 is half the body's depth of 0.78, so the stripe is half sunk into the body and stands out
  // by 0.015.
  for (float side : {-1.0f, 1.0f})
    Append(m.mesh, RoundedBox({4.02f, 0.07f, 0.03f}, 0.015f, 2), Place({0.0f, 0.82f, side * 0.39f}));
  Append(m.mesh, RoundedBox({4.04f, 0.08f, 0.82f}, 0.03f, 2), Place({0.0f, 0.04f, 0.0f}));
  FinishMesh(m.mesh);
  return m;
}

// Uses the same x spacing as the cushions in BuildCouch, so the two must change together: seats 0
// to 3 give x = -1.2, -0.4, 0.4 and 1.2. The index is not range-checked.
glm::vec3 CouchSeatPosition(int seat) { return {-1.2f + 0.8f * float(seat), 0.5f, -0.05f}; }

ModelMesh BuildCouch() {
  ModelMesh m{"Couch", {}, {palette::kCouch, palette::kCushion, palette::kCouchLegs}};
  BeginSubMesh(m.mesh);
  Append(m.mesh, RoundedBox({3.5f, 0.26f, 0.95f}, 0.08f, 3), Place({0.0f, 0.25f, 0.0f}));        // base
  Append(m.mesh, RoundedBox({3.5f, 0.75f, 0.26f}, 0.1f, 3), Place({0.0f, 0.62f, 0.36f}));        // back
  for (float side : {-1.0f, 1.0f})
    Append(m.mesh, RoundedBox({0.26f, 0.62f, 0.95f}, 0.11f, 3), Place({side * 1.72f, 0.43f, 0.0f}));
  BeginSubMesh(m.mesh);
  for (int i = 0; i < 4; ++i) {
    const float x = -1.2f + 0.8f * float(i);
    // The outer cushions end at 1.2 + 0.39 = 1.59, exactly the inner face of the armrests (1.72 -
    // 0.13).
    Append(m.mesh, RoundedBox({0.78f, 0.16f, 0.72f}, 0.07f, 3), Place({x, 0.44f, -0.08f}));
    Append(m.mesh, RoundedBox({0.74f, 0.5f, 0.16f}, 0.07f, 3), Place({x, 0.78f, 0.2f}, {-8.0f, 0.0f, 0.0f}));
  }
  BeginSubMesh(m.mesh);
  for (float x : {-1.65f, 1.65f})
    for (float z : {-0.36f, 0.36f})
      Append(m.mesh, Cylinder(0.05f, 0.13f, 10, 0.01f), Place({x, 0.0f, z}));
  FinishMesh(m.mesh);
  return m;
}

// Two open profiles form the bowl so that its outside and inside can have different colours. Only
// the rim follows BowlLayout; the foot, wall and floor points are plain numbers to adjust by hand
// when the layout changes.
ModelMesh BuildBowl() {
  const BowlLayout l = GetBowlLayout();
  ModelMesh m{"Bowl", {}, {palette::kBowl, palette::kBowlInside}};
  // Outside: foot, flared wall, rolled rim. The solid lies to the left of the walk (see Lathe).
  std::vector<glm::vec2> out = {{0.0f, 0.0f}, {0.85f, 0.0f}};
  Arc(out, {0.85f, 0.05f}, 0.05f, -90.0f, 0.0f, 3);
  out.push_back({0.95f, 0.1f});
  out.push_back({1.25f, 0.36f});
  out.push_back({1.36f, 0.56f});
  Arc(out, {l.outerRadius - 0.06f, l.height - 0.06f}, 0.06f, -20.0f, 90.0f, 5);
  std::vector<glm::vec2> in;
  // Starts at 90 degrees on the circle where the outside profile stopped, so both surfaces share
  // the rim's top point (1.36, 0.64). The walk then goes down and inward, which keeps the solid on
  // its left.
  Arc(in, {l.outerRadius - 0.06f, l.height - 0.06f}, 0.06f, 90.0f, 160.0f, 3);
  in.push_back({l.innerRadius, l.height - 0.1f});
  Arc(in, {1.08f, 0.18f}, 0.08f, 0.0f, -90.0f, 3);
  in.push_back({0.0f, 0.1f});
  AppendSubMesh(m.mesh, Lathe(out, 48));
  AppendSubMesh(m.mesh, Lathe(in, 48));
  FinishMesh(m.mesh);
  return m;
}

ModelMesh BuildLiquid() {
  // At liquidHeight 0.42 the bowl's inner wall has a radius of about 1.253 and its outer wall
  // about 1.283, so the disc's edge at 1.265 is hidden inside the wall.
  return ModelMesh{"Liquid", Disc(GetBowlLayout().liquidRadius, 64, 10), {palette::kLiquid}};
}

ModelMesh BuildDropper() {
  ModelMesh m{"Dropper", {}, {palette::kGlass, palette::kRubberRed}};
  std::vector<glm::vec2> glass = {{0.0f, 0.0f}, {0.015f, 0.0f}, {0.045f, 0.12f}, {0.05f, 0.16f},
                                  {0.05f, 0.46f}, {0.05f, 0.46f}, {0.0f, 0.46f}};
  AppendSubMesh(m.mesh, Lathe(glass, 16));
  std::vector<glm::vec2> bulb = {{0.0f, 0.44f}, {0.07f, 0.44f}, {0.07f, 0.44f}, {0.07f, 0.5f}};
  Arc(bulb, {0.0f, 0.62f}, 0.1f, -60.0f, 90.0f, 8);
  // The cosine of 90 degrees is not exactly 0 in float, and Lathe closes the surface at a pole
  // only for radius 0.
  bulb.back().x = 0.0f;
  AppendSubMesh(m.mesh, Lathe(bulb, 18));
  FinishMesh(m.mesh);
  return m;
}

ModelMesh BuildStirrer() {
  ModelMesh m{"Stirrer", {}, {palette::kWoodLight}};
  Append(m.mesh, Capsule(0.035f, 1.3f, 12, 4), Place({0.0f, 0.1f, 0.0f}));
  // The paddle covers y = 0 to 0.3 and the stick starts at 0.1, so they overlap by 0.2.
  Append(m.mesh, RoundedBox({0.16f, 0.3f, 0.035f}, 0.015f, 2), Place({0.0f, 0.15f, 0.0f}));
  FinishMesh(m.mesh);
  return m;
}

ModelMesh BuildDipper() {
  ModelMesh m{"Dipper", {}, {palette::kDipperArm, palette::kRubberRed}};
  BeginSubMesh(m.mesh);
  Append(m.mesh, Cylinder(0.06f, 1.6f, 16, 0.02f), Place({0.0f, 0.4f, 0.0f}));  // rod up to y = 2
  Append(m.mesh, CapsuleBetween({-0.95f, 0.4f, 0.0f}, {0.95f, 0.4f, 0.0f}, 0.05f));  // cross bar
  for (float side : {-1.0f, 1.0f}) {
    Append(m.mesh, CapsuleBetween({side * 0.95f, 0.4f, 0.0f}, {side * 0.95f, 0.02f, 0.0f}, 0.045f));
    Append(m.mesh, RoundedBox({0.12f, 0.1f, 0.3f}, 0.03f, 2), Place({side * 0.93f, 0.02f, 0.0f}));
  }
  // Covers the joint where the rod's lower end meets the cross bar.
  Append(m.mesh, Sphere(0.1f, 16, 8), Place({0.0f, 0.4f, 0.0f}));
  BeginSubMesh(m.mesh);
  // The pads reach from 0.835 to 0.885 and the clamps start at 0.87, so each pad is sunk 0.015
  // into its clamp and faces the shell.
  for (float side : {-1.0f, 1.0f})
    Append(m.mesh, RoundedBox({0.05f, 0.12f, 0.26f}, 0.02f, 2), Place({side * 0.86f, 0.02f, 0.0f}));
  FinishMesh(m.mesh);
  return m;
}

ModelMesh BuildSprayCan() {
  ModelMesh m{"SprayCan", {}, {palette::kCanBody, palette::kCanCap, palette::kNozzle}};
  std::vector<glm::vec2> body = {{0.0f, 0.0f}, {0.14f, 0.0f}};
  Arc(body, {0.14f, 0.02f}, 0.02f, -90.0f, 0.0f, 2);
  body.push_back({0.16f, 0.5f});
  Arc(body, {0.06f, 0.5f}, 0.1f, 0.0f, 70.0f, 5);
  body.push_back({0.0f, 0.6f});
  AppendSubMesh(m.mesh, Lathe(body, 24));
  BeginSubMesh(m.mesh);
  // A wide white actuator cap (it tells a spray can from a bottle) and a band near the foot.
  Append(m.mesh, Cylinder(0.115f, 0.12f, 24, 0.045f), Place({0.0f, 0.54f, 0.0f}));
  // The band's radius is 0.001 larger than the can's 0.16, which keeps the two surfaces from
  // coinciding.
  Append(m.mesh, Cylinder(0.161f, 0.04f, 24, 0.01f), Place({0.0f, 0.06f, 0.0f}));
  BeginSubMesh(m.mesh);
  Append(m.mesh, RoundedBox({0.06f, 0.05f, 0.08f}, 0.015f, 2), Place({0.0f, 0.63f, 0.07f}));
  // Cylinder builds along Y; the quarter turn about X lays the outlet along Z.
  Append(m.mesh, Cylinder(0.012f, 0.03f, 8), Place({0.0f, 0.63f, 0.1f}, {90.0f, 0.0f, 0.0f}));
  FinishMesh(m.mesh);
  return m;
}

ModelMesh BuildScraper() {
  ModelMesh m{"Scraper", {}, {palette::kScraperHandle, palette::kScraperBlade}};
  BeginSubMesh(m.mesh);
  Append(m.mesh, CapsuleBetween({0.0f, 0.0f, -0.33f}, {0.0f, 0.0f, -0.85f}, 0.055f, 14));
  // This collar spans z = -0.36 to -0.24, covering both the blade's back edge at -0.3 and the
  // handle's rounded tip at -0.275.
  Append(m.mesh, RoundedBox({0.2f, 0.07f, 0.12f}, 0.03f, 2), Place({0.0f, 0.0f, -0.3f}));
  BeginSubMesh(m.mesh);
  Append(m.mesh, RoundedBox({0.46f, 0.025f, 0.3f}, 0.01f, 2), Place({0.0f, 0.0f, -0.15f}));
  FinishMesh(m.mesh);
  return m;
}

// Builds every mesh anew on each call, so keep the result rather than calling it repeatedly.
std::vector<ModelMesh> AllProps() {
  return {BuildCounter(), BuildCouch(),    BuildBowl(),     BuildLiquid(),
          BuildDropper(), BuildStirrer(),  BuildDipper(),   BuildSprayCan(), BuildScraper()};
}

}  // namespace scene::models
