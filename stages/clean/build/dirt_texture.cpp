#include "stages/clean/build/dirt_texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

#include "engine/core/image.h"
#include "engine/core/random.h"
#include "engine/paint/texel_map.h"
#include "engine/render/texture.h"
#include "game/game_types.h"
#include "stages/clean/painter_amount.h"

namespace scene {
namespace {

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
std::shared_ptr<const eng::TexelMask> BuildCountedTexels(const eng::MeshData& shell) {
  return eng::TexelMask::Build(shell, {.width = kShellTextureSize, .height = kShellTextureSize, .subMesh = 0},
                               [&uvs = shell.uvs](uint32_t a, uint32_t b, uint32_t c) {
                                 return uvs[a].y >= kDirtTopMapV && uvs[b].y >= kDirtTopMapV &&
                                        uvs[c].y >= kDirtTopMapV;
                               });
}

// The counted texels of each model, made once (the dirt may be drawn on a worker thread).
std::shared_ptr<const eng::TexelMask> CountedTexels(game::Controller model, const eng::MeshData* shell) {
  static std::mutex mutex;
  static std::shared_ptr<const eng::TexelMask> cache[game::kControllerCount];
  const std::lock_guard lock(mutex);
  auto& slot = cache[int(model)];
  if (!slot) slot = BuildCountedTexels(shell ? *shell : models::BuildShell(model).mesh);
  return slot;
}

DirtResult MakeDirt(game::Controller model) {
  const int n = kShellTextureSize;
  const std::shared_ptr<const eng::TexelMask> mask = DirtCountedTexels(model);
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
  const size_t counted = mask->size();
  const int threshold = CleanThresholdReading(model);
  const std::vector<uint8_t>& covered = mask->covered();
  std::vector<float> candidates;
  candidates.reserve(counted);
  for (size_t i = 0; i < covered.size(); ++i) {
    if (covered[i]) candidates.push_back(amount[i]);
  }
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
    if (v < kDirtTopMapV) continue;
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
  for (size_t i = 0; i < covered.size(); ++i) {
    const eng::Rgba8 c = img.pixels[i];
    cov.dirty += (covered[i] && (c.r != 255 || c.g != 255 || c.b != 255)) ? 1 : 0;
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

std::shared_ptr<const eng::TexelMask> DirtCountedTexels(game::Controller model) {
  return CountedTexels(model, nullptr);
}

std::shared_ptr<const eng::TexelMask> DirtCountedTexels(game::Controller model, const eng::MeshData& shell) {
  return CountedTexels(model, &shell);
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
