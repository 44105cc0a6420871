#include "stages/clean/build/dirt_texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/core/image.h"
#include "engine/core/random.h"
#include "engine/paint/texel_map.h"
#include "engine/render/texture.h"
#include "game/game_types.h"
#include "stages/clean/painter_amount.h"

namespace scene {
namespace {

// The top map's lower edge in v: the top cap and the rounded top edge are laid out above it, the sides
// and the underside below.
constexpr float kTopMapV = 0.245f;

// Smooth value noise on a wrapped lattice, for blotches that look organic rather than random dots.
class ValueNoise {
 public:
  explicit ValueNoise(uint64_t seed) {
    eng::Random r(seed);
    for (float& v : lattice_) v = r.Value();
  }
  float At(float x, float y) const {
    const int xi = int(std::floor(x)), yi = int(std::floor(y));
    const float fx = x - float(xi), fy = y - float(yi);
    auto L = [&](int i, int j) { return lattice_[size_t((i & 63) + 64 * (j & 63))]; };
    auto s = [](float t) { return t * t * (3 - 2 * t); };
    const float a = L(xi, yi), b = L(xi + 1, yi), c = L(xi, yi + 1), d = L(xi + 1, yi + 1);
    return a + (b - a) * s(fx) + (c - a) * s(fy) + (a - b - c + d) * s(fx) * s(fy);
  }
  float Fbm(float x, float y, int octaves) const {
    float sum = 0, amp = 0.5f, f = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
      sum += amp * At(x * f, y * f);
      norm += amp;
      f *= 2.03f;
      amp *= 0.5f;
    }
    return sum / norm;
  }

 private:
  std::array<float, 64 * 64> lattice_{};
};

float Clamp01(float t) { return std::fmin(1.0f, std::fmax(0.0f, t)); }

struct Colour {
  float r, g, b;
};
Colour Mix(Colour a, Colour b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The dirt pattern of one model: where the dirt lies (`amount`, higher = dirtier) and what it looks
// like there (`Look`).
class DirtPattern {
 public:
  explicit DirtPattern(game::Controller model)
      : cover_(11 + uint64_t(model)),
        dust_(97 + uint64_t(model)),
        grime_(211 + uint64_t(model)),
        smudge_(501 + uint64_t(model)),
        speck_(907 + uint64_t(model)) {}

  // Where dirt gathers: broad patches with ragged edges.
  float Amount(float u, float v) const {
    return 0.75f * cover_.Fbm(u * 5.0f, v * 5.0f, 3) + 0.25f * cover_.Fbm(u * 23.0f + 7.0f, v * 23.0f, 2);
  }

  // The dirt's colour at (u, v) with strength a in (0, 1]: a film of dust, blotches of brown grime,
  // greasy grey smudges drawn out in streaks, and specks.
  Colour Look(float u, float v, float a) const {
    const Colour plastic{255, 255, 255}, dust{201, 190, 166}, mud{122, 92, 62}, soot{84, 80, 78}, speck{70, 54, 40};
    Colour c = Mix(plastic, dust, a * (0.65f + 0.35f * dust_.Fbm(u * 40.0f, v * 40.0f, 3)));
    c = Mix(c, mud, a * (grime_.Fbm(u * 9.0f, v * 9.0f, 4) - 0.42f) * 2.6f);
    c = Mix(c, soot, a * (smudge_.Fbm(u * 3.0f + 3.0f, v * 14.0f, 3) - 0.5f) * 2.8f);
    if (speck_.At(u * 160.0f, v * 160.0f) > 0.9f) c = Mix(c, speck, a * 0.8f);
    return c;
  }

 private:
  ValueNoise cover_, dust_, grime_, smudge_, speck_;
};

struct DirtResult {
  eng::Image image;
  DirtCoverage coverage;
};

// The texels of the shell's paint surface (sub-mesh 0) whose triangles lie in the top map, without
// padding texels: what can carry dirt and what the change counter counts.
std::shared_ptr<const eng::TexelMap> BuildCountedTexels(game::Controller model) {
  eng::MeshData mesh = models::BuildShell(model).mesh;
  size_t first = 0, count = mesh.indices.size();
  if (!mesh.subMeshes.empty()) {
    first = mesh.subMeshes[0].firstIndex;
    count = mesh.subMeshes[0].indexCount;
  }
  std::vector<uint32_t> top;
  for (size_t i = first; i + 2 < first + count && i + 2 < mesh.indices.size(); i += 3) {
    const uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    if (mesh.uvs[a].y >= kTopMapV && mesh.uvs[b].y >= kTopMapV && mesh.uvs[c].y >= kTopMapV) {
      top.insert(top.end(), {a, b, c});
    }
  }
  mesh.indices = std::move(top);
  mesh.subMeshes.clear();
  return eng::TexelMap::Build(mesh, {.width = kShellTextureSize, .height = kShellTextureSize, .gutter = 0});
}

DirtResult MakeDirt(game::Controller model) {
  const int n = kShellTextureSize;
  const std::shared_ptr<const eng::TexelMap> map = DirtCountedTexels(model);
  const DirtPattern pattern(model);
  std::vector<float> amount(size_t(n) * size_t(n));
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      amount[size_t(y) * size_t(n) + size_t(x)] =
          pattern.Amount((float(x) + 0.5f) / float(n), (float(y) + 0.5f) / float(n));
    }
  }
  // Dirt that the counter must see go for the threshold: the clean texels never change, so the reading
  // can fall by the dirty share at most, and the threshold comes at kDirtShareAtThreshold of it. The
  // reading is floored, so it reaches threshold t once more than (100 - t - 1) % of the texels changed.
  const size_t counted = map->size();
  const int threshold = CleanThresholdReading(model);
  std::vector<float> candidates;
  candidates.reserve(counted);
  for (const eng::TexelPoint& p : map->points()) candidates.push_back(amount[size_t(p.y) * size_t(n) + p.x]);
  const double wanted = double(counted) * (1.0 - double(threshold + 1) / 100.0) / double(kDirtShareAtThreshold);
  const size_t dirty = std::min(candidates.size(), size_t(std::ceil(wanted)));
  // The cut-off: the dirtiest `dirty` counted texels carry dirt.
  float cut = 2.0f;
  if (dirty > 0) {
    std::nth_element(candidates.begin(), candidates.begin() + std::ptrdiff_t(candidates.size() - dirty),
                     candidates.end());
    cut = candidates[candidates.size() - dirty];
  }

