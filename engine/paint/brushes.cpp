#include "engine/paint/brushes.h"

// The stamp and count loops are long, simple and hot: let GCC vectorise them in optimised builds
// (clang does at -O2 already).
#if defined(__GNUC__) && !defined(__clang__) && defined(NDEBUG)
#pragma GCC optimize("O3")
#endif

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/core/log.h"
#include "engine/paint/texel_blend.h"

namespace eng {
namespace {

using texelblend::Byte;
using texelblend::ChannelWeights;
using texelblend::Same;
using texelblend::Weight256;

// Per-stamp writer. Stamps work in runs of texels along a row: Row() opens one (a preview first keeps
// the run's texels as they were), the stamp blends texel by texel through Blend() or a whole run at
// once, and EndRun() lists the run for counters and marks its tiles dirty when anything changed. The
// blend mode is a template argument so each stamp loop is compiled without per-texel mode branches.
class TexelWriter {
 public:
  TexelWriter(PaintSurface& surface, const PaintBlendSettings& blend, bool preview)
      : access_(surface.BeginStamp(preview)), mode_(blend.mode), surface_(&surface) {
    if (access_.touched && access_.touched->capacity() < 1024) access_.touched->reserve(1024);
    weights_.unit = blend.weights == glm::vec4(1.0f);
    for (int c = 0; c < 4; ++c) weights_.w[c] = Weight256(blend.weights[c]);
    if (mode_ == PaintBlend::Restore) {
      const Image* src = surface.source();
      if (src && src->width == surface.width() && src->height == surface.height()) sourcePixels_ = src->pixels.data();
      const glm::vec4 c = surface.color();
      for (int k = 0; k < 4; ++k) restoreColor_[k] = Weight256(c[k]);
    }
  }

  PaintBlend mode() const { return mode_; }
  int written() const { return written_; }
  const ChannelWeights& weights() const { return weights_; }
  const int* restoreColor() const { return restoreColor_; }

  // The texels (x .. x + n - 1, y), ready to be written.
  PAINT_INLINE Rgba8* Row(int x, int y, int n) {
    const size_t start = size_t(y) * size_t(access_.width) + size_t(x);
    if (access_.preview) access_.preview->KeepForPreview(uint32_t(start), uint32_t(n));
    return access_.pixels + start;
  }

  // Like Row(), but a preview leaves the keeping to the caller: *keep gets room for the n texels as
  // they are (null for a committed stamp), to be filled before any of them is written.
  PAINT_INLINE Rgba8* RowKeeping(int x, int y, int n, Rgba8** keep) {
    const size_t start = size_t(y) * size_t(access_.width) + size_t(x);
    *keep = access_.preview ? access_.preview->KeepSlotForPreview(uint32_t(start), uint32_t(n)) : nullptr;
    return access_.pixels + start;
  }

  // After a run opened by RowKeeping: a preview keeps only the texels first .. last that the blend
  // changed (none when first > last).
  PAINT_INLINE void TrimKept(int first, int last) {
    if (access_.preview) access_.preview->TrimLastKept(uint32_t(std::max(first, 0)), uint32_t(std::max(last - first + 1, 0)));
  }

  // Asks the cache for the texels (x .. x + n - 1, y) a later run will write: rows lie a whole image
  // row apart, so a stamp's rows compete for the same cache sets and are often gone by the next stamp.
  void PrefetchRow(int x, int y, int n) const {
#if defined(__GNUC__)
    const Rgba8* row = access_.pixels + size_t(y) * size_t(access_.width) + size_t(x);
    for (int k = 0; k < n; k += 16) __builtin_prefetch(row + k, 1);
    __builtin_prefetch(row + n - 1, 1);
#else
    (void)x;
    (void)y;
    (void)n;
#endif
  }

  // Restore's source texels under (x .. x + n - 1, y): the source row itself when it has the
  // surface's size, else nearest-texel samples gathered into scratch (room for n texels).
  const Rgba8* SourceRow(int x, int y, int n, Rgba8* scratch) const {
    if (sourcePixels_) return sourcePixels_ + size_t(y) * size_t(access_.width) + size_t(x);
    for (int k = 0; k < n; ++k) scratch[k] = surface_->SourceAt(x + k, y);
    return scratch;
  }

