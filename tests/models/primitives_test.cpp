// Primitive builders: shapes with known volumes, outlines, ear clipping, and the logged failure paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "mesh_checks.h"
#include "scene/models/primitives.h"

using namespace scene::models;
using models_test::ExpectWellFormed;
using models_test::SignedVolume;

namespace {

constexpr double kPi = 3.14159265358979;

// Captures log lines for the duration of a test.
struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() {
    eng::SetLogSink([this](eng::LogLevel, const char* tag, const std::string& m) { lines.push_back(std::string(tag) + ": " + m); });
  }
  ~LogCapture() { eng::SetLogSink({}); }
};

float PolygonArea(const std::vector<glm::vec2>& p) {
  float a = 0.0f;
  for (size_t i = 0; i < p.size(); ++i) {
    const glm::vec2 u = p[i], v = p[(i + 1) % p.size()];
    a += u.x * v.y - u.y * v.x;
  }
  return 0.5f * a;
}

}  // namespace

TEST(Primitives, SolidsAreClosedWithTheExpectedVolume) {
  struct Case {
    const char* name;
    eng::MeshData mesh;
    double volume;
    double tolerance;  // relative: faceting loses a little volume
  };
  const double r = 0.5;
  const Case cases[] = {
      {"sphere", Sphere(0.5f, 32, 16), 4.0 / 3.0 * kPi * r * r * r, 0.03},
      {"cylinder", Cylinder(0.5f, 2.0f, 48), kPi * r * r * 2.0, 0.01},
      {"bevelled cylinder", Cylinder(0.5f, 2.0f, 48, 0.1f), kPi * r * r * 2.0, 0.03},
      {"capsule", Capsule(0.5f, 3.0f, 32, 8), kPi * r * r * 2.0 + 4.0 / 3.0 * kPi * r * r * r, 0.03},
      {"box", RoundedBox({1.0f, 2.0f, 3.0f}, 0.0f), 6.0, 1e-5},
      // Inner box grown by a sphere: abc + 2r(ab + bc + ca) + pi r^2 (a + b + c) + 4/3 pi r^3.
      {"rounded box", RoundedBox({1.0f, 2.0f, 3.0f}, 0.2f, 4),
       0.6 * 1.6 * 2.6 + 0.4 * (0.6 * 1.6 + 1.6 * 2.6 + 2.6 * 0.6) + kPi * 0.04 * 4.8 + 4.0 / 3.0 * kPi * 0.008, 0.01},
      {"superellipse slab", SuperellipseSlab(0.5f, 0.3f, 4.0f, 0.1f, 0.0f), 0.0, 0.0},
  };
  for (const auto& c : cases) {
    ExpectWellFormed(c.mesh, c.name, true);
    if (c.volume > 0.0) {
      EXPECT_NEAR(SignedVolume(c.mesh), c.volume, c.tolerance * c.volume) << c.name;
    }
  }
}

TEST(Primitives, ExtrudedOutlineHasAreaTimesHeightAndPlanarCaps) {
  const Outline o = SuperellipseOutline(0.6f, 0.4f, 2.0f, 0.01f);
  ASSERT_GT(o.points.size(), 100u);
  ExtrudeDesc d;
  d.bottom = -0.1f;
  d.top = 0.2f;
  d.topMap = FitPlanarMap(o.Min(), o.Max(), {0, 0.25f, 1, 1});
  d.bottomMap = d.topMap;
  const eng::MeshData m = ExtrudeOutline(o, d);
  ExpectWellFormed(m, "ellipse slab", true);
  EXPECT_NEAR(SignedVolume(m), kPi * 0.6 * 0.4 * 0.3, 0.01 * kPi * 0.6 * 0.4 * 0.3);
  for (size_t i = 0; i < m.positions.size(); ++i)
    if (m.normals[i].y > 0.9f) {
      EXPECT_NEAR(glm::distance(m.uvs[i], d.topMap.Apply({m.positions[i].x, m.positions[i].z})), 0.0f, 1e-5f);
    }
  // Rounded edges keep the slab closed and take away a little volume.
  d.topRound = 0.08f;
  d.topInset = 0.12f;
  d.bottomRound = 0.05f;
  d.bottomInset = 0.05f;
  const eng::MeshData rounded = ExtrudeOutline(o, d);
  ExpectWellFormed(rounded, "rounded ellipse slab", true);
  EXPECT_LT(SignedVolume(rounded), SignedVolume(m));
  EXPECT_GT(SignedVolume(rounded), 0.8 * SignedVolume(m));
}

