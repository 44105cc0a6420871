// The workshop's procedural models: every mesh well-formed and outward-facing, shells unwrapped for
// painting from above, bases mapping their face buttons onto the icon sheet's quadrants, customers posable.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "mesh_checks.h"
#include "scene/models/controllers.h"
#include "scene/models/customers.h"
#include "scene/models/props.h"
#include "scene/models/room.h"

using namespace scene::models;
using models_test::ExpectWellFormed;

namespace {

const Controller kModels[] = {Controller::XBox, Controller::Playstation, Controller::NintendoSwitch};

size_t SubMeshCount(const eng::MeshData& m) { return m.subMeshes.empty() ? 1 : m.subMeshes.size(); }

void ExpectColoursPerSubMesh(const ModelMesh& mm) {
  SCOPED_TRACE(mm.name);
  EXPECT_FALSE(mm.name.empty());
  EXPECT_EQ(mm.colours.size(), SubMeshCount(mm.mesh));
  for (auto c : mm.colours) EXPECT_EQ(c.a, 1.0f);
}

}  // namespace

TEST(ControllerModels, EveryPartIsClosedOutwardAndModest) {
  for (auto model : kModels) {
    const ModelMesh parts[] = {BuildShell(model), BuildBase(model), BuildFinished(model), BuildMould(model)};
    for (const auto& p : parts) {
      ExpectWellFormed(p.mesh, p.name, true);
      ExpectColoursPerSubMesh(p);
    }
    EXPECT_LE(parts[0].mesh.TriangleCount(), 20000u) << parts[0].name;
    EXPECT_LE(parts[1].mesh.TriangleCount(), 20000u) << parts[1].name;
    EXPECT_EQ(SubMeshCount(parts[0].mesh), 1u);
    EXPECT_EQ(SubMeshCount(parts[1].mesh), 2u);
    EXPECT_EQ(SubMeshCount(parts[2].mesh), 3u);
    EXPECT_EQ(parts[2].mesh.TriangleCount(), parts[0].mesh.TriangleCount() + parts[1].mesh.TriangleCount());
  }
}