  // Ends the run opened by Row(x, y, n), in which `changed` texels got a new value.
  PAINT_INLINE void EndRun(int x, int y, int n, int changed) {
    if (changed == 0) return;
    written_ += changed;
    if (access_.touched) access_.touched->push_back(TexelRun{uint32_t(y) * uint32_t(access_.width) + uint32_t(x), uint32_t(n)});
    uint8_t* rowTiles = access_.tileDirty + size_t(y / PaintSurface::kTileSize) * size_t(access_.tilesX);
    for (int t = x / PaintSurface::kTileSize; t <= (x + n - 1) / PaintSurface::kTileSize; ++t) rowTiles[t] = 1;
  }

  // Blends src (brush colour 0..255, ignored by restore) into *px by strength w (0..256); (x, y) is the
  // texel's place, which restore needs. Returns 1 when the texel changed.
  template <PaintBlend kMode>
  PAINT_INLINE int Blend(Rgba8* px, int x, int y, Rgba8 src, int w) {
    if constexpr (kMode == PaintBlend::Restore) {
      const Rgba8 s = sourcePixels_ ? sourcePixels_[size_t(y) * size_t(access_.width) + size_t(x)]
                                    : surface_->SourceAt(x, y);
      src = texelblend::RestoreTarget(s, restoreColor_);
    }
    return texelblend::BlendTexel<kMode>(px, src, w, weights_);
  }

