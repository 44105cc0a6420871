/*
 * Builds basic solids, joins meshes together and supplies the 2D distance fields that outlines can
 * be traced from. Solids push vertices and triangles in any winding and then pass through
 * FinishMesh, which turns each triangle towards its vertex normals, so a builder must get its
 * normals right rather than its index order. Cylinder, Sphere and Capsule just describe a profile
 * and leave the surface to Lathe. Sub-meshes are ranges of the shared index list, and pushed
 * indices extend the last range, so a range has to be opened before its triangles are added. The
 * distance functions are separate from all this: negative inside, zero on the edge, positive
 * outside.
 */
#include "scene/models/primitives.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/core/log.h"
#include "engine/core/math.h"

namespace scene::models {

namespace {

constexpr float kPi = 3.14159265358979f;

// Crosses n with an axis that is not nearly parallel to it, as the result would otherwise be too
// short to normalise. For n = (1, 0, 0) the Y axis is taken, giving (0, 0, -1).
glm::vec3 AnyPerpendicular(const glm::vec3& n) {
  const glm::vec3 axis = std::fabs(n.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  return glm::normalize(glm::cross(axis, n));
}

// Per-triangle tangent accumulation, then Gram-Schmidt against the normal.
void ComputeTangents(eng::MeshData& m) {
  const size_t n = m.positions.size();
  std::vector<glm::vec3> tan(n, glm::vec3(0.0f));
  std::vector<glm::vec3> bit(n, glm::vec3(0.0f));
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const uint32_t i0 = m.indices[t], i1 = m.indices[t + 1], i2 = m.indices[t + 2];
    const glm::vec3 e1 = m.positions[i1] - m.positions[i0];
    const glm::vec3 e2 = m.positions[i2] - m.positions[i0];
    const glm::vec2 d1 = m.uvs[i1] - m.uvs[i0];
    const glm::vec2 d2 = m.uvs[i2] - m.uvs[i0];
    // Twice the triangle's signed area in uv space; mirrored uvs make it negative.
    const float det = d1.x * d2.y - d2.x * d1.y;
    if (std::fabs(det) < 1e-12f) continue;  // no uv area (e.g. faces mapped to one blank texel)
    const float r = 1.0f / det;
    // Solves the two edges for the directions in which u and v grow. They are summed over the
    // triangles sharing a vertex, so tangents blend smoothly across them.
    const glm::vec3 sdir = (e1 * d2.y - e2 * d1.y) * r;
    const glm::vec3 tdir = (e2 * d1.x - e1 * d2.x) * r;
    for (uint32_t i : {i0, i1, i2}) {
      tan[i] += sdir;
      bit[i] += tdir;
    }
  }
  m.tangents.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const glm::vec3& nn = m.normals[i];
    glm::vec3 t = tan[i] - nn * glm::dot(nn, tan[i]);
    // Vertices without a usable u direction, because no triangle gave one or the sum cancelled
    // out, still need a unit tangent.
    if (glm::dot(t, t) < 1e-16f) t = AnyPerpendicular(nn);
    t = glm::normalize(t);
    // w holds the handedness: -1 where the v direction runs against cross(normal, tangent), as
    // with mirrored uvs. A vertex with no v direction gets +1.
    const float w = glm::dot(glm::cross(nn, t), bit[i]) < 0.0f ? -1.0f : 1.0f;
    m.tangents[i] = glm::vec4(t, w);
  }
}

}  // namespace

// Opens a range that the following triangles go into. Triangles pushed before the first call are
// gathered into a range of their own, so none are left outside.
void BeginSubMesh(eng::MeshData& m) {
  const auto first = static_cast<uint32_t>(m.indices.size());
  if (m.subMeshes.empty() && first > 0) m.subMeshes.push_back({0, first});  // what came before is one
  // An open range that is still empty is reused, so calling this twice in a row leaves no empty
  // sub-mesh behind.
  if (!m.subMeshes.empty() && m.subMeshes.back().indexCount == 0) {
    m.subMeshes.back().firstIndex = first;
    return;
  }
  m.subMeshes.push_back({first, 0});
}

// Extends the three arrays together so that they stay the same length, and returns the index to
// use in triangles.
uint32_t AddVertex(eng::MeshData& m, const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv) {
  m.positions.push_back(p);
  m.normals.push_back(n);
  m.uvs.push_back(uv);
  return static_cast<uint32_t>(m.positions.size() - 1);
}

