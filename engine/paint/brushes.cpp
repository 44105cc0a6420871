#include "engine/paint/brushes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/core/log.h"

namespace eng {
namespace {

inline uint8_t Byte(float v) { return uint8_t(std::min(255.0f, std::max(0.0f, v)) + 0.5f); }

// Per-stamp writer: blends one texel, skips writes that change nothing, logs previews, marks tiles.
class TexelWriter {
 public:
  TexelWriter(PaintSurface& surface, const BlendSettings& blend, bool preview)
      : access_(surface.BeginStamp(preview)), mode_(blend.mode), weights_(blend.weights),
        unitWeights_(blend.weights == glm::vec4(1.0f)) {
    if (mode_ == BlendMode::Restore) {
      const Image* src = surface.source();
      if (src && src->width == surface.width() && src->height == surface.height()) sourcePixels_ = src->pixels.data();
      surface_ = &surface;
      restoreColor_ = surface.color();
    }
  }

  BlendMode mode() const { return mode_; }
  int written() const { return written_; }

  // src is the brush colour in 0..255 (ignored by restore); a is the strength in 0..1.
  inline void Blend(uint16_t x, uint16_t y, float sr, float sg, float sb, float sa, float a) {
    const uint32_t idx = uint32_t(y) * uint32_t(access_.width) + x;
    const Rgba8 dst = access_.pixels[idx];
    float r, g, b, al;
    if (mode_ == BlendMode::AlphaBlend) {
      const float inv = 1.0f - a;
      if (dst.a == 255) {
        r = dst.r + (sr - dst.r) * a;
        g = dst.g + (sg - dst.g) * a;
        b = dst.b + (sb - dst.b) * a;
        al = 255.0f;
      } else {
        // Non-premultiplied "over": the colour of a transparent texel does not tint the paint.
        const float da = float(dst.a) * inv;
        al = a * 255.0f + da;
        if (al <= 0.0f) return;
        const float k = 1.0f / al;
        r = (sr * a * 255.0f + dst.r * da) * k;
        g = (sg * a * 255.0f + dst.g * da) * k;
        b = (sb * a * 255.0f + dst.b * da) * k;
      }
    } else {
      if (mode_ == BlendMode::Restore) {
        const Rgba8 s = sourcePixels_ ? sourcePixels_[idx] : surface_->SourceAt(x, y);
        sr = s.r * restoreColor_.r;
        sg = s.g * restoreColor_.g;
        sb = s.b * restoreColor_.b;
        sa = s.a * restoreColor_.a;
      }
      r = dst.r + (sr - dst.r) * a;
      g = dst.g + (sg - dst.g) * a;
      b = dst.b + (sb - dst.b) * a;
      al = dst.a + (sa - dst.a) * a;
    }
    if (!unitWeights_) {
      r = dst.r + (r - dst.r) * weights_.r;
      g = dst.g + (g - dst.g) * weights_.g;
      b = dst.b + (b - dst.b) * weights_.b;
      al = dst.a + (al - dst.a) * weights_.a;
    }
    Write(idx, x, y, Rgba8{Byte(r), Byte(g), Byte(b), Byte(al)});
  }

  inline void Write(uint32_t idx, uint16_t x, uint16_t y, Rgba8 value) {
    Rgba8& px = access_.pixels[idx];
    if (px == value) return;
    if (access_.previewLog) access_.previewLog->emplace_back(idx, px);
    if (access_.touched) access_.touched->push_back(idx);
    px = value;
    access_.tileDirty[size_t(y / PaintSurface::kTileSize) * size_t(access_.tilesX) + x / PaintSurface::kTileSize] = 1;
    ++written_;
  }

  Rgba8 Read(uint32_t idx) const { return access_.pixels[idx]; }