 private:
  PaintSurface::WriteAccess access_;
  PaintBlend mode_;
  const PaintSurface* surface_;
  ChannelWeights weights_;
  const Rgba8* sourcePixels_ = nullptr;
  int restoreColor_[4] = {256, 256, 256, 256};
  int written_ = 0;
};

// Runs fn with the blend mode as a compile-time constant.
template <class Fn>
void WithMode(PaintBlend mode, Fn&& fn) {
  switch (mode) {
    case PaintBlend::AlphaBlend: fn(std::integral_constant<PaintBlend, PaintBlend::AlphaBlend>{}); break;
    case PaintBlend::Restore: fn(std::integral_constant<PaintBlend, PaintBlend::Restore>{}); break;
    case PaintBlend::Replace: fn(std::integral_constant<PaintBlend, PaintBlend::Replace>{}); break;
  }
}

inline Rgba8 ToRgba8(glm::vec4 c) { return Rgba8{Byte(c.r * 255.0f), Byte(c.g * 255.0f), Byte(c.b * 255.0f), Byte(c.a * 255.0f)}; }

// The object's linear part, its inverse and translation; false for a degenerate (zero-scale) object.
struct ObjectFrame {
  glm::mat3 linear{1.0f};
  glm::mat3 inverse{1.0f};
  glm::vec3 translation{0.0f};
};

bool MakeFrame(const glm::mat4& localToWorld, ObjectFrame* out) {
  out->linear = glm::mat3(localToWorld);
  out->translation = glm::vec3(localToWorld[3]);
  const float det = glm::determinant(out->linear);
  if (!(std::fabs(det) > 1e-18f)) return false;
  out->inverse = glm::inverse(out->linear);
  return true;
}

bool ValidTarget(const PaintTarget& t) {
  if (!t.surface || !t.map) return false;
  ENG_ASSERT(t.map->width() == t.surface->width() && t.map->height() == t.surface->height(),
             "texel map and paint surface must have the same size; build the map for the surface's size");
  return true;
}

// Object-space box around a world sphere: half extent on object axis i is r x |row i of the inverse|.
void SphereBox(const ObjectFrame& f, glm::vec3 worldCenter, float radius, glm::vec3* lo, glm::vec3* hi) {
  const glm::vec3 oc = f.inverse * (worldCenter - f.translation);
  glm::vec3 e;
  for (int i = 0; i < 3; ++i) e[i] = radius * glm::length(glm::vec3(f.inverse[0][i], f.inverse[1][i], f.inverse[2][i]));
  *lo = oc - e;
  *hi = oc + e;
}

inline float Falloff(float d2, float r2, float radius, float hardness) {
  const float inner = hardness * radius;
  if (hardness >= 1.0f || d2 <= inner * inner) return 1.0f;
  const float d = std::sqrt(d2);
  (void)r2;
  return std::max(0.0f, (radius - d) / (radius - inner));
}

// Calls fn(x, y, n, d0, dd) for every run of texels (x .. x + n - 1, y) whose surface points lie
// within the world sphere; texel k of the run is at world offset d0 + k * dd from the centre. Cells
// whose reach misses the brush are skipped whole; within a run the squared distance is quadratic in
// the texel index, so the covered part (one interval: the quadratic is convex) is solved for and its
// ends checked exactly.
template <class Fn>
void ForEachRunInSphere(const PaintTarget& target, const ObjectFrame& f, glm::vec3 c, float radius, Fn&& fn) {
  glm::vec3 lo, hi;
  SphereBox(f, c, radius, &lo, &hi);
  const float r2 = radius * radius;
  const glm::mat3 L = f.linear;
  const glm::vec3 off = f.translation - c;
  // World radius of a cell's reach, stretched by the largest scale.
  const float stretch = std::max({glm::length(L[0]), glm::length(L[1]), glm::length(L[2])});
  const float cellReach = target.map->cellReach() * stretch;
  const float reach2 = (radius + cellReach) * (radius + cellReach);
  auto inside = [&](glm::vec3 d0, glm::vec3 dd, int k) {
    const glm::vec3 d = d0 + dd * float(k);
    return glm::dot(d, d) <= r2;
  };
  target.map->ForEachCellInBox(lo, hi, [&](const TexelSpan* begin, const TexelSpan* end, glm::vec3 centre,
                                           const TexelMap::CellContent&) {
    const glm::vec3 dc = L * centre + off;
    if (glm::dot(dc, dc) > reach2) return;
    for (const TexelSpan* s = begin; s != end; ++s) {
      const glm::vec3 d0 = L * s->p0 + off;
      const float c0 = glm::dot(d0, d0);
      if (s->count == 1) {
        if (c0 <= r2) fn(int(s->x), int(s->y), 1, d0, glm::vec3(0.0f));
        continue;
      }
      const glm::vec3 dd = L * s->dp;
      const float a = glm::dot(dd, dd), b = glm::dot(d0, dd);
      float kLo = 0.0f, kHi = float(s->count - 1);
      if (a > 0.0f) {
        const float disc = b * b - a * (c0 - r2);
        if (disc < 0.0f) continue;
        const float sq = std::sqrt(disc);
        kLo = std::max(kLo, std::floor((-b - sq) / a));
        kHi = std::min(kHi, std::ceil((-b + sq) / a));
        if (!(kLo <= kHi)) continue;
      } else if (c0 > r2) {
        continue;
      }
      int k0 = int(kLo), k1 = int(kHi);
      while (k0 <= k1 && !inside(d0, dd, k0)) ++k0;
      while (k1 >= k0 && !inside(d0, dd, k1)) --k1;
      if (k0 <= k1) fn(int(s->x) + k0, int(s->y), k1 - k0 + 1, d0 + dd * float(k0), dd);
    }
  });
}

// One run of a decal stamp, clipped to the box, and where its texels land in the decal texture.
using RunJob = texelblend::DecalJob;

// Tiled copies of the decal textures stamped lately on this thread, so each is laid out once rather
// than per stamp. Keyed by the image object itself (held weakly, so a new image never matches a dead
// one's entry): a decal texture is taken to stay as it is while brushes use it.
const texelblend::TiledImage& TiledCopyOf(const std::shared_ptr<const Image>& image) {
  struct Entry {
    std::weak_ptr<const Image> image;
    const Image* object;
    const Rgba8* pixels;
    int width, height;
    std::unique_ptr<texelblend::TiledImage> tiled;
    uint64_t used;
  };
  constexpr size_t kEntries = 4;
  thread_local std::vector<Entry> entries;
  thread_local uint64_t clock = 0;
  ++clock;
  for (Entry& e : entries) {
    if (e.object == image.get() && !e.image.owner_before(image) && !image.owner_before(e.image) &&
        e.pixels == image->pixels.data() && e.width == image->width && e.height == image->height) {
      e.used = clock;
      return *e.tiled;
    }
  }
  std::erase_if(entries, [](const Entry& e) { return e.image.expired(); });
  if (entries.size() >= kEntries) {
    entries.erase(std::min_element(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; }));
  }
  entries.push_back(Entry{image, image.get(), image->pixels.data(), image->width, image->height,
                          std::make_unique<texelblend::TiledImage>(texelblend::TiledImage::From(*image)), clock});
  return *entries.back().tiled;
}

}  // namespace