// With no sub-meshes the whole index list counts as one mesh; otherwise the last range must grow
// with it, so adding to m.indices directly would put the ranges out of step.
static void PushIndex(eng::MeshData& m, uint32_t i) {
  m.indices.push_back(i);
  if (!m.subMeshes.empty()) m.subMeshes.back().indexCount++;
}

void AddTriangle(eng::MeshData& m, uint32_t a, uint32_t b, uint32_t c) {
  PushIndex(m, a);
  PushIndex(m, b);
  PushIndex(m, c);
}

static void Tri(eng::MeshData& m, uint32_t a, uint32_t b, uint32_t c) { AddTriangle(m, a, b, c); }

// Tangents depend on the uvs and are rebuilt if present. With a single uv everywhere no triangle
// has uv area, so they all come from AnyPerpendicular.
void SetAllUvs(eng::MeshData& m, glm::vec2 uv) {
  m.uvs.assign(m.positions.size(), uv);
  if (!m.tangents.empty()) ComputeTangents(m);
}

// Adds src's triangles to dst's last range and ignores src's own ranges. Tangents are not carried
// over; FinishMesh makes them. src must not be dst, since dst grows while src is read.
void Append(eng::MeshData& dst, const eng::MeshData& src, const glm::mat4& xf) {
  const auto base = static_cast<uint32_t>(dst.positions.size());
  // The inverse transpose keeps normals perpendicular under uneven scale. It needs an invertible
  // matrix, so no scale factor may be zero.
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(xf)));
  for (size_t i = 0; i < src.positions.size(); ++i) {
    const glm::vec3 p = glm::vec3(xf * glm::vec4(src.positions[i], 1.0f));
    const glm::vec3 n = i < src.normals.size() ? glm::normalize(nm * src.normals[i]) : glm::vec3(0, 1, 0);
    const glm::vec2 uv = i < src.uvs.size() ? src.uvs[i] : glm::vec2(0.0f);
    AddVertex(dst, p, n, uv);
  }
  for (uint32_t idx : src.indices) PushIndex(dst, base + idx);
}

void AppendSubMesh(eng::MeshData& dst, const eng::MeshData& src, const glm::mat4& xf) {
  BeginSubMesh(dst);
  Append(dst, src, xf);
}

// Keeps src's ranges apart as new ranges of dst. If dst holds 30 loose indices and src has ranges
// of 12 and 6, dst ends up with {0, 30}, {30, 12} and {42, 6}.
void AppendSubMeshes(eng::MeshData& dst, const eng::MeshData& src, const glm::mat4& xf) {
  if (src.subMeshes.empty()) {
    AppendSubMesh(dst, src, xf);
    return;
  }
  // A copy without indices lets Append transform the vertices once; the ranges are then pushed one
  // by one against them.
  eng::MeshData verts = src;
  verts.indices.clear();
  verts.subMeshes.clear();
  // Has to be read before Append adds the vertices, as src's indices count from here.
  const auto base = static_cast<uint32_t>(dst.positions.size());
  if (dst.subMeshes.empty() && !dst.indices.empty())
    dst.subMeshes.push_back({0, static_cast<uint32_t>(dst.indices.size())});
  Append(dst, verts, xf);
  for (const auto& r : src.subMeshes) {
    dst.subMeshes.push_back({static_cast<uint32_t>(dst.indices.size()), 0});
    for (uint32_t k = 0; k < r.indexCount; ++k) PushIndex(dst, base + src.indices[r.firstIndex + k]);
  }
}