TEST(ControllerModels, ShellsAreAboutOnePointSixWideAndSitOnTheBase) {
  for (auto model : kModels) {
    SCOPED_TRACE(game::ControllerName(model));
    const ShellLayout l = GetShellLayout(model);
    EXPECT_NEAR(l.max.x - l.min.x, 1.6f, 0.08f);
    EXPECT_NEAR(l.min.x, -l.max.x, 1e-2f) << "left and right halves differ in width";
    const ModelMesh shell = BuildShell(model);
    float minY = 1e9f, maxY = -1e9f;
    for (auto p : shell.mesh.positions) {
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR(minY, 0.0f, 1e-5f);
    EXPECT_NEAR(maxY, l.shellTop, 1e-5f);
    // The base's buttons poke up through the shell's top; its housing stays below the shell.
    const ModelMesh base = BuildBase(model);
    float housingTop = -1e9f, buttonTop = -1e9f;
    const auto& sub = base.mesh.subMeshes;
    for (int k = 0; k < 2; ++k)
      for (uint32_t i = sub[size_t(k)].firstIndex; i < sub[size_t(k)].firstIndex + sub[size_t(k)].indexCount; ++i) {
        const float y = base.mesh.positions[base.mesh.indices[i]].y;
        (k == kBaseButtons ? buttonTop : housingTop) = std::max(k == kBaseButtons ? buttonTop : housingTop, y);
      }
    EXPECT_GT(buttonTop, l.shellTop + 0.02f);
    EXPECT_LE(buttonTop, l.buttonTop + 1e-4f);
    EXPECT_GE(l.baseBottom, -0.2f);
  }
}

// Tools, stencils and stickers paint from above: everything that faces up must sit in the top region, and
// the top region must be one planar projection of (x, z) with one scale on both axes.
TEST(ControllerModels, ShellTopIsAnUndistortedProjectionFromAbove) {
  for (auto model : kModels) {
    SCOPED_TRACE(game::ControllerName(model));
    const ShellLayout l = GetShellLayout(model);
    EXPECT_FLOAT_EQ(l.topMap.scale.x, l.topMap.scale.y);
    const ModelMesh shell = BuildShell(model);
    const eng::MeshData& m = shell.mesh;
    glm::vec2 lo(1.0f), hi(0.0f);
    int offMap = 0, upButLow = 0;
    for (size_t i = 0; i < m.positions.size(); ++i) {
      const glm::vec2 uv = m.uvs[i];
      const glm::vec2 xz(m.positions[i].x, m.positions[i].z);
      if (uv.y >= 0.25f) {
        if (glm::distance(uv, l.topMap.Apply(xz)) > 1e-4f) ++offMap;
        lo = glm::min(lo, uv);
        hi = glm::max(hi, uv);
      } else if (m.normals[i].y > 0.05f) {
        ++upButLow;
      }
    }
    EXPECT_EQ(offMap, 0) << "top-region uvs that are not the planar projection";
    EXPECT_EQ(upButLow, 0) << "upward-facing vertices outside the top region";
    // One uniform scale: the footprint's long side spans (nearly) the whole region; the flat tablet's
    // short side then takes what the aspect allows.
    EXPECT_GT(hi.x - lo.x, 0.9f) << "top region covers too little of the texture";
    const float aspect = (l.max.y - l.min.y) / (l.max.x - l.min.x);
    EXPECT_NEAR((hi.y - lo.y) / (hi.x - lo.x), aspect, 0.01f) << "top projection is stretched";
    // No triangle straddles the regions (a seam, not a stretched strip).
    int straddle = 0;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
      int top = 0;
      for (int k = 0; k < 3; ++k) top += m.uvs[m.indices[t + size_t(k)]].y >= 0.25f;
      if (top != 0 && top != 3) ++straddle;
    }
    EXPECT_EQ(straddle, 0);
  }
}

TEST(ControllerModels, MouldSharesTheShellsTopProjectionAndCoversIt) {
  for (auto model : kModels) {
    SCOPED_TRACE(game::ControllerName(model));
    const ShellLayout l = GetShellLayout(model);
    const ModelMesh mould = BuildMould(model);
    glm::vec2 mn(1e9f), mx(-1e9f);
    int off = 0;
    for (size_t i = 0; i < mould.mesh.positions.size(); ++i) {
      const glm::vec3 p = mould.mesh.positions[i];
      mn = glm::min(mn, glm::vec2(p.x, p.z));
      mx = glm::max(mx, glm::vec2(p.x, p.z));
      if (std::fabs(mould.mesh.normals[i].y) < 0.5f) continue;  // the thin rim
      const glm::vec2 want = l.topMap.Apply({p.x, p.z});
      // Within the texture without clamping, and equal to the shell's projection.
      if (want.x < 0 || want.x > 1 || want.y < 0 || want.y > 1 || glm::distance(want, mould.mesh.uvs[i]) > 1e-4f) ++off;
    }
    EXPECT_EQ(off, 0);
    EXPECT_LT(mn.x, l.min.x);
    EXPECT_LT(mn.y, l.min.y);
    EXPECT_GT(mx.x, l.max.x);
    EXPECT_GT(mx.y, l.max.y);
  }
}

