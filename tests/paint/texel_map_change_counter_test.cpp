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

TEST(TexelMapCache, SharesOneMapPerMeshAndSize) {
  TexelMapCache cache;
  const std::shared_ptr<const MeshData> mesh = painttest::Quad();
  const auto a = cache.Get(mesh, {.width = 16, .height = 16});
  EXPECT_EQ(cache.Get(mesh, {.width = 16, .height = 16}), a);
  EXPECT_NE(cache.Get(mesh, {.width = 32, .height = 16}), a);
  EXPECT_NE(cache.Get(painttest::Quad(), {.width = 16, .height = 16}), a);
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
    const SphereStamp b{.radius = 0.02f + 0.08f * unit(rng), .color = {unit(rng), unit(rng), unit(rng), unit(rng)},
                        .hardness = unit(rng), .blend = {modes[i % 3]}};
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