// The last step of every builder here: it fills in missing attributes, cleans the index list and
// computes tangents. Call it again after changing the positions or triangles of a finished mesh.
eng::MeshData& FinishMesh(eng::MeshData& m) {
  m.normals.resize(m.positions.size(), glm::vec3(0, 1, 0));
  m.uvs.resize(m.positions.size(), glm::vec2(0.0f));
  for (auto& n : m.normals) n = glm::dot(n, n) > 1e-20f ? glm::normalize(n) : glm::vec3(0, 1, 0);
  for (auto& uv : m.uvs) uv = glm::clamp(uv, glm::vec2(0.0f), glm::vec2(1.0f));

  // Rebuild the index list sub-mesh by sub-mesh, dropping degenerate triangles and turning each one to
  // face along its vertices' normals, which is what fixes the winding for every builder.
  std::vector<eng::SubMesh> ranges = m.subMeshes;
  // Without ranges the whole list is handled as one.
  if (ranges.empty()) ranges.push_back({0, static_cast<uint32_t>(m.indices.size())});
  std::vector<uint32_t> out;
  out.reserve(m.indices.size());
  std::vector<eng::SubMesh> subs;
  for (const auto& r : ranges) {
    eng::SubMesh s{static_cast<uint32_t>(out.size()), 0};
    // Limits a range to the indices that exist; the loop then skips a leftover of one or two at
    // its end.
    const size_t end = std::min<size_t>(size_t(r.firstIndex) + r.indexCount, m.indices.size());
    for (size_t t = r.firstIndex; t + 3 <= end; t += 3) {
      uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
      const glm::vec3 cr = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
      if (glm::dot(cr, cr) < 1e-18f) continue;
      // Swapping two corners flips the face. Summing the three normals lets the majority direction
      // decide on curved surfaces.
      if (glm::dot(cr, m.normals[a] + m.normals[b] + m.normals[c]) < 0.0f) std::swap(b, c);
      out.insert(out.end(), {a, b, c});
      s.indexCount += 3;
    }
    // Added even if all its triangles were dropped, so sub-mesh numbers still match the colours or
    // materials assigned by position.
    subs.push_back(s);
  }
  m.indices = std::move(out);
  // A single range is stored as an empty list, the form that means "one mesh".
  m.subMeshes = subs.size() > 1 ? subs : std::vector<eng::SubMesh>{};
  // Comes after the new index list is in place, so dropped triangles have no say in the tangents.
  ComputeTangents(m);
  return m;
}

glm::mat4 Place(const glm::vec3& t, const glm::vec3& eulerDeg, const glm::vec3& s) {
  return eng::ComposeTRS(t, eng::EulerToQuat(eulerDeg), s);
}

// ---------------------------------------------------------------------------------------------------

static std::vector<float> RoundedAxis(float h, float r, int seg) {
  // A sharp box needs just the two ends.
  if (r <= 0.0f) return {-h, h};
  std::vector<float> c;
  // Cosine spacing puts the cuts inside the rounded zones and leaves one long span between them.
  // For h = 1, r = 0.25 and seg = 2 the values are -1, -0.93, -0.75, 0.75, 0.93 and 1.
  for (int k = 0; k <= seg; ++k) c.push_back(-(h - r) - r * std::cos(0.5f * kPi * float(k) / float(seg)));
  for (int k = seg; k >= 0; --k) c.push_back((h - r) + r * std::cos(0.5f * kPi * float(k) / float(seg)));
  return c;
}

// Lays a grid on each of the six faces and pulls its points onto the rounded surface. Faces keep
// their own vertices, so each has a full 0..1 uv square. All three sizes must be above zero, as
// the uvs divide by them.
eng::MeshData RoundedBox(const glm::vec3& size, float radius, int segments) {
  const glm::vec3 h = size * 0.5f;
  // At the limit, half the shortest side, the inner box becomes flat in that direction.
  const float r = std::clamp(radius, 0.0f, std::min({h.x, h.y, h.z}));
  const glm::vec3 inner = h - glm::vec3(r);
  eng::MeshData m;
  for (int axis = 0; axis < 3; ++axis) {
    const int b = (axis + 1) % 3, c = (axis + 2) % 3;
    const std::vector<float> cb = RoundedAxis(h[b], r, segments);
    const std::vector<float> cc = RoundedAxis(h[c], r, segments);
    for (float sign : {-1.0f, 1.0f}) {
      glm::vec3 faceN(0.0f);
      faceN[axis] = sign;
      const auto first = static_cast<uint32_t>(m.positions.size());
      for (size_t i = 0; i < cb.size(); ++i) {
        for (size_t j = 0; j < cc.size(); ++j) {
          glm::vec3 g;
          g[axis] = sign * h[axis];
          g[b] = cb[i];
          g[c] = cc[j];
          // q is the nearest point of the inner box, and the surface lies r away from it. For a
          // cube of size 2 with r = 0.25 the grid corner (1, 1, 1) has q = 0.75 on each axis and
          // ends up at about 0.894.
          const glm::vec3 q = glm::clamp(g, -inner, inner);
          const glm::vec3 d = g - q;
          const glm::vec3 n = glm::dot(d, d) > 1e-14f ? glm::normalize(d) : faceN;
          const glm::vec3 p = r > 0.0f ? q + n * r : g;
          const glm::vec2 uv((cb[i] + h[b]) / (2.0f * h[b]), (cc[j] + h[c]) / (2.0f * h[c]));
          AddVertex(m, p, r > 0.0f ? n : faceN, uv);
        }
      }
      const auto nc = static_cast<uint32_t>(cc.size());
      for (uint32_t i = 0; i + 1 < cb.size(); ++i) {
        for (uint32_t j = 0; j + 1 < nc; ++j) {
          const uint32_t v00 = first + i * nc + j, v01 = v00 + 1, v10 = v00 + nc, v11 = v10 + 1;
          Tri(m, v00, v10, v11);
          Tri(m, v00, v11, v01);
        }
      }
    }
  }
  return FinishMesh(m);
}