// Face buttons: north, east, south, west get the top-left, top-right, bottom-left and bottom-right
// quadrants; every other button surface samples the blank point.
TEST(ControllerModels, FaceButtonTopsMapOntoTheIconQuadrants) {
  for (auto model : kModels) {
    SCOPED_TRACE(game::ControllerName(model));
    const ModelMesh base = BuildBase(model);
    const eng::MeshData& m = base.mesh;
    const eng::SubMesh s = m.subMeshes[kBaseButtons];
    std::map<int, std::pair<glm::vec2, int>> centroid;  // quadrant -> (sum of xz, count)
    std::set<uint32_t> seen;
    for (uint32_t i = s.firstIndex; i < s.firstIndex + s.indexCount; ++i) {
      const uint32_t v = m.indices[i];
      if (!seen.insert(v).second) continue;
      const glm::vec2 uv = m.uvs[v];
      if (glm::distance(uv, kBlankUv) < 1e-6f) continue;
      EXPECT_GT(m.normals[v].y, -1e-4f) << "only button tops carry icons";
      const int q = (uv.x < 0.5f ? 0 : 1) + (uv.y < 0.5f ? 2 : 0);
      auto& c = centroid[q];
      c.first += glm::vec2(m.positions[v].x, m.positions[v].z);
      c.second++;
    }
    ASSERT_EQ(centroid.size(), 4u);
    glm::vec2 at[4];
    for (auto& [q, c] : centroid) at[q] = c.first / float(c.second);
    EXPECT_GT(at[0].y, at[1].y);  // top-left is the north button
    EXPECT_GT(at[0].y, at[3].y);
    EXPECT_GT(at[1].x, at[0].x);  // top-right is east
    EXPECT_GT(at[1].x, at[3].x);
    EXPECT_LT(at[2].y, at[1].y);  // bottom-left is south
    EXPECT_LT(at[2].y, at[3].y);
    EXPECT_LT(at[3].x, at[0].x);  // bottom-right is west
    // All four sit on the right-hand side of the controller, as a diamond.
    for (auto p : at) EXPECT_GT(p.x, 0.2f);
  }
}

TEST(ControllerModels, ModelNamesMatchTheGame) {
  EXPECT_STREQ(game::ControllerName(Controller::XBox), "XBox");
  EXPECT_STREQ(game::ControllerName(Controller::Playstation), "Playstation");
  EXPECT_STREQ(game::ControllerName(Controller::NintendoSwitch), "NintendoSwitch");
}

TEST(Props, AreClosedOutwardAndColoured) {
  for (const auto& p : AllProps()) {
    ExpectWellFormed(p.mesh, p.name, p.name != "Liquid");
    ExpectColoursPerSubMesh(p);
    EXPECT_LE(p.mesh.TriangleCount(), 20000u) << p.name;
  }
  for (const auto& p : AllRoomParts()) {
    ExpectWellFormed(p.mesh, p.name, true);
    ExpectColoursPerSubMesh(p);
    EXPECT_LE(p.mesh.TriangleCount(), 40000u) << p.name;
  }
}

TEST(Props, LiquidDiscIsUnitUvOverTheDiscAndFitsTheBowl) {
  const BowlLayout l = GetBowlLayout();
  const ModelMesh liquid = BuildLiquid();
  glm::vec2 lo(1.0f), hi(0.0f);
  for (size_t i = 0; i < liquid.mesh.positions.size(); ++i) {
    const glm::vec3 p = liquid.mesh.positions[i];
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    EXPECT_GT(liquid.mesh.normals[i].y, 0.999f);
    const glm::vec2 want = glm::vec2(0.5f) + glm::vec2(p.x, p.z) / (2.0f * l.liquidRadius);
    EXPECT_NEAR(glm::distance(liquid.mesh.uvs[i], want), 0.0f, 1e-5f);
    lo = glm::min(lo, liquid.mesh.uvs[i]);
    hi = glm::max(hi, liquid.mesh.uvs[i]);
  }
  EXPECT_NEAR(lo.x, 0.0f, 1e-5f);
  EXPECT_NEAR(hi.x, 1.0f, 1e-5f);
  EXPECT_NEAR(lo.y, 0.0f, 1e-2f);
  EXPECT_NEAR(hi.y, 1.0f, 1e-2f);
  // A shell fits in the bowl with room to spare, and the liquid sits below the rim.
  EXPECT_GT(2.0f * l.liquidRadius, GetShellLayout(Controller::NintendoSwitch).max.x * 2.0f + 0.2f);
  EXPECT_LT(l.liquidHeight, l.height);
  EXPECT_LT(l.liquidRadius, l.outerRadius);
}

