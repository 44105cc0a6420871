#include <gtest/gtest.h>

#include <random>

#include "engine/paint/brushes.h"
#include "engine/paint/change_tally.h"
#include "paint_fixtures.h"

namespace {

using namespace eng;

TEST(TexelMap, CoversEachTexelOnceWithTheRightSurfacePoint) {
  const auto mesh = painttest::Quad();
  const auto map = TexelMap::Build(*mesh, {.width = 32, .height = 16, .gutter = 0});
  EXPECT_EQ(map->size(), 32u * 16u);  // the shared diagonal gives no duplicates
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int32_t i = map->PointAt(x, y);
      ASSERT_GE(i, 0);
      const TexelPoint& p = map->points()[size_t(i)];
      EXPECT_EQ(p.x, x);
      EXPECT_EQ(p.y, y);
      EXPECT_NEAR(p.position.x, (x + 0.5f) / 32 - 0.5f, 1e-5f);
      EXPECT_NEAR(p.position.z, (y + 0.5f) / 16 - 0.5f, 1e-5f);
      EXPECT_EQ(p.ny, 127);
    }
  }
}

// Runs go on across triangles of one plane and mapping (the quad's diagonal, a fan of thin slivers)
// and stop at a fold; every texel of a run still sits where the run puts it.
TEST(TexelMap, RunsCrossFlatNeighboursButNotFolds) {
  auto runsPerRow = [](const TexelMap& map, int size) { return double(map.spans().size()) / double(size); };
  auto checkRuns = [](const TexelMap& map) {
    for (const TexelSpan& s : map.spans()) {
      for (int k = 0; k < s.count; ++k) {
        const TexelPoint& p = map.points()[size_t(map.PointAt(s.x + k, s.y))];
        ASSERT_LT(glm::length(s.p0 + s.dp * float(k) - p.position), 1e-5f) << s.x + k << "," << s.y;
      }
    }
  };
  const auto quad = TexelMap::Build(*painttest::Quad(), {.width = 64, .height = 64, .gutter = 0});
  EXPECT_EQ(runsPerRow(*quad, 64), 1.0);  // one run per row, across the diagonal
  checkRuns(*quad);

  // The same square as a fan of 32 slivers around its centre.
  MeshData fan;
  fan.positions.push_back({0, 0, 0});
  fan.uvs.push_back({0.5f, 0.5f});
  for (int i = 0; i <= 32; ++i) {
    const float t = float(i) / 32.0f * 4.0f;  // around the square's edge
    const int side = std::min(int(t), 3);
    const float f = t - float(side);
    const glm::vec2 corner[5] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}};
    const glm::vec2 e = corner[side] + (corner[side + 1] - corner[side]) * f;
    fan.positions.push_back({e.x, 0, e.y});
    fan.uvs.push_back(e + 0.5f);
  }
  fan.normals.assign(fan.positions.size(), glm::vec3(0, 1, 0));
  for (uint32_t i = 1; i <= 32; ++i) fan.indices.insert(fan.indices.end(), {0, i + 1, i});
  const auto fanMap = TexelMap::Build(fan, {.width = 64, .height = 64, .gutter = 0});
  EXPECT_EQ(fanMap->size(), 64u * 64u);
  EXPECT_EQ(runsPerRow(*fanMap, 64), 1.0);
  checkRuns(*fanMap);

  // Folded along the middle: the right half tilts up; its runs start afresh at the fold.
  MeshData folded = *painttest::Quad();
  folded.positions = {{-0.5f, 0, -0.5f}, {0, 0, -0.5f},       {0, 0, 0.5f},
                      {-0.5f, 0, 0.5f},  {0.5f, 0.3f, -0.5f}, {0.5f, 0.3f, 0.5f}};
  folded.uvs = {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}, {1, 0}, {1, 1}};
  folded.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {-0.5f, 0.86f, 0}, {-0.5f, 0.86f, 0}};
  folded.indices = {0, 2, 1, 0, 3, 2, 1, 5, 4, 1, 2, 5};
  const auto foldMap = TexelMap::Build(folded, {.width = 64, .height = 64, .gutter = 0});
  EXPECT_GE(runsPerRow(*foldMap, 64), 2.0);
  checkRuns(*foldMap);
}