// Turns a profile of (radius, height) points about the Y axis. The profile must run from bottom to
// top along the outside: an upward step (0, 1) then gets the normal (1, 0), pointing away from the
// axis.
eng::MeshData Lathe(const std::vector<glm::vec2>& profile, int segments) {
  eng::MeshData m;
  const size_t count = profile.size();
  if (count < 2 || segments < 3) {
    eng::LogError("models", "Lathe needs at least two profile points and three segments");
    return m;
  }
  // Profile normals: the walk turned right by 90 degrees; a repeated point is a crease, so each copy
  // takes only the side it belongs to.
  std::vector<glm::vec2> normals(count);
  std::vector<float> arc(count, 0.0f);
  for (size_t i = 0; i < count; ++i) {
    glm::vec2 t(0.0f);
    // Cylinder's sharp rim shows the effect: of the two copies of (radius, 0) the first sees only
    // the bottom and gets (0, -1), the second only the wall and gets (1, 0).
    const bool dupPrev = i > 0 && glm::distance(profile[i], profile[i - 1]) < 1e-7f;
    const bool dupNext = i + 1 < count && glm::distance(profile[i], profile[i + 1]) < 1e-7f;
    if (i > 0 && !dupPrev) t += glm::normalize(profile[i] - profile[i - 1]);
    if (i + 1 < count && !dupNext) t += glm::normalize(profile[i + 1] - profile[i]);
    // Opposite directions, or copies on both sides, cancel out and would leave nothing to
    // normalise.
    if (glm::dot(t, t) < 1e-12f) t = glm::vec2(0, 1);
    normals[i] = glm::normalize(glm::vec2(t.y, -t.x));
    if (i > 0) arc[i] = arc[i - 1] + glm::distance(profile[i], profile[i - 1]);
  }
  const float total = std::max(arc.back(), 1e-6f);
  // One column more than segments: the last repeats the first with u = 1, so the texture does not
  // run backwards over the closing strip.
  const auto cols = static_cast<uint32_t>(segments + 1);
  for (size_t i = 0; i < count; ++i) {
    for (uint32_t s = 0; s < cols; ++s) {
      const float a = 2.0f * kPi * float(s) / float(segments);
      const float ca = std::cos(a), sa = std::sin(a);
      const glm::vec2 pr = profile[i], nr = normals[i];
      AddVertex(m, {pr.x * ca, pr.y, pr.x * sa}, {nr.x * ca, nr.y, nr.x * sa},
                {float(s) / float(segments), arc[i] / total});
    }
  }
  // Where the profile touches the axis one triangle of each quad has no area; FinishMesh drops it.
  for (uint32_t i = 0; i + 1 < count; ++i) {
    for (uint32_t s = 0; s < uint32_t(segments); ++s) {
      const uint32_t a = i * cols + s, b = a + 1, c = a + cols, d = c + 1;
      Tri(m, a, c, d);
      Tri(m, a, d, b);
    }
  }
  return FinishMesh(m);
}

static void ArcInto(std::vector<glm::vec2>& p, glm::vec2 centre, float r, float from, float to, int steps) {
  for (int k = 0; k <= steps; ++k) {
    const float a = from + (to - from) * float(k) / float(steps);
    p.push_back(centre + r * glm::vec2(std::cos(a), std::sin(a)));
  }
}

// Stands on y = 0. The bevel is limited by the radius and half the height, so the two rounded rims
// cannot overlap.
eng::MeshData Cylinder(float radius, float height, int segments, float bevel) {
  std::vector<glm::vec2> p;
  const float b = std::clamp(bevel, 0.0f, std::min(radius, height * 0.5f));
  p.push_back({0.0f, 0.0f});
  if (b > 0.0f) {
    ArcInto(p, {radius - b, b}, b, -0.5f * kPi, 0.0f, 3);
    ArcInto(p, {radius - b, height - b}, b, 0.0f, 0.5f * kPi, 3);
  } else {
    p.insert(p.end(), {{radius, 0.0f}, {radius, 0.0f}, {radius, height}, {radius, height}});
  }
  p.push_back({0.0f, height});
  return Lathe(p, segments);
}