int PaintSphere(const PaintTarget& target, const SphereStamp& brush, glm::vec3 c, float pressure) {
  if (!(brush.radius > 0.0f) || !(pressure > 0.0f) || !ValidTarget(target)) return 0;
  ObjectFrame f;
  if (!MakeFrame(target.localToWorld, &f)) return 0;
  const float radius = brush.radius, r2 = radius * radius;
  const float hardness = std::clamp(brush.hardness, 0.0f, 1.0f);
  const Rgba8 color = ToRgba8(brush.color);
  // Alpha-blend paints by the brush alpha; restore and replace by the brush shape alone.
  const float base = std::min(1.0f, pressure) *
                     (brush.blend.mode == PaintBlend::AlphaBlend ? std::clamp(brush.color.a, 0.0f, 1.0f) : 1.0f);
  const int fullWeight = Weight256(base);
  if (fullWeight <= 0) return 0;
  const float inner2 = hardness * radius * hardness * radius;
  TexelWriter writer(*target.surface, brush.blend, false);
  // Replace and alpha-blend at full strength with an opaque colour and all channel weights at 1 both
  // give exactly the brush colour.
  const bool opaqueFill = fullWeight == 256 && brush.blend.weights == glm::vec4(1.0f) &&
                          (brush.blend.mode == PaintBlend::Replace ||
                           (brush.blend.mode == PaintBlend::AlphaBlend && color.a == 255));
  WithMode(brush.blend.mode, [&](auto mode) {
    constexpr PaintBlend kMode = decltype(mode)::value;
    ForEachRunInSphere(target, f, c, radius, [&](int x, int y, int n, glm::vec3 d0, glm::vec3 dd) {
      Rgba8* px = writer.Row(x, y, n);
      int changed = 0;
      if (hardness >= 1.0f) {
        if (opaqueFill) {
          // Full-strength opaque paint: every texel becomes the brush colour (a loop that vectorises).
          for (int k = 0; k < n; ++k) {
            changed += Same(px[k], color) ? 0 : 1;
            px[k] = color;
          }
        } else {
          for (int k = 0; k < n; ++k) changed += writer.Blend<kMode>(px + k, x + k, y, color, fullWeight);
        }
      } else {
        for (int k = 0; k < n; ++k) {
          const glm::vec3 d = d0 + dd * float(k);
          const float d2 = glm::dot(d, d);
          const int w = d2 <= inner2 ? fullWeight : Weight256(base * Falloff(d2, r2, radius, hardness));
          changed += writer.Blend<kMode>(px + k, x + k, y, color, w);
        }
      }
      writer.EndRun(x, y, n, changed);
    });
  });
  return writer.written();
}