TEST(Primitives, TracedCircleIsEvenlySpacedAndCounterClockwise) {
  const Outline o = TraceOutline([](glm::vec2 p) { return glm::length(p - glm::vec2(1, 2)) - 0.5f; }, {1, 2}, 0.02f);
  ASSERT_GT(o.points.size(), 100u);
  EXPECT_NEAR(o.Perimeter(), 2.0 * kPi * 0.5, 0.01);
  EXPECT_GT(PolygonArea(o.points), 0.0f);
  for (size_t i = 0; i < o.points.size(); ++i) {
    EXPECT_NEAR(glm::distance(o.points[i], glm::vec2(1, 2)), 0.5f, 1e-4f);
    EXPECT_NEAR(glm::dot(o.normals[i], glm::normalize(o.points[i] - glm::vec2(1, 2))), 1.0f, 1e-3f);
    // Steps of 0.02; only the closing step may be shorter or up to twice as long.
    EXPECT_LT(glm::distance(o.points[i], o.points[(i + 1) % o.points.size()]), i + 1 < o.points.size() ? 0.0201f : 0.04f);
  }
}

TEST(Primitives, EarClipFillsConcavePolygonsOfEitherOrientation) {
  // An L shape with collinear points along its long edges.
  std::vector<glm::vec2> l = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {1, 3}, {0, 3}, {0, 2}, {0, 1}};
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<uint32_t> t = EarClip(l);
    ASSERT_EQ(t.size() % 3, 0u);
    float area = 0.0f;
    for (size_t k = 0; k < t.size(); k += 3)
      area += std::fabs(PolygonArea({l[t[k]], l[t[k + 1]], l[t[k + 2]]}));
    EXPECT_NEAR(area, 4.0f, 1e-5f) << "pass " << pass;
    std::reverse(l.begin(), l.end());
  }
}

TEST(Primitives, BadInputIsLoggedNotFatal) {
  LogCapture log;
  EXPECT_TRUE(TraceOutline([](glm::vec2 p) { return glm::length(p) - 1.0f; }, {5, 5}, 0.1f).points.empty());
  EXPECT_TRUE(Lathe({{0, 0}}, 8).positions.empty());
  Outline tooSmall;
  tooSmall.points = {{0, 0}, {1, 0}};
  tooSmall.normals = {{0, -1}, {0, -1}};
  EXPECT_TRUE(ExtrudeOutline(tooSmall, {}).positions.empty());
  // A bow tie is not simple: it is still filled, with a warning.
  const std::vector<glm::vec2> bowTie = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
  EXPECT_EQ(EarClip(bowTie).size(), 6u);
  ASSERT_GE(log.lines.size(), 3u);
  EXPECT_NE(log.lines[0].find("not inside"), std::string::npos);
}

TEST(Primitives, AppendKeepsSubMeshesAndMirrorsStayOutward) {
  eng::MeshData m;
  AppendSubMesh(m, Sphere(0.5f));
  AppendSubMeshes(m, RoundedBox({1, 1, 1}, 0.1f));
  // A mirrored copy turns its triangles inside out; FinishMesh turns them back by the normals.
  AppendSubMesh(m, Capsule(0.2f, 1.0f), Place({2, 0, 0}, {0, 0, 0}, {-1, 1, 1}));
  FinishMesh(m);
  ASSERT_EQ(m.subMeshes.size(), 3u);
  ExpectWellFormed(m, "merged", true);
  EXPECT_NEAR(SignedVolume(m), SignedVolume(Sphere(0.5f)) + SignedVolume(RoundedBox({1, 1, 1}, 0.1f)) +
                                   SignedVolume(Capsule(0.2f, 1.0f)),
              1e-4);
}
