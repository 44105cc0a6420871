// Outlines in the X/Z plane and the slabs extruded from them (controller shells, d-pads, plates).
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "scene/models/primitives.h"

namespace scene::models {

namespace {

constexpr float kPi = 3.14159265358979f;

// Central difference over 2e-4 units. A gradient shorter than 1e-10 is replaced by (1, 0), because
// Project divides by its squared length and Tangent normalises it; a flat spot would otherwise
// produce NaN.
glm::vec2 Gradient(const Field2D& f, glm::vec2 p) {
  const float h = 1e-4f;
  glm::vec2 g((f(p + glm::vec2(h, 0)) - f(p - glm::vec2(h, 0))) / (2 * h),
              (f(p + glm::vec2(0, h)) - f(p - glm::vec2(0, h))) / (2 * h));
  return glm::dot(g, g) > 1e-20f ? g : glm::vec2(1, 0);
}

// Newton steps onto the zero contour.
glm::vec2 Project(const Field2D& f, glm::vec2 p) {
  for (int i = 0; i < 4; ++i) {
    const glm::vec2 g = Gradient(f, p);
    // Moves by f / |g| along the gradient. Where the field is a true distance |g| is 1, so the
    // first step nearly lands on the contour and the rest clean up fields that are only roughly
    // distances.
    p -= f(p) * g / glm::dot(g, g);
  }
  return p;
}

glm::vec2 Tangent(const Field2D& f, glm::vec2 p) {
  const glm::vec2 n = glm::normalize(Gradient(f, p));
  return {-n.y, n.x};  // counter-clockwise walk for an outward gradient
}

float Cross2(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// Shoelace sum, positive for counter-clockwise order. The unit square (0,0), (1,0), (1,1), (0,1)
// adds 0 + 1 + 1 + 0, and half of that is 1. No points give 0.
float SignedArea(const std::vector<glm::vec2>& p) {
  float a = 0.0f;
  for (size_t i = 0; i < p.size(); ++i) a += Cross2(p[i], p[(i + 1) % p.size()]);
  return 0.5f * a;
}

}  // namespace

// Without points this stays at 1e30 and Max at -1e30, so check for an empty outline before using
// the box.
glm::vec2 Outline::Min() const {
  glm::vec2 m(1e30f);
  for (auto p : points) m = glm::min(m, p);
  return m;
}

glm::vec2 Outline::Max() const {
  glm::vec2 m(-1e30f);
  for (auto p : points) m = glm::max(m, p);
  return m;
}

// The modulo adds the closing edge from the last point back to the first, which the wall's u
// mapping relies on.
float Outline::Perimeter() const {
  float l = 0.0f;
  for (size_t i = 0; i < points.size(); ++i) l += glm::distance(points[i], points[(i + 1) % points.size()]);
  return l;
}

// Walks the zero contour of a field that is negative inside, storing points about one step apart
// with unit normals that point out of the shape. Failure is logged and returns an empty outline,
// which ExtrudeOutline rejects in turn.
Outline TraceOutline(const Field2D& field, glm::vec2 inside, float step) {
  Outline o;
  // Written as a negated "less than" so that a NaN field value is refused too.
  if (!(field(inside) < 0.0f) || step <= 0.0f) {
    eng::LogError("models", "TraceOutline: the start point is not inside the shape");
    return o;
  }
  // March right to the boundary, then bisect.
  glm::vec2 a = inside, b = inside;
  // Leaves b outside (or on the edge) while a still sits at the inside point, which is the bracket
  // the bisection needs.
  for (int i = 0; i < 100000 && field(b) < 0.0f; ++i) b.x += step;
  if (field(b) < 0.0f) {
    eng::LogError("models", "TraceOutline: no boundary found");
    return o;
  }
  // Each round halves the bracket: a keeps the negative side, b the other. Forty halvings go down
  // to float precision.
  for (int i = 0; i < 40; ++i) {
    const glm::vec2 m = 0.5f * (a + b);
    (field(m) < 0.0f ? a : b) = m;
  }
  const glm::vec2 start = Project(field, 0.5f * (a + b));
  glm::vec2 p = start;
  const int maxSteps = 200000;
  for (int k = 0; k < maxSteps; ++k) {
    o.points.push_back(p);
    // Midpoint step along the contour, pulled back onto it.
    const glm::vec2 mid = Project(field, p + Tangent(field, p) * (0.5f * step));
    const glm::vec2 next = Project(field, p + Tangent(field, mid) * step);
    // The k > 3 condition stops the walk from ending on its first steps, which are still near the
    // start. The closing point is not stored, since users of the outline join the last point to
    // the first themselves.
    if (k > 3 && glm::distance(next, start) < step) {
      if (glm::distance(p, start) < 0.35f * step) o.points.pop_back();  // too close to the first point
      break;
    }
    p = next;
    if (k == maxSteps - 1) {
      eng::LogError("models", "TraceOutline: the contour does not close");
      return {};
    }
  }
  // Computed after the walk from the points that were kept, so both arrays have the same length.
  for (auto q : o.points) o.normals.push_back(glm::normalize(Gradient(field, q)));
  // Later code counts on counter-clockwise order. Both arrays are reversed together so each normal
  // stays with its point.
  if (SignedArea(o.points) < 0.0f) {
    std::reverse(o.points.begin(), o.points.end());
    std::reverse(o.normals.begin(), o.normals.end());
  }
  return o;
}

// Positive distances grow the shape, negative ones shrink it. The normals are kept, and the point
// count and order do not change. An inward distance must stay below the tightest curve's radius,
// or neighbouring points pass each other.
Outline OffsetOutline(const Outline& o, float distance) {
  Outline r = o;
  for (size_t i = 0; i < r.points.size(); ++i) r.points[i] += r.normals[i] * distance;
  return r;
}

// v is 1 on the curve and grows linearly along any ray from the centre; scaling by the smaller
// half axis turns it into something close to a distance. With a = 2, b = 1, n = 2 the point (0,
// 1.5) gives v = 1.5 and a field of 0.5, its true distance.
Outline SuperellipseOutline(float a, float b, float n, float step) {
  const float s = std::min(a, b);
  auto field = [a, b, n, s](glm::vec2 p) {
    const float v = std::pow(std::pow(std::fabs(p.x / a), n) + std::pow(std::fabs(p.y / b), n), 1.0f / n);
    return (v - 1.0f) * s;
  };
  // The centre has v = 0 and so is inside. The step is capped at a fifth of the smaller half axis
  // to keep small shapes round: with s = 0.05 a requested 0.02 becomes 0.01.
  return TraceOutline(field, {0.0f, 0.0f}, std::min(step, 0.2f * s));
}

// Uses one scale for both axes, so the artwork is not stretched, and centres the box in the rect.
// A 2 by 1 box in the unit rect without margin gets min(0.5, 1) = 0.5: it fills the width and half
// the height. Twice the margin must be less than either side of the rect.
PlanarMap FitPlanarMap(glm::vec2 min, glm::vec2 max, glm::vec4 rect, float margin) {
  const glm::vec2 avail = glm::vec2(rect.z - rect.x, rect.w - rect.y) - glm::vec2(2.0f * margin);
  // The floor avoids dividing by zero for a box with no width or height.
  const glm::vec2 size = glm::max(max - min, glm::vec2(1e-6f));
  const float s = std::min(avail.x / size.x, avail.y / size.y);
  PlanarMap m;
  m.origin = 0.5f * (min + max);
  m.scale = glm::vec2(s);
  m.offset = glm::vec2(0.5f * (rect.x + rect.z), 0.5f * (rect.y + rect.w));
  return m;
}

// Returns indices into poly, three per triangle; a simple polygon of n points yields n - 2
// triangles, less any collinear remainder. Fewer than three points yield nothing.
std::vector<uint32_t> EarClip(const std::vector<glm::vec2>& poly) {
  std::vector<uint32_t> out;
  const size_t n = poly.size();
  if (n < 3) return out;
  std::vector<uint32_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint32_t(i);
  // Puts the ring in counter-clockwise order whatever the input, so that a positive turn means a
  // convex corner below.
  if (SignedArea(poly) < 0.0f) std::reverse(v.begin(), v.end());
  auto turn = [&](size_t k, size_t m) {
    const glm::vec2 a = poly[v[(k + m - 1) % m]], b = poly[v[k]], c = poly[v[(k + 1) % m]];
    return Cross2(b - a, c - b);
  };
  bool forced = false;
  size_t i = 0, misses = 0;
  while (v.size() > 3) {
    const size_t m = v.size();
    i %= m;
    const uint32_t ia = v[(i + m - 1) % m], ib = v[i], ic = v[(i + 1) % m];
    const glm::vec2 a = poly[ia], b = poly[ib], c = poly[ic];
    // Only reflex (or straight) vertices can spoil an ear: one inside it or on its diagonal would make
    // the new triangle cover ground outside the polygon.
    bool ear = turn(i, m) > 0.0f;
    for (size_t k = 0; ear && k < m; ++k) {
      if (v[k] == ia || v[k] == ib || v[k] == ic || turn(k, m) > 0.0f) continue;
      const glm::vec2 q = poly[v[k]];
      // A different vertex at the same position as a corner would count as lying on the ear's
      // border and block it for good.
      if (q == a || q == b || q == c) continue;
      // The slightly negative limit treats points on the border as inside.
      const float e = -1e-9f;
      if (Cross2(b - a, q - a) >= e && Cross2(c - b, q - b) >= e && Cross2(a - c, q - c) >= e) ear = false;
    }
    // misses restarts at every clip, so exceeding m means a whole lap over the remaining ring
    // found no ear.
    if (!ear && misses > m) {
      std::vector<glm::vec2> rest;
      for (uint32_t k : v) rest.push_back(poly[k]);
      if (std::fabs(SignedArea(rest)) < 1e-9f) return out;  // only a collinear run is left: nothing to fill

      // No clean ear left (a not quite simple polygon): clip the most convex corner so no hole remains.
      size_t best = 0;
      for (size_t k = 1; k < m; ++k)
        if (turn(k, m) > turn(best, m)) best = k;
      i = best;
      forced = true;
      ear = true;
    }
    if (ear) {
      out.insert(out.end(), {v[(i + m - 1) % m], v[i], v[(i + 1) % m]});
      v.erase(v.begin() + long(i));
      misses = 0;
      continue;  // the next vertex slid into place i
    }
    ++i;
    ++misses;
  }
  out.insert(out.end(), {v[0], v[1], v[2]});  // the last triangle (FinishMesh drops it if degenerate)
  if (forced) eng::LogWarn("models", "EarClip: polygon of " + std::to_string(n) + " points is not simple");
  return out;
}

// Builds top, walls and bottom with separate vertices, so each can have its own normals and uvs.
// Winding is left to FinishMesh, which turns triangles towards their normals; the outline's
// normals must therefore point outwards and match its points one to one.
eng::MeshData ExtrudeOutline(const Outline& outline, const ExtrudeDesc& d) {
  eng::MeshData m;
  const size_t n = outline.points.size();
  if (n < 3) {
    eng::LogError("models", "ExtrudeOutline: outline has fewer than three points");
    return m;
  }
  const glm::vec3 up(0, 1, 0);
  // Rounding needs both a height and an inset; if either is zero the edge stays sharp and the wall
  // runs the full way.
  const bool roundTop = d.topRound > 0.0f && d.topInset > 0.0f;
  const bool roundBottom = d.bottomRound > 0.0f && d.bottomInset > 0.0f;
  const int steps = std::max(d.roundSteps, 1);
  const float wallTop = roundTop ? d.top - d.topRound : d.top;
  const float wallBottom = roundBottom ? d.bottom + d.bottomRound : d.bottom;
  auto at = [&](size_t i, float inset) { return outline.points[i] - outline.normals[i] * inset; };
  // Joins two rings with two triangles per span. Closed rings wrap from the last vertex to the
  // first; the wall's rows do not, because their last column already repeats the first.
  auto stitch = [&](uint32_t ringA, uint32_t ringB, uint32_t count, bool wrap) {
    const uint32_t spans = wrap ? count : count - 1;
    for (uint32_t i = 0; i < spans; ++i) {
      const uint32_t i2 = (i + 1) % count;
      AddTriangle(m, ringA + i, ringB + i, ringB + i2);
      AddTriangle(m, ringA + i, ringB + i2, ringA + i2);
    }
  };
  // Adds no vertices: EarClip's indices are offset onto an existing ring, so inset must be the one
  // that ring was built with.
  auto cap = [&](uint32_t ring, float inset) {
    std::vector<glm::vec2> poly(n);
    for (size_t i = 0; i < n; ++i) poly[i] = at(i, inset);
    const std::vector<uint32_t> t = EarClip(poly);
    for (size_t k = 0; k + 2 < t.size(); k += 3) AddTriangle(m, ring + t[k], ring + t[k + 1], ring + t[k + 2]);
  };
  const auto count = static_cast<uint32_t>(n);

  // Top: rings from the wall's upper end over the rounded edge to the flat cap, all projected from above.
  {
    const int rings = roundTop ? steps : 0;
    uint32_t prev = 0;
    for (int j = 0; j <= rings; ++j) {
      const float phi = rings ? 0.5f * kPi * float(j) / float(rings) : 0.5f * kPi;
      // A quarter ellipse: phi 0 is the wall's upper end, 90 degrees the edge of the flat cap. At
      // 45 degrees the inset is 0.29 of topInset and the height 0.71 of topRound.
      const float inset = roundTop ? d.topInset * (1.0f - std::cos(phi)) : 0.0f;
      const float y = roundTop ? wallTop + d.topRound * std::sin(phi) : d.top;
      const auto ring = static_cast<uint32_t>(m.positions.size());
      for (size_t i = 0; i < n; ++i) {
        const glm::vec2 p = at(i, inset);
        const glm::vec2 no = outline.normals[i];
        // The ellipse's normal, hence the swapped factors: topRound scales the horizontal part and
        // topInset the vertical. It starts level with the wall's normal and ends straight up;
        // FinishMesh gives it unit length.
        glm::vec3 nrm = roundTop ? glm::vec3(no.x * d.topRound * std::cos(phi), d.topInset * std::sin(phi),
                                             no.y * d.topRound * std::cos(phi))
                                 : up;
        AddVertex(m, {p.x, y, p.y}, nrm, d.topMap.Apply(p));
      }
      if (j > 0) stitch(prev, ring, count, true);
      prev = ring;
    }
    cap(prev, roundTop ? d.topInset : 0.0f);
  }
  // Walls: u by arc length (with a seam column), v by height.
  if (wallTop - wallBottom > 1e-5f) {
    const float perim = std::max(outline.Perimeter(), 1e-6f);
    const glm::vec4 r = d.wallRect;
    const auto lower = static_cast<uint32_t>(m.positions.size());
    for (int side = 0; side < 2; ++side) {
      const float y = side ? wallTop : wallBottom;
      float arc = 0.0f;
      // Runs to n inclusive: the extra column repeats point 0 with u at the rect's far end, so the
      // last span does not squeeze the whole texture backwards.
      for (size_t i = 0; i <= n; ++i) {
        const size_t k = i % n;
        if (i > 0) arc += glm::distance(outline.points[i - 1], outline.points[k]);
        const glm::vec2 p = outline.points[k], no = outline.normals[k];
        AddVertex(m, {p.x, y, p.y}, {no.x, 0.0f, no.y},
                  {r.x + (r.z - r.x) * arc / perim, side ? r.w : r.y});
      }
    }
    stitch(lower, lower + count + 1, count + 1, false);
  }
  // Bottom: the mirror of the top, projected from below.
  {
    const int rings = roundBottom ? steps : 0;
    uint32_t prev = 0;
    for (int j = 0; j <= rings; ++j) {
      const float phi = rings ? 0.5f * kPi * float(j) / float(rings) : 0.5f * kPi;
      const float inset = roundBottom ? d.bottomInset * (1.0f - std::cos(phi)) : 0.0f;
      const float y = roundBottom ? wallBottom - d.bottomRound * std::sin(phi) : d.bottom;
      const auto ring = static_cast<uint32_t>(m.positions.size());
      for (size_t i = 0; i < n; ++i) {
        const glm::vec2 p = at(i, inset);
        const glm::vec2 no = outline.normals[i];
        glm::vec3 nrm = roundBottom ? glm::vec3(no.x * d.bottomRound * std::cos(phi),
                                                -d.bottomInset * std::sin(phi), no.y * d.bottomRound * std::cos(phi))
                                    : -up;
        AddVertex(m, {p.x, y, p.y}, nrm, d.bottomMap.Apply(p));
      }
      if (j > 0) stitch(prev, ring, count, true);
      prev = ring;
    }
    // Without the cap the rounded rim is still built and only the flat middle stays open.
    if (d.bottomCap) cap(prev, roundBottom ? d.bottomInset : 0.0f);
  }
  return FinishMesh(m);
}

// The rounding cannot be taller than the slab, and its inset stops at 0.8 of the smaller half axis
// so a flat cap remains: a = b = 0.1 with round 0.1 is inset by 0.08.
eng::MeshData SuperellipseSlab(float a, float b, float n, float height, float round, int steps) {
  const Outline o = SuperellipseOutline(a, b, n, 0.02f);
  ExtrudeDesc d;
  d.top = height;
  d.topRound = std::min(round, height);
  d.topInset = std::min(round, 0.8f * std::min(a, b));
  d.roundSteps = steps;
  d.topMap = FitPlanarMap(o.Min(), o.Max(), {0, 0, 1, 1});
  d.bottomMap = d.topMap;
  return ExtrudeOutline(o, d);
}

}  // namespace scene::models