int PaintDecal(const PaintTarget& target, const DecalStamp& brush, glm::vec3 point, glm::vec3 normal,
               const glm::quat& orientation, StampMode mode, float pressure) {
  if (!(brush.scale.x > 0.0f && brush.scale.y > 0.0f && brush.scale.z > 0.0f) || !(pressure > 0.0f) ||
      !ValidTarget(target)) {
    return 0;
  }
  const float nlen = glm::length(normal);
  if (!(nlen > 1e-6f)) {
    LogWarn("paint", "decal fired with a zero hit normal; nothing painted");
    return 0;
  }
  ObjectFrame f;
  if (!MakeFrame(target.localToWorld, &f)) return 0;
  const glm::vec3 n = normal / nlen;
  // Up axis of the decal on the surface: the orientation's up in the surface plane, or its forward
  // where up is nearly along the normal (a decal fired straight down keeps a stable turn).
  auto inPlane = [&](glm::vec3 a) { return a - n * glm::dot(a, n); };
  glm::vec3 v = inPlane(orientation * glm::vec3(0, 1, 0));
  if (glm::length(v) < 0.5f) v = inPlane(orientation * glm::vec3(0, 0, 1));
  if (glm::length(v) < 1e-4f) v = inPlane(std::fabs(n.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0));
  v = glm::normalize(v);
  glm::vec3 u = glm::cross(n, v);
  const float ang = glm::radians(brush.angle);
  const float ca = std::cos(ang), sa = std::sin(ang);
  const glm::vec3 u2 = u * ca + v * sa, v2 = v * ca - u * sa;
  u = u2;
  v = v2;
  const glm::vec3 half = brush.scale * 0.5f;

  // Object-space bounds of the box, from its eight corners.
  glm::vec3 lo(INFINITY), hi(-INFINITY);
  for (int k = 0; k < 8; ++k) {
    const glm::vec3 corner = point + u * ((k & 1) ? half.x : -half.x) + v * ((k & 2) ? half.y : -half.y) +
                             n * ((k & 4) ? half.z : -half.z);
    const glm::vec3 o = f.inverse * (corner - f.translation);
    lo = glm::min(lo, o);
    hi = glm::max(hi, o);
  }
  // Box coordinates straight from object space: local = B (L o + t - point), B's rows u, v, n.
  const glm::mat3 B = glm::transpose(glm::mat3(u, v, n));
  const glm::mat3 M = B * f.linear;
  const glm::vec3 m0 = B * (f.translation - point);
  // Facing test in object space: dot(N o_n, n) = dot(o_n, L^-1 n) for the normal matrix N = L^-T.
  const glm::vec3 facing = f.inverse * n;

  const Image* tex = brush.texture && !brush.texture->Empty() ? brush.texture.get() : nullptr;
  const float tw = tex ? float(tex->width) : 1.0f, th = tex ? float(tex->height) : 1.0f;
  // Texture coordinates straight from box coordinates: tx = lx * sx + ox.
  const float sx = tw / brush.scale.x, ox = 0.5f * tw, sy = th / brush.scale.y, oy = 0.5f * th;
  const int pressure256 = Weight256(pressure);
  if (pressure256 <= 0) return 0;
  const PaintBlend blendMode = brush.blend.mode;
  TexelWriter writer(*target.surface, brush.blend, mode == StampMode::Preview);
  // Alpha-blend paints by the tinted decal alpha; restore by the texture's own alpha (its shape; the
  // brush colour plays no part); replace writes the whole box.
  texelblend::DecalRunParams params;
  params.tint = ToRgba8(brush.color);
  params.whiteTint = Same(params.tint, Rgba8{255, 255, 255, 255});
  params.pressure = pressure256;
  params.weights = writer.weights();
  std::copy(writer.restoreColor(), writer.restoreColor() + 4, params.restoreColor);
  // The runs' test against the box, for RunsNearBox.
  texelblend::BoxRunTest boxTest;
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) boxTest.m[c * 3 + r] = M[c][r];
    boxTest.m0[c] = m0[c];
    boxTest.half[c] = half[c];
    boxTest.facing[c] = facing[c];
  }
  // Scratch kept from stamp to stamp on this thread, so a stamp allocates nothing once warm.
  struct Scratch {
    std::vector<uint32_t> near;
    std::vector<texelblend::ClippedRun> clipped;
    std::vector<RunJob> jobs;      // every run of the stamp, as the cells give them
    std::vector<RunJob> byColumn;  // the same, left to right
    std::vector<RunJob> ordered;   // the same, row by row and left to right within a row
    std::vector<uint32_t> bucketEnd;
  };
  thread_local Scratch scratch;
  std::vector<uint32_t>& near = scratch.near;
  std::vector<texelblend::ClippedRun>& clipped = scratch.clipped;
  std::vector<RunJob>& jobs = scratch.jobs;
  std::vector<RunJob>& byColumn = scratch.byColumn;
  std::vector<RunJob>& ordered = scratch.ordered;
  std::vector<uint32_t>& bucketEnd = scratch.bucketEnd;
  const TexelSpan* spans = target.map->spans().data();
  const texelblend::TiledImage* tiled = tex ? &TiledCopyOf(brush.texture) : nullptr;
  const bool clipToOpaque = tiled && blendMode != PaintBlend::Replace;
  if (clipToOpaque && !tiled->anyOpaque) return 0;  // a clear decal paints nothing

  // First every run of the map that meets the box, clipped to it: cells whose reach misses the box
  // drop out whole, then the cell's runs are tested eight at a time where the CPU allows (runs facing
  // away or wholly beyond one face drop out first).
  jobs.clear();
  target.map->ForEachCellInBox(lo, hi, [&](const TexelSpan* begin, const TexelSpan* end, glm::vec3,
                                           const TexelMap::CellContent& content) {
    // The cell's content box in box coordinates: its centre, and how far its corners reach along each
    // of the box's axes.
    const glm::vec3 lc = M * content.centre + m0;
    const glm::vec3 e = content.halfSize;
    for (int a = 0; a < 3; ++a) {
      const float reach = std::fabs(M[0][a]) * e.x + std::fabs(M[1][a]) * e.y + std::fabs(M[2][a]) * e.z;
      if (std::fabs(lc[a]) > half[a] + reach) return;
    }
    const uint32_t first = uint32_t(begin - spans), last = uint32_t(end - spans);
    if (near.size() < last - first) {
      near.resize(last - first);
      clipped.resize(last - first);
    }
    const int clippedCount = texelblend::ClipRunsToBox(*target.map, first, last, boxTest, near.data(), clipped.data());
    for (int r = 0; r < clippedCount; ++r) {
      const texelblend::ClippedRun& c = clipped[size_t(r)];
      const TexelSpan* s = spans + c.span;
      const int x = int(s->x) + c.k0, y = int(s->y), count = c.k1 - c.k0 + 1;
      ENG_ASSERT(count <= TexelMap::kMaxSpan, "texel map run longer than TexelMap::kMaxSpan");
      // Texture coordinates step by a constant per texel along the run.
      jobs.push_back(RunJob{x, y, count, c.lx * sx + ox, c.dlx * sx, c.ly * sy + oy, c.dly * sy, 0});
    }
  });
  // Where the decal is clear, alpha-blend and restore paint nothing: only the part of each run that
  // may land on paint is kept (the see-through margins of a sticker cost nothing then).
  if (clipToOpaque) jobs.resize(size_t(texelblend::ClipJobsToOpaque(*tiled, jobs.data(), int(jobs.size()))));
  if (jobs.empty()) return 0;

  // Then the runs in image order, row by row and left to right within a row: two counting sorts, by
  // column and then (keeping that order) by row. Neighbouring runs of a row then join into one stretch
  // of texels, so the surface is read and written as whole rows: fewer, longer blends and change-count
  // runs, and memory traffic the cache can stream.
  int minX = INT_MAX, maxX = -1, minY = INT_MAX, maxY = -1;
  for (const RunJob& job : jobs) {
    minX = std::min(minX, job.x);
    maxX = std::max(maxX, job.x);
    minY = std::min(minY, job.y);
    maxY = std::max(maxY, job.y);
  }
  auto countingSort = [&](const std::vector<RunJob>& from, std::vector<RunJob>& to, int lowest, int highest, auto key) {
    bucketEnd.assign(size_t(highest - lowest) + 2, 0);
    for (const RunJob& job : from) ++bucketEnd[size_t(key(job) - lowest) + 1];
    for (size_t b = 1; b < bucketEnd.size(); ++b) bucketEnd[b] += bucketEnd[b - 1];
    to.resize(from.size());
    for (const RunJob& job : from) to[bucketEnd[size_t(key(job) - lowest)]++] = job;
  };
  countingSort(jobs, byColumn, minX, maxX, [](const RunJob& job) { return job.x; });
  countingSort(byColumn, ordered, minY, maxY, [](const RunJob& job) { return job.y; });

  // Per-stretch scratch: a stretch joins runs up to kStretch texels.
  constexpr int kStretch = 4 * TexelMap::kMaxSpan;
  constexpr size_t kRunsAhead = 6;
  alignas(32) Rgba8 gathered[kStretch + 8];  // a short run's gather may write eight texels
  alignas(32) Rgba8 sourceScratch[kStretch];
  WithMode(blendMode, [&](auto modeTag) {
    constexpr PaintBlend kMode = decltype(modeTag)::value;
    const size_t count = ordered.size();
    size_t ahead = 0;
    for (size_t i = 0; i < count;) {
      // The stretch: runs i .. j - 1 of one row, each starting where the one before ends.
      const int x0 = ordered[i].x, y = ordered[i].y;
      int len = ordered[i].count;
      size_t j = i + 1;
      for (; j < count && ordered[j].y == y && ordered[j].x == x0 + len && len + ordered[j].count <= kStretch; ++j) {
        len += ordered[j].count;
      }
      // The texels of the next few runs are asked for meanwhile: the next row lies a whole image row
      // away, where the cache would not look on its own.
      for (; ahead < count && ahead < j + kRunsAhead; ++ahead) {
        writer.PrefetchRow(ordered[ahead].x, ordered[ahead].y, ordered[ahead].count);
      }
      // The decal texels under each run, side by side, then the whole stretch blended at once.
      const Rgba8* decal = nullptr;
      if (tex) {
        texelblend::GatherDecalJobsTiled(*tiled, ordered.data() + i, int(j - i), gathered);
        decal = gathered;
      }
      const Rgba8* sourceRow = kMode == PaintBlend::Restore ? writer.SourceRow(x0, y, len, sourceScratch) : nullptr;
      Rgba8* keep = nullptr;
      Rgba8* px = writer.RowKeeping(x0, y, len, &keep);
      // Counters re-read only the part that changed (a sticker's see-through margins drop out).
      texelblend::ChangedRange range;
      const int changed = texelblend::BlendDecalRun<kMode>(px, decal, sourceRow, len, params, keep, &range);
      writer.TrimKept(range.first, range.last);
      if (changed > 0) writer.EndRun(x0 + range.first, y, range.last - range.first + 1, changed);
      i = j;
    }
  });
  return writer.written();
}