TEST(Props, CouchSeatsFourSideBySide) {
  const ModelMesh couch = BuildCouch();
  float minX = 1e9f, maxX = -1e9f;
  for (auto p : couch.mesh.positions) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
  }
  for (int i = 0; i < 4; ++i) {
    const glm::vec3 s = CouchSeatPosition(i);
    EXPECT_GT(s.x, minX + 0.2f);
    EXPECT_LT(s.x, maxX - 0.2f);
    if (i > 0) {
      EXPECT_NEAR(s.x - CouchSeatPosition(i - 1).x, 0.8f, 1e-5f);
    }
  }
}

TEST(Customers, FourDistinctPosableCharacters) {
  std::set<std::string> names;
  std::set<size_t> hairSizes;
  std::set<std::tuple<float, float, float>> shirts;
  for (int i = 0; i < kCustomerCount; ++i) {
    const Customer c = BuildCustomer(i);
    SCOPED_TRACE(c.name);
    names.insert(c.name);
    ASSERT_EQ(c.parts.size(), size_t(kBodyPartCount));
    hairSizes.insert(c.parts[size_t(BodyPart::Hair)].mesh.mesh.positions.size());
    const glm::vec4 shirt = c.parts[size_t(BodyPart::Torso)].mesh.colours[0];
    shirts.insert({shirt.r, shirt.g, shirt.b});
    EXPECT_GT(c.height, 1.3f);
    EXPECT_LT(c.height, 2.1f);
    const std::vector<glm::mat4> rest = ComposePose(c, {});
    float lowest = 1e9f;
    for (size_t k = 0; k < c.parts.size(); ++k) {
      const CustomerPart& p = c.parts[k];
      EXPECT_EQ(p.part, BodyPart(k));
      EXPECT_STREQ(p.mesh.name.c_str(), BodyPartName(p.part));
      EXPECT_LT(p.parent, int(k)) << "parents come before their children";
      const glm::vec3 parentPivot = p.parent >= 0 ? c.parts[size_t(p.parent)].pivot : glm::vec3(0.0f);
      EXPECT_NEAR(glm::distance(p.pivot, parentPivot + p.restPosition), 0.0f, 1e-5f);
      EXPECT_NEAR(glm::distance(glm::vec3(rest[k][3]), p.pivot), 0.0f, 1e-5f);
      ExpectWellFormed(p.mesh.mesh, c.name + "/" + p.mesh.name, true);
      ExpectColoursPerSubMesh(p.mesh);
      for (auto v : p.mesh.mesh.positions) lowest = std::min(lowest, glm::vec3(rest[k] * glm::vec4(v, 1.0f)).y);
    }
    EXPECT_NEAR(lowest, 0.0f, 0.01f) << "feet on the floor at rest";
    EXPECT_NEAR(c.parts[size_t(BodyPart::Torso)].pivot.y, c.hipHeight, 1e-5f);
    // Right is +X, the face looks along +Z.
    EXPECT_GT(c.parts[size_t(BodyPart::HandR)].pivot.x, 0.0f);
    EXPECT_LT(c.parts[size_t(BodyPart::HandL)].pivot.x, 0.0f);
  }
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(hairSizes.size(), 4u) << "each customer has a different hair style";
  EXPECT_EQ(shirts.size(), 4u);
  EXPECT_EQ(BuildCustomer(5).name, BuildCustomer(1).name) << "indices wrap";
}