eng::MeshData Sphere(float radius, int segments, int rings) {
  std::vector<glm::vec2> p;
  ArcInto(p, {0.0f, 0.0f}, radius, -0.5f * kPi, 0.5f * kPi, std::max(rings, 2));
  // The cosine of a quarter turn is not exactly zero in float, which would leave a tiny hole at
  // each pole.
  p.front().x = 0.0f;
  p.back().x = 0.0f;
  return Lathe(p, segments);
}

// length is the total including both round ends, and is raised to a full sphere if shorter. Radius
// 0.1 and length 0.5 centre the arcs at heights 0.1 and 0.4, and the step between them forms the
// straight wall.
eng::MeshData Capsule(float radius, float length, int segments, int rings) {
  const float len = std::max(length, 2.0f * radius);
  std::vector<glm::vec2> p;
  ArcInto(p, {0.0f, radius}, radius, -0.5f * kPi, 0.0f, std::max(rings, 2));
  ArcInto(p, {0.0f, len - radius}, radius, 0.0f, 0.5f * kPi, std::max(rings, 2));
  p.front().x = 0.0f;
  p.back().x = 0.0f;
  return Lathe(p, segments);
}

// A flat disc facing up. The uvs are a plain projection, so the rings close on themselves without
// a seam column. rings must be at least 1, because the centre fan refers to the first ring.
eng::MeshData Disc(float radius, int segments, int rings) {
  eng::MeshData m;
  const glm::vec3 up(0, 1, 0);
  AddVertex(m, {0, 0, 0}, up, {0.5f, 0.5f});
  for (int k = 1; k <= rings; ++k) {
    const float r = radius * float(k) / float(rings);
    for (int s = 0; s < segments; ++s) {
      const float a = 2.0f * kPi * float(s) / float(segments);
      const glm::vec2 xz(r * std::cos(a), r * std::sin(a));
      AddVertex(m, {xz.x, 0.0f, xz.y}, up, glm::vec2(0.5f) + xz / (2.0f * radius));
    }
  }
  const auto seg = static_cast<uint32_t>(segments);
  for (uint32_t s = 0; s < seg; ++s) Tri(m, 0, 1 + s, 1 + (s + 1) % seg);
  for (uint32_t k = 1; k < uint32_t(rings); ++k) {
    // Vertex 0 is the centre, so with 8 segments ring 1 starts at index 1 and ring 2 at 9.
    const uint32_t in = 1 + (k - 1) * seg, out = 1 + k * seg;
    for (uint32_t s = 0; s < seg; ++s) {
      const uint32_t s2 = (s + 1) % seg;
      Tri(m, in + s, out + s, out + s2);
      Tri(m, in + s, out + s2, in + s2);
    }
  }
  return FinishMesh(m);
}

// ---------------------------------------------------------------------------------------------------

float SdCircle(glm::vec2 p, glm::vec2 c, float r) { return glm::length(p - c) - r; }

float SdCapsule(glm::vec2 p, glm::vec2 a, glm::vec2 b, float r) {
  const glm::vec2 pa = p - a, ba = b - a;
  // The clamp picks the nearest point on the segment, ends included. If a and b coincide the floor
  // gives h = 0, which leaves a circle.
  const float h = std::clamp(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-12f), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - r;
}

// half includes the rounding, so r must not exceed its smaller side. For half (2, 1), r = 0.5 and
// a point 3 to the right, q = (1.5, -0.5) and the result is 1.5 - 0.5 = 1.
float SdRoundRect(glm::vec2 p, glm::vec2 c, glm::vec2 half, float r) {
  const glm::vec2 q = glm::abs(p - c) - half + glm::vec2(r);
  return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// An approximation that is zero exactly on the ellipse but only near the true distance elsewhere.
// At the centre k1 is 0, so the smaller radius is returned, negated, instead of dividing.
float SdEllipse(glm::vec2 p, glm::vec2 c, glm::vec2 radii) {
  const glm::vec2 d = p - c;
  const float k0 = glm::length(d / radii);
  const float k1 = glm::length(d / (radii * radii));
  if (k1 < 1e-9f) return -std::min(radii.x, radii.y);
  return k0 * (k0 - 1.0f) / k1;
}

// Equals the smaller value once a and b differ by k or more; in between it dips lower and fills
// the joint. With a = b = 0.1 and k = 0.2 it gives 0.1 - 0.05 = 0.05. k must be above zero.
float SmoothUnion(float a, float b, float k) {
  const float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
  return b + (a - b) * h - k * h * (1.0f - h);
}

}  // namespace scene::models
