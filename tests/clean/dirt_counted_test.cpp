// The texels the change counter counts on each shell: the top cap and the rounded top edge, exactly
// the texels a texel map of the shell's top triangles covers (without padding).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/paint/texel_map.h"
#include "game/game_types.h"
#include "scene/models/controllers.h"
#include "stages/clean/build/dirt_texture.h"

namespace {

// Texel centres inside a triangle, found by testing every texel of its bounding box: the slow
// reference for the rasteriser's row ranges, with the same edge arithmetic.
std::vector<uint8_t> ScanEveryBox(const eng::MeshData& mesh, int n) {
  std::vector<uint8_t> covered(size_t(n) * size_t(n), 0);
  auto edge = [](glm::vec2 a, glm::vec2 b, glm::vec2 p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
  };
  for (size_t t = 0; t + 3 <= mesh.indices.size(); t += 3) {
    const glm::vec2 size{float(n), float(n)};
    const glm::vec2 a = mesh.uvs[mesh.indices[t]] * size - 0.5f, b = mesh.uvs[mesh.indices[t + 1]] * size - 0.5f,
                    c = mesh.uvs[mesh.indices[t + 2]] * size - 0.5f;
    const float full = edge(a, b, c);
    if (std::fabs(full) < 1e-12f) continue;
    const float inv = 1.0f / full;
    const int x0 = std::max(0, int(std::ceil(std::min({a.x, b.x, c.x}))));
    const int y0 = std::max(0, int(std::ceil(std::min({a.y, b.y, c.y}))));
    const int x1 = std::min(n - 1, int(std::floor(std::max({a.x, b.x, c.x}))));
    const int y1 = std::min(n - 1, int(std::floor(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const glm::vec2 p{float(x), float(y)};
        if (edge(b, c, p) * inv >= 0.0f && edge(c, a, p) * inv >= 0.0f && edge(a, b, p) * inv >= 0.0f) {
          covered[size_t(y) * size_t(n) + size_t(x)] = 1;
        }
      }
    }
  }
  return covered;
}

// Every part of every model (ear-clipped caps of long thin triangles, rounded edges of tiny ones):
// the rasteriser's row ranges leave out no texel a test of the whole bounding box finds.
TEST(TexelMask, FindsWhatAScanOfEveryTrianglesBoxFindsOnEachModel) {
  for (int m = 0; m < game::kControllerCount; ++m) {
    const auto model = game::Controller(m);
    SCOPED_TRACE(game::ControllerName(model));
    for (const eng::MeshData& mesh : {scene::models::BuildShell(model).mesh, scene::models::BuildBase(model).mesh,
                                      scene::models::BuildMould(model).mesh}) {
      for (const int n : {scene::kShellTextureSize, 333}) {
        const auto mask = eng::TexelMask::Build(mesh, {.width = n, .height = n});
        ASSERT_EQ(mask->covered(), ScanEveryBox(mesh, n)) << n;
      }
    }
  }
}

TEST(DirtCountedTexels, AreTheTexelsAMapOfTheShellsTopTrianglesCovers) {
  for (int m = 0; m < game::kControllerCount; ++m) {
    const auto model = game::Controller(m);
    SCOPED_TRACE(game::ControllerName(model));
    eng::MeshData top = scene::models::BuildShell(model).mesh;
    const auto mask = scene::DirtCountedTexels(model, top);
    size_t first = 0, count = top.indices.size();
    if (!top.subMeshes.empty()) {
      first = top.subMeshes[0].firstIndex;
      count = top.subMeshes[0].indexCount;
    }
    std::vector<uint32_t> kept;
    for (size_t i = first; i + 2 < first + count; i += 3) {
      const uint32_t a = top.indices[i], b = top.indices[i + 1], c = top.indices[i + 2];
      const float v = scene::kDirtTopMapV;
      if (top.uvs[a].y >= v && top.uvs[b].y >= v && top.uvs[c].y >= v) kept.insert(kept.end(), {a, b, c});
    }
    top.indices = kept;
    top.subMeshes.clear();
    const int n = scene::kShellTextureSize;
    const auto map = eng::TexelMap::Build(top, {.width = n, .height = n, .gutter = 0});
    ASSERT_GT(map->size(), 10000u);
    ASSERT_EQ(mask->size(), map->size());
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) ASSERT_EQ(mask->Covers(x, y), map->Covers(x, y)) << x << "," << y;
    }
    // Made once: asking again, without the mesh, gives the same mask.
    EXPECT_EQ(scene::DirtCountedTexels(model), mask);
    EXPECT_EQ(scene::DirtCoverageOf(model).counted, map->size());
  }
}

}  // namespace