TEST(Customers, RaisingTheForearmForwardPointsTheThumbUp) {
  const Customer c = BuildCustomer(0);
  std::vector<glm::vec3> pose(c.parts.size(), glm::vec3(0.0f));
  pose[size_t(BodyPart::LowerArmR)] = {-90.0f, 0.0f, 0.0f};
  const auto world = ComposePose(c, pose);
  const glm::mat4& hand = world[size_t(BodyPart::HandR)];
  const glm::mat4& elbow = world[size_t(BodyPart::LowerArmR)];
  // The wrist moved forward (+Z) of the elbow, and the hand's own +Z (the thumb) now points up.
  EXPECT_GT(hand[3].z - elbow[3].z, 0.15f);
  EXPECT_GT(glm::vec3(hand * glm::vec4(0, 0, 1, 0)).y, 0.99f);
}

// The low level of detail stands in for the full model when drawn small: the same closed shape, the
// same sub-meshes and colours, the same texture mapping of the painted top, far fewer triangles.
TEST(ModelDetail, LowLevelsKeepShapeSubMeshesAndTopMappingWithFewerTriangles) {
  for (auto model : kModels) {
    for (ModelDetail level : {ModelDetail::Low, ModelDetail::Lowest}) {
      SCOPED_TRACE(game::ControllerName(model) + std::string(level == ModelDetail::Low ? " low" : " lowest"));
      const ShellLayout l = GetShellLayout(model);
      const std::pair<ModelMesh, ModelMesh> pairs[] = {{BuildShell(model), BuildShell(model, level)},
                                                       {BuildBase(model), BuildBase(model, level)},
                                                       {BuildFinished(model), BuildFinished(model, level)}};
      for (const auto& [full, low] : pairs) {
        ExpectWellFormed(low.mesh, low.name, true);
        EXPECT_EQ(SubMeshCount(low.mesh), SubMeshCount(full.mesh)) << full.name;
        EXPECT_EQ(low.colours, full.colours) << full.name;
        EXPECT_LT(low.mesh.TriangleCount() * 2, full.mesh.TriangleCount()) << full.name;
        // Same footprint and height, to within a millimetre or two.
        glm::vec3 fullLo(1e9f), fullHi(-1e9f), lowLo(1e9f), lowHi(-1e9f);
        for (auto p : full.mesh.positions) fullLo = glm::min(fullLo, p), fullHi = glm::max(fullHi, p);
        for (auto p : low.mesh.positions) lowLo = glm::min(lowLo, p), lowHi = glm::max(lowHi, p);
        EXPECT_LT(glm::length(lowLo - fullLo), 0.01f) << full.name;
        EXPECT_LT(glm::length(lowHi - fullHi), 0.01f) << full.name;
      }
      const eng::MeshData& low = pairs[0].second.mesh;
      int offMap = 0;
      for (size_t i = 0; i < low.positions.size(); ++i) {
        if (low.uvs[i].y < 0.25f) continue;
        if (glm::distance(low.uvs[i], l.topMap.Apply({low.positions[i].x, low.positions[i].z})) > 1e-4f) ++offMap;
      }
      EXPECT_EQ(offMap, 0) << "the low shell's top must show the painted texture where the full one does";
    }
  }
  for (int i = 0; i < kCustomerCount; ++i) {
    const Customer full = BuildCustomer(i), low = BuildCustomer(i, ModelDetail::Low);
    ASSERT_EQ(low.parts.size(), full.parts.size());
    EXPECT_NEAR(low.height, full.height, 0.02f);
    for (size_t k = 0; k < full.parts.size(); ++k) {
      SCOPED_TRACE(full.parts[k].mesh.name);
      ExpectWellFormed(low.parts[k].mesh.mesh, low.parts[k].mesh.name, false);
      EXPECT_EQ(SubMeshCount(low.parts[k].mesh.mesh), SubMeshCount(full.parts[k].mesh.mesh));
      EXPECT_EQ(low.parts[k].pivot, full.parts[k].pivot);
      EXPECT_LT(low.parts[k].mesh.mesh.TriangleCount(), full.parts[k].mesh.mesh.TriangleCount());
    }
  }
}