  // Drawn over the whole top map, so the padding texels around it (painted with their neighbours)
  // match them; the sides and the underside stay clean plastic.
  eng::Image img(n, n, {255, 255, 255, 255});
  for (int y = 0; y < n; ++y) {
    const float v = (float(y) + 0.5f) / float(n);
    if (v < kTopMapV) continue;
    for (int x = 0; x < n; ++x) {
      const float f = amount[size_t(y) * size_t(n) + size_t(x)];
      if (f < cut) continue;
      // Faint at the patch's edge (still plainly not clean), full strength a little further in.
      const float a = 0.22f + 0.78f * Clamp01((f - cut) / 0.07f);
      const Colour c = pattern.Look((float(x) + 0.5f) / float(n), v, a);
      // Never exactly the clean plastic, so every dirt texel counts once it is scraped.
      auto ch = [](float value) { return uint8_t(std::clamp(int(std::lround(value)), 0, 250)); };
      img.At(x, y) = {ch(c.r), ch(c.g), ch(c.b), 255};
    }
  }
  DirtCoverage cov{counted, 0};
  for (const eng::TexelPoint& p : map->points()) {
    const eng::Rgba8 c = img.At(p.x, p.y);
    cov.dirty += (c.r != 255 || c.g != 255 || c.b != 255) ? 1 : 0;
  }
  return {std::move(img), cov};
}

}  // namespace

int CleanThresholdReading(game::Controller model) {
  const auto th = stages::CleanThresholdOf(game::Controller(int(model)));
  return th ? th->threshold : 0;
}

std::shared_ptr<eng::Texture> DirtTexture(game::Controller model) {
  static std::weak_ptr<eng::Texture> cache[game::kControllerCount];
  auto& slot = cache[int(model)];
  if (auto t = slot.lock()) return t;
  // Drawn when first shown or painted: start-up makes only the dirt of the model at the counter.
  auto t = eng::Texture::Deferred(kShellTextureSize, kShellTextureSize, [model] { return MakeDirt(model).image; },
                                  {.mipmaps = true});
  slot = t;
  return t;
}

DirtCoverage DirtCoverageOf(game::Controller model) { return MakeDirt(model).coverage; }

std::shared_ptr<const eng::TexelMap> DirtCountedTexels(game::Controller model) {
  static std::shared_ptr<const eng::TexelMap> cache[game::kControllerCount];
  auto& slot = cache[int(model)];
  if (!slot) slot = BuildCountedTexels(model);
  return slot;
}

std::shared_ptr<eng::Texture> CleanShellTexture() {
  static std::weak_ptr<eng::Texture> cache;
  if (auto t = cache.lock()) return t;
  auto t = eng::Texture::Deferred(kShellTextureSize, kShellTextureSize,
                                  [] {
                                    return eng::Image(kShellTextureSize, kShellTextureSize, {255, 255, 255, 255});
                                  },
                                  {.mipmaps = true});
  cache = t;
  return t;
}

}  // namespace scene