 private:
  PaintSurface::WriteAccess access_;
  BlendMode mode_;
  glm::vec4 weights_;
  bool unitWeights_;
  const Rgba8* sourcePixels_ = nullptr;
  const PaintSurface* surface_ = nullptr;
  glm::vec4 restoreColor_{1.0f};
  int written_ = 0;
};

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

// Calls fn(point, d2) for every texel point within the world sphere.
template <class Fn>
void ForEachInSphere(const PaintTarget& target, const ObjectFrame& f, glm::vec3 c, float radius, Fn&& fn) {
  glm::vec3 lo, hi;
  SphereBox(f, c, radius, &lo, &hi);
  const float r2 = radius * radius;
  const glm::mat3 L = f.linear;
  const glm::vec3 off = f.translation - c;
  target.map->ForEachRunInBox(lo, hi, [&](const TexelPoint* begin, const TexelPoint* end) {
    for (const TexelPoint* p = begin; p != end; ++p) {
      const glm::vec3 d = L * p->position + off;
      const float d2 = glm::dot(d, d);
      if (d2 <= r2) fn(*p, d2);
    }
  });
}

}  // namespace

int PaintSphere(const PaintTarget& target, const SphereBrush& brush, glm::vec3 c, float pressure) {
  if (!(brush.radius > 0.0f) || !(pressure > 0.0f) || !ValidTarget(target)) return 0;
  ObjectFrame f;
  if (!MakeFrame(target.localToWorld, &f)) return 0;
  TexelWriter writer(*target.surface, brush.blend, false);
  const float radius = brush.radius, r2 = radius * radius;
  const float hardness = std::clamp(brush.hardness, 0.0f, 1.0f);
  const float sr = brush.color.r * 255.0f, sg = brush.color.g * 255.0f, sb = brush.color.b * 255.0f;
  const float sa = brush.color.a * 255.0f;
  // Alpha-blend paints by the brush alpha; restore and replace by the brush shape alone.
  const float base = std::min(1.0f, pressure) * (brush.blend.mode == BlendMode::AlphaBlend ? std::clamp(brush.color.a, 0.0f, 1.0f) : 1.0f);
  if (base <= 0.0f) return 0;
  ForEachInSphere(target, f, c, radius, [&](const TexelPoint& p, float d2) {
    writer.Blend(p.x, p.y, sr, sg, sb, sa, base * Falloff(d2, r2, radius, hardness));
  });
  return writer.written();
}

int PaintDecal(const PaintTarget& target, const DecalBrush& brush, glm::vec3 point, glm::vec3 normal,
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
  const float invW = 1.0f / brush.scale.x, invH = 1.0f / brush.scale.y;
  const glm::vec4 tint = brush.color * 255.0f;
  const float strength = std::min(1.0f, pressure);
  const BlendMode blendMode = brush.blend.mode;
  TexelWriter writer(*target.surface, brush.blend, mode == StampMode::Preview);

  target.map->ForEachRunInBox(lo, hi, [&](const TexelPoint* begin, const TexelPoint* end) {
    for (const TexelPoint* p = begin; p != end; ++p) {
      const glm::vec3 l = M * p->position + m0;
      if (std::fabs(l.x) > half.x || std::fabs(l.y) > half.y || std::fabs(l.z) > half.z) continue;
      if (float(p->nx) * facing.x + float(p->ny) * facing.y + float(p->nz) * facing.z <= 0.0f) continue;
      float r = tint.r, g = tint.g, b = tint.b, a = tint.a;
      float shape = 1.0f;  // the texture's own alpha: where a restore or replace lands
      if (tex) {
        const int tx = std::min(tex->width - 1, std::max(0, int((l.x * invW + 0.5f) * tw)));
        const int ty = std::min(tex->height - 1, std::max(0, int((l.y * invH + 0.5f) * th)));
        const Rgba8 s = tex->pixels[size_t(ty) * size_t(tex->width) + size_t(tx)];
        r *= s.r * (1.0f / 255.0f);
        g *= s.g * (1.0f / 255.0f);
        b *= s.b * (1.0f / 255.0f);
        shape = s.a * (1.0f / 255.0f);
        a *= shape;
      }
      // Alpha-blend paints by the decal's alpha; restore by the texture's shape (the brush colour plays
      // no part); replace writes the whole box.
      float k = strength;
      if (blendMode == BlendMode::AlphaBlend) k *= a * (1.0f / 255.0f);
      else if (blendMode == BlendMode::Restore) k *= shape;
      if (k <= 0.0f) continue;
      writer.Blend(p->x, p->y, r, g, b, a, std::min(1.0f, k));
    }
  });
  return writer.written();
}

int PaintSmear(const PaintTarget& target, const SmearBrush& brush, glm::vec3 from, glm::vec3 to) {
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
  ForEachInSphere(target, f, to, radius, [&](const TexelPoint& p, float d2) {
    hits.push_back(Hit{p.x, p.y, strength * Falloff(d2, r2, radius, hardness)});
    if (d2 < nearestD2 && !p.gutter) {
      nearestD2 = d2;
      nearest = &p;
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
  glm::vec3 here, a, b;
  worldAt(x, y, &here);
  glm::vec3 pu, pv;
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

  BlendSettings replace{BlendMode::Replace, glm::vec4(1.0f)};
  TexelWriter writer(*target.surface, replace, false);
  for (size_t i = 0; i < hits.size(); ++i) {
    const glm::vec4& s = dragged[i];
    writer.Blend(hits[i].x, hits[i].y, s.r, s.g, s.b, s.a, hits[i].weight);
  }
  return writer.written();
}

}  // namespace eng