int PaintSmear(const PaintTarget& target, const SmearStamp& brush, glm::vec3 from, glm::vec3 to) {
  if (!(brush.radius > 0.0f) || !(brush.strength > 0.0f) || !ValidTarget(target)) return 0;
  const glm::vec3 motion = to - from;
  const float dist = glm::length(motion);
  // No motion, or a jump longer than the brush (a teleport, not a stroke), smears nothing.
  if (!(dist > 0.0f) || dist > 2.0f * brush.radius) return 0;
  ObjectFrame f;
  if (!MakeFrame(target.localToWorld, &f)) return 0;
  const TexelMap& map = *target.map;
  const float radius = brush.radius, r2 = radius * radius;
  const float hardness = std::clamp(brush.hardness, 0.0f, 1.0f);
  const float strength = std::min(1.0f, brush.strength);

  struct Hit {
    uint16_t x, y;
    float weight;
  };
  std::vector<Hit> hits;
  const TexelPoint* nearest = nullptr;
  float nearestD2 = INFINITY;
  ForEachRunInSphere(target, f, to, radius, [&](int x0, int y0, int n, glm::vec3 d0, glm::vec3 dd) {
    for (int k = 0; k < n; ++k) {
      const glm::vec3 d = d0 + dd * float(k);
      const float d2 = glm::dot(d, d);
      hits.push_back(Hit{uint16_t(x0 + k), uint16_t(y0), strength * Falloff(d2, r2, radius, hardness)});
      const TexelPoint& p = map.points()[size_t(map.PointAt(x0 + k, y0))];
      if (d2 < nearestD2 && !p.gutter) {
        nearestD2 = d2;
        nearest = &p;
      }
    }
  });
  if (hits.empty() || !nearest) return 0;

  // The motion in texel units, from the surface's texel-to-world derivatives at the nearest texel.
  auto worldAt = [&](int x, int y, glm::vec3* out) {
    const int32_t i = map.PointAt(x, y);
    if (i < 0 || map.points()[size_t(i)].gutter) return false;
    *out = f.linear * map.points()[size_t(i)].position;
    return true;
  };
  const int x = nearest->x, y = nearest->y;
  glm::vec3 here{0.0f}, a{0.0f}, b{0.0f};
  worldAt(x, y, &here);
  glm::vec3 pu{0.0f}, pv{0.0f};
  if (worldAt(x + 1, y, &a)) pu = a - here;
  else if (worldAt(x - 1, y, &b)) pu = here - b;
  else return 0;
  if (worldAt(x, y + 1, &a)) pv = a - here;
  else if (worldAt(x, y - 1, &b)) pv = here - b;
  else return 0;
  const float uu = glm::dot(pu, pu), uv = glm::dot(pu, pv), vv = glm::dot(pv, pv);
  const float det = uu * vv - uv * uv;
  if (!(std::fabs(det) > 1e-20f)) return 0;
  const float mu = glm::dot(pu, motion), mv = glm::dot(pv, motion);
  const float du = (vv * mu - uv * mv) / det, dv = (uu * mv - uv * mu) / det;

  // Sample everything first, then write, so the stamp never reads its own output.
  const Image& img = target.surface->image();
  auto sample = [&](float sx, float sy) {
    sx = std::clamp(sx, 0.0f, float(img.width - 1));
    sy = std::clamp(sy, 0.0f, float(img.height - 1));
    const int x0 = int(sx), y0 = int(sy);
    const int x1 = std::min(x0 + 1, img.width - 1), y1 = std::min(y0 + 1, img.height - 1);
    const float fx = sx - float(x0), fy = sy - float(y0);
    const Rgba8 c00 = img.At(x0, y0), c10 = img.At(x1, y0), c01 = img.At(x0, y1), c11 = img.At(x1, y1);
    auto mix = [&](uint8_t p00, uint8_t p10, uint8_t p01, uint8_t p11) {
      const float top = p00 + (p10 - p00) * fx, bottom = p01 + (p11 - p01) * fx;
      return top + (bottom - top) * fy;
    };
    return glm::vec4(mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g),
                     mix(c00.b, c10.b, c01.b, c11.b), mix(c00.a, c10.a, c01.a, c11.a));
  };
  std::vector<glm::vec4> dragged(hits.size());
  for (size_t i = 0; i < hits.size(); ++i) dragged[i] = sample(float(hits[i].x) - du, float(hits[i].y) - dv);

  PaintBlendSettings replace{PaintBlend::Replace, glm::vec4(1.0f)};
  TexelWriter writer(*target.surface, replace, false);
  for (size_t i = 0; i < hits.size(); ++i) {
    const glm::vec4& c = dragged[i];
    Rgba8* px = writer.Row(hits[i].x, hits[i].y, 1);
    const int changed = writer.Blend<PaintBlend::Replace>(px, hits[i].x, hits[i].y,
                                                          Rgba8{Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)},
                                                          Weight256(hits[i].weight));
    writer.EndRun(hits[i].x, hits[i].y, 1, changed);
  }
  return writer.written();
}

}  // namespace eng