TEST(TexelMap, MapsOnlyTheChosenSubMeshAndPadsItsIslands) {
  // Sub-mesh 0 on the left half of the texture, sub-mesh 1 on the right half.
  MeshData m = *painttest::Quad();
  m.uvs = {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}};
  const size_t n = m.positions.size();
  for (size_t i = 0; i < n; ++i) {
    m.positions.push_back(m.positions[i] + glm::vec3(2, 0, 0));
    m.normals.push_back(m.normals[i]);
    m.uvs.push_back(m.uvs[i] + glm::vec2(0.5f, 0));
  }
  for (int k = 0; k < 6; ++k) m.indices.push_back(m.indices[size_t(k)] + uint32_t(n));
  m.subMeshes = {{0, 6}, {6, 6}};
  const auto right = TexelMap::Build(m, {.width = 16, .height = 16, .subMesh = 1, .gutter = 0});
  EXPECT_EQ(right->size(), 8u * 16u);
  EXPECT_FALSE(right->Covers(7, 3));
  EXPECT_TRUE(right->Covers(8, 3));
  // A gutter of one texel grows the island by one column, copied from its neighbour.
  const auto padded = TexelMap::Build(m, {.width = 16, .height = 16, .subMesh = 1, .gutter = 1});
  ASSERT_TRUE(padded->Covers(7, 3));
  const TexelPoint& g = padded->points()[size_t(padded->PointAt(7, 3))];
  const TexelPoint& src = padded->points()[size_t(padded->PointAt(8, 3))];
  EXPECT_EQ(g.gutter, 1);
  EXPECT_EQ(g.position, src.position);
}

TEST(TexelMap, AMeshWithoutUvsMapsNothing) {
  MeshData m = *painttest::Quad();
  m.uvs.clear();
  const auto map = TexelMap::Build(m, {.width = 8, .height = 8});
  EXPECT_EQ(map->size(), 0u);
  PaintSurface s({.width = 8, .height = 8});
  EXPECT_EQ(PaintSphere({&s, map.get()}, SphereStamp{.radius = 10.0f}, {0, 0, 0}), 0);
}

// A mask covers exactly the texels the full map of the same triangles covers without padding, with a
// triangle filter, a sub-mesh and odd texture sizes (texel centres right on the triangles' edges).
TEST(TexelMask, CoversWhatTheMapOfTheSameTrianglesCovers) {
  MeshData m = *painttest::Quad();
  m.uvs = {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}};
  const size_t n = m.positions.size();
  for (size_t i = 0; i < n; ++i) {
    m.positions.push_back(m.positions[i] + glm::vec3(2, 0, 0));
    m.normals.push_back(m.normals[i]);
    m.uvs.push_back(m.uvs[i] * glm::vec2(0.9f, 0.7f) + glm::vec2(0.53f, 0.11f));
  }
  for (int k = 0; k < 6; ++k) m.indices.push_back(m.indices[size_t(k)] + uint32_t(n));
  const auto onRight = [&m](uint32_t a, uint32_t b, uint32_t c) {
    return m.uvs[a].x > 0.5f && m.uvs[b].x > 0.5f && m.uvs[c].x > 0.5f;
  };
  for (const int size : {16, 17, 64, 101}) {
    MeshData right = m;
    right.indices.assign(m.indices.begin() + 6, m.indices.end());
    const auto map = TexelMap::Build(right, {.width = size, .height = size, .gutter = 0});
    const auto mask = TexelMask::Build(m, {.width = size, .height = size, .gutter = 3}, onRight);
    ASSERT_EQ(mask->size(), map->size()) << size;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) ASSERT_EQ(mask->Covers(x, y), map->Covers(x, y)) << x << "," << y;
    }
  }
  m.subMeshes = {{0, 6}, {6, 6}};
  const auto left = TexelMask::Build(m, {.width = 16, .height = 16, .subMesh = 0});
  EXPECT_EQ(left->size(), 8u * 16u);
  EXPECT_TRUE(left->Covers(7, 3));
  EXPECT_FALSE(left->Covers(8, 3));
  EXPECT_FALSE(left->Covers(-1, 3));
  m.uvs.clear();
  EXPECT_EQ(TexelMask::Build(m, {.width = 8, .height = 8})->size(), 0u);
}

// Counting through a mask gives what counting through a map of the same texels gives.
TEST(ChangeTally, CountsTheTexelsOfAMaskAsOfTheMap) {
  const auto mesh = painttest::Quad();
  MeshData half = *mesh;
  half.indices.resize(3);  // one triangle: half the texels count
  const auto map = TexelMap::Build(half, {.width = 32, .height = 32, .gutter = 0});
  const auto mask = TexelMask::Build(*mesh, {.width = 32, .height = 32},
                                     [](uint32_t a, uint32_t b, uint32_t c) { return a + b + c == 0 + 1 + 2; });
  const Image ref = painttest::Pattern(32, 32);
  Image painted = ref;
  for (int x = 0; x < 32; ++x) painted.At(x, 5).r = uint8_t(255 - painted.At(x, 5).r);
  ChangeTally byMap(ref, 0, map.get()), byMask(ref, 0, mask.get());
  byMap.Recount(painted);
  byMask.Recount(painted);
  EXPECT_EQ(byMask.countedCount(), map->size());
  EXPECT_EQ(byMask.changedCount(), byMap.changedCount());
  EXPECT_GT(byMask.changedCount(), 0u);
  EXPECT_LT(byMask.changedCount(), 32u);
}

TEST(TexelMapCache, SharesOneMapPerMeshAndSize) {
  TexelMapCache cache;
  const std::shared_ptr<const MeshData> mesh = painttest::Quad();
  const auto a = cache.Get(mesh, {.width = 16, .height = 16});
  EXPECT_EQ(cache.Get(mesh, {.width = 16, .height = 16}), a);
  EXPECT_NE(cache.Get(mesh, {.width = 32, .height = 16}), a);
  EXPECT_NE(cache.Get(painttest::Quad(), {.width = 16, .height = 16}), a);
}

// A map made ahead on a worker is the one the next Get returns, the same as one made in place; the
// cache then holds it as it holds any other (while someone uses it).
TEST(TexelMapCache, AMapPrefetchedIsTheOneGetReturns) {
  TexelMapCache cache;
  const std::shared_ptr<const MeshData> mesh = painttest::Quad();
  cache.Prefetch(mesh, {.width = 64, .height = 64});
  cache.Prefetch(mesh, {.width = 64, .height = 64});  // being made: nothing more
  const auto ahead = cache.Get(mesh, {.width = 64, .height = 64});
  const auto inPlace = TexelMap::Build(*mesh, {.width = 64, .height = 64});
  ASSERT_EQ(ahead->size(), inPlace->size());
  for (size_t i = 0; i < ahead->size(); ++i) {
    EXPECT_EQ(ahead->points()[i].x, inPlace->points()[i].x);
    EXPECT_EQ(ahead->points()[i].y, inPlace->points()[i].y);
    EXPECT_EQ(ahead->points()[i].position, inPlace->points()[i].position);
  }
  EXPECT_EQ(ahead->spans().size(), inPlace->spans().size());
  EXPECT_EQ(cache.Get(mesh, {.width = 64, .height = 64}), ahead);
  cache.Prefetch(mesh, {.width = 64, .height = 64});  // made and in use: nothing
  EXPECT_EQ(cache.Get(mesh, {.width = 64, .height = 64}), ahead);
  // Sub-mesh 0 of a mesh without sub-meshes is the same request as the whole mesh.
  cache.Prefetch(mesh, {.width = 32, .height = 32, .subMesh = 0});
  EXPECT_EQ(cache.Get(mesh, {.width = 32, .height = 32}), cache.Get(mesh, {.width = 32, .height = 32, .subMesh = 0}));
}

TEST(ChangeTally, StartsAt100AndAgreesWithAFullRecountAfterManyStamps) {
  const auto mesh = painttest::Quad();
  const auto map = TexelMap::Build(*mesh, {.width = 128, .height = 128});
  auto source = std::make_shared<const Image>(painttest::Pattern(128, 128));
  PaintSurface s({.source = source});
  ChangeTally counter(s.image(), 8, map.get());
  EXPECT_EQ(counter.UnchangedPercent(), 100);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> pos(-0.6f, 0.6f), unit(0.0f, 1.0f);
  const PaintBlend modes[] = {PaintBlend::AlphaBlend, PaintBlend::Replace, PaintBlend::Restore};
  for (int i = 0; i < 300; ++i) {
    const SphereStamp b{.radius = 0.02f + 0.08f * unit(rng),
                        .color = {unit(rng), unit(rng), unit(rng), unit(rng)},
                        .hardness = unit(rng),
                        .blend = {modes[i % 3]}};
    PaintSphere({&s, map.get(), painttest::Placement(0)}, b, {pos(rng), 0, pos(rng)});
    counter.Update(s.image(), s.lastStampRuns());
    if (i % 50 == 0 || i == 299) {
      ChangeTally fresh(counter.reference(), 8, map.get());
      fresh.Recount(s.image());
      EXPECT_EQ(counter.changedCount(), fresh.changedCount()) << "after stamp " << i;
      EXPECT_EQ(counter.UnchangedPercent(), fresh.UnchangedPercent());
    }
  }
  EXPECT_LT(counter.UnchangedPercent(), 100);
}

TEST(ChangeTally, ThresholdAndPercentRounding) {
  Image ref(10, 10, Rgba8{100, 100, 100, 255});
  Image cur = ref;
  ChangeTally counter(ref, 5);
  cur.At(0, 0).r = 105;  // within the threshold
  cur.At(1, 0).a = 249;  // beyond it
  counter.Recount(cur);
  EXPECT_EQ(counter.changedCount(), 1u);
  EXPECT_EQ(counter.UnchangedPercent(), 99);  // 99 of 100, never rounded up to 100
  for (auto& px : cur.pixels) px.g = 0;
  counter.Recount(cur);
  EXPECT_EQ(counter.UnchangedPercent(), 0);
}

}  // namespace
