#include "engine/paint/texel_map.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "engine/core/log.h"
#include "engine/core/run_ahead.h"

namespace eng {
namespace {

// To the nearest of -127..127, halves away from zero (as lround, without its library call: a map
// packs a normal for each of its hundreds of thousands of texels). The remainder v - trunc(v) is exact.
int8_t PackNormal(float v) {
  const float x = std::clamp(v, -1.0f, 1.0f) * 127.0f;
  int i = int(x);
  const float r = x - float(i);
  if (r >= 0.5f) ++i;
  if (r <= -0.5f) --i;
  return int8_t(i);
}

// Edge function: twice the signed area of (a, b, p).
float Edge(glm::vec2 a, glm::vec2 b, glm::vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// The index range of the triangles a map of `desc` covers.
void TriangleRange(const MeshData& mesh, const TexelMapDesc& desc, uint32_t& first, uint32_t& last) {
  first = 0;
  uint32_t count = uint32_t(mesh.indices.size());
  if (desc.subMesh >= 0) {
    ENG_ASSERT(mesh.subMeshes.empty() ? desc.subMesh == 0 : size_t(desc.subMesh) < mesh.subMeshes.size(),
               "TexelMap sub-mesh index out of range; pass -1 for the whole mesh");
    if (!mesh.subMeshes.empty()) {
      first = mesh.subMeshes[size_t(desc.subMesh)].firstIndex;
      count = mesh.subMeshes[size_t(desc.subMesh)].indexCount;
    }
  }
  last = std::min<uint32_t>(first + count, uint32_t(mesh.indices.size()));
}

// One triangle in texel units (texel (x, y) has its centre at ((x + 0.5) / w, (y + 0.5) / h) in UV
// space), ready to be rasterised. `inv` is 0 for a triangle that is degenerate in UV space.
struct UvTriangle {
  glm::vec2 a, b, c;
  float inv = 0.0f;
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

UvTriangle SetUpTriangle(glm::vec2 ua, glm::vec2 ub, glm::vec2 uc, int width, int height) {
  const glm::vec2 size{float(width), float(height)};
  UvTriangle t;
  t.a = ua * size - 0.5f;
  t.b = ub * size - 0.5f;
  t.c = uc * size - 0.5f;
  const float full = Edge(t.a, t.b, t.c);
  if (std::fabs(full) < 1e-12f) return t;  // degenerate in UV space: covers no texel centre
  t.x0 = std::max(0, int(std::ceil(std::min({t.a.x, t.b.x, t.c.x}))));
  t.y0 = std::max(0, int(std::ceil(std::min({t.a.y, t.b.y, t.c.y}))));
  t.x1 = std::min(width - 1, int(std::floor(std::max({t.a.x, t.b.x, t.c.x}))));
  t.y1 = std::min(height - 1, int(std::floor(std::max({t.a.y, t.b.y, t.c.y}))));
  t.inv = 1.0f / full;
  return t;
}

// The columns of row y (a texel centre line) the triangle can cover: where the row crosses its edges,
// widened by a texel each way so that no centre the edge tests accept is left out (their rounding is
// far below a texel). A long thin triangle then costs its length in each row, not its bounding box.
void RowRange(const UvTriangle& t, float y, int& x0, int& x1) {
  float lo = INFINITY, hi = -INFINITY;
  const glm::vec2* v[3] = {&t.a, &t.b, &t.c};
  for (int e = 0; e < 3; ++e) {
    const glm::vec2 p = *v[e], q = *v[(e + 1) % 3];
    if (y < std::min(p.y, q.y) || y > std::max(p.y, q.y)) continue;
    float x = p.x;
    if (q.y != p.y) x = p.x + (q.x - p.x) * std::clamp((y - p.y) / (q.y - p.y), 0.0f, 1.0f);
    lo = std::min({lo, x, p.y == q.y ? q.x : x});
    hi = std::max({hi, x, p.y == q.y ? q.x : x});
  }
  if (!(lo <= hi)) {  // the row misses the triangle by a rounding: test the whole box row
    x0 = t.x0;
    x1 = t.x1;
    return;
  }
  x0 = std::max(t.x0, int(std::floor(lo)) - 1);
  x1 = std::min(t.x1, int(std::ceil(hi)) + 1);
}

// Calls fn(x, y, w0, w1, w2) for each texel whose centre the triangle covers, edges included, with its
// barycentric weights. TexelMap and TexelMask both rasterise through here, so they agree texel for texel.
template <class Fn>
void ForEachCoveredTexel(const UvTriangle& t, Fn&& fn) {
  for (int y = t.y0; y <= t.y1; ++y) {
    int rx0 = 0, rx1 = -1;
    RowRange(t, float(y), rx0, rx1);
    for (int x = rx0; x <= rx1; ++x) {
      const glm::vec2 p{float(x), float(y)};
      const float w0 = Edge(t.b, t.c, p) * t.inv, w1 = Edge(t.c, t.a, p) * t.inv, w2 = Edge(t.a, t.b, p) * t.inv;
      if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
      fn(x, y, w0, w1, w2);
    }
  }
}

}  // namespace

std::shared_ptr<const TexelMap> TexelMap::Build(const MeshData& mesh, const TexelMapDesc& desc) {
  ENG_ASSERT(desc.width > 0 && desc.height > 0 && desc.width <= 65535 && desc.height <= 65535,
             "TexelMap needs a texture size in 1..65535");
  auto map = std::shared_ptr<TexelMap>(new TexelMap());
  map->width_ = desc.width;
  map->height_ = desc.height;
  const size_t texelCount = size_t(desc.width) * size_t(desc.height);
  map->pointOfTexel_.assign(texelCount, -1);

  const bool hasUv = mesh.uvs.size() == mesh.positions.size() && !mesh.uvs.empty();
  const bool hasNormals = mesh.normals.size() == mesh.positions.size();
  if (!hasUv) {
    LogWarn("paint", "mesh has no texture coordinates; nothing on it can be painted");
    map->BuildSpans({}, {});
    map->BuildGrid(0.0f, desc.texelsPerCell);
    return map;
  }

  uint32_t first = 0, last = 0;
  TriangleRange(mesh, desc, first, last);

  float area = 0.0f;
  std::vector<TexelPoint>& pts = map->points_;
  std::vector<int32_t> triangleOfPoint;   // -1 for padding texels
  std::vector<glm::vec3> stepOfTriangle;  // surface step per texel along +x, per rasterised triangle
  for (uint32_t t = first; t + 3 <= last; t += 3) {
    const uint32_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
    if (i0 >= mesh.positions.size() || i1 >= mesh.positions.size() || i2 >= mesh.positions.size()) {
      LogError("paint", "mesh index out of range in triangle " + std::to_string(t / 3) + "; triangle skipped");
      continue;
    }
    const glm::vec3 p0 = mesh.positions[i0], p1 = mesh.positions[i1], p2 = mesh.positions[i2];
    area += 0.5f * glm::length(glm::cross(p1 - p0, p2 - p0));
    const UvTriangle uv = SetUpTriangle(mesh.uvs[i0], mesh.uvs[i1], mesh.uvs[i2], desc.width, desc.height);
    if (uv.inv == 0.0f) continue;
    const glm::vec2 a = uv.a, b = uv.b, c = uv.c;
    const float inv = uv.inv;
    // d(weight)/dx of each barycentric weight, from the edge functions' x derivatives.
    const int32_t tri = int32_t(stepOfTriangle.size());
    stepOfTriangle.push_back(p0 * (-(c.y - b.y) * inv) + p1 * (-(a.y - c.y) * inv) + p2 * (-(b.y - a.y) * inv));
    glm::vec3 n0{0.0f}, n1{0.0f}, n2{0.0f};
    if (hasNormals) {
      n0 = mesh.normals[i0];
      n1 = mesh.normals[i1];
      n2 = mesh.normals[i2];
    } else {
      n0 = n1 = n2 = glm::normalize(glm::cross(p1 - p0, p2 - p0));
    }
    ForEachCoveredTexel(uv, [&](int x, int y, float w0, float w1, float w2) {
      int32_t& slot = map->pointOfTexel_[size_t(y) * size_t(desc.width) + size_t(x)];
      if (slot >= 0) return;  // shared edge or overlapping UVs: the first triangle keeps the texel
      TexelPoint tp;
      tp.position = p0 * w0 + p1 * w1 + p2 * w2;
      glm::vec3 n = n0 * w0 + n1 * w1 + n2 * w2;
      const float len = glm::length(n);
      if (len > 1e-12f) n /= len;
      tp.nx = PackNormal(n.x);
      tp.ny = PackNormal(n.y);
      tp.nz = PackNormal(n.z);
      tp.x = uint16_t(x);
      tp.y = uint16_t(y);
      slot = int32_t(pts.size());
      pts.push_back(tp);
      triangleOfPoint.push_back(tri);
    });
  }

  // Gutter: each ring copies the point of an already mapped 4-neighbour into the uncovered texel.
  for (int ring = 0; ring < desc.gutter; ++ring) {
    const size_t before = pts.size();
    std::vector<TexelPoint> added;
    for (size_t i = 0; i < before; ++i) {
      const TexelPoint src = pts[i];
      const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
      for (int k = 0; k < 4; ++k) {
        const int x = int(src.x) + dx[k], y = int(src.y) + dy[k];
        if (x < 0 || y < 0 || x >= desc.width || y >= desc.height) continue;
        int32_t& slot = map->pointOfTexel_[size_t(y) * size_t(desc.width) + size_t(x)];
        if (slot >= 0) continue;
        TexelPoint g = src;
        g.x = uint16_t(x);
        g.y = uint16_t(y);
        g.gutter = 1;
        slot = int32_t(pts.size() + added.size());
        added.push_back(g);
      }
    }
    if (added.empty()) break;
    pts.insert(pts.end(), added.begin(), added.end());
    triangleOfPoint.resize(pts.size(), -1);
  }

  map->BuildSpans(triangleOfPoint, stepOfTriangle);
  map->BuildGrid(area, desc.texelsPerCell);
  return map;
}

void TexelMap::BuildSpans(const std::vector<int32_t>& triangleOfPoint, const std::vector<glm::vec3>& stepOfTriangle) {
  spans_.clear();
  spanReach_ = 0.0f;
  for (int y = 0; y < height_; ++y) {
    const int32_t* row = pointOfTexel_.data() + size_t(y) * size_t(width_);
    for (int x = 0; x < width_;) {
      const int32_t first = row[x];
      if (first < 0) {
        ++x;
        continue;
      }
      const TexelPoint& p = points_[size_t(first)];
      const int32_t tri = triangleOfPoint[size_t(first)];
      int count = 1;
      if (tri >= 0) {
        const glm::vec3 step = stepOfTriangle[size_t(tri)];
        // A hundredth of a texel: far below anything a brush can tell apart, and well above the
        // rounding of the texels' own surface points.
        const float tolerance = 1e-2f * glm::length(step);
        while (count < kMaxSpan && x + count < width_) {
          const int32_t next = row[x + count];
          if (next < 0) break;
          const int32_t nextTri = triangleOfPoint[size_t(next)];
          if (nextTri != tri) {
            // The run goes on into a neighbouring triangle whose texels lie where its step puts them
            // and that faces the same way: the flat parts of a mesh built from many triangles then
            // give long runs rather than a few texels per triangle.
            const TexelPoint& q = points_[size_t(next)];
            if (nextTri < 0 || q.nx != p.nx || q.ny != p.ny || q.nz != p.nz ||
                !(glm::length(p.position + step * float(count) - q.position) <= tolerance)) {
              break;
            }
          }
          ++count;
        }
      }
      TexelSpan s;
      s.p0 = p.position;
      s.dp = tri >= 0 ? stepOfTriangle[size_t(tri)] : glm::vec3(0.0f);
      s.x = uint16_t(x);
      s.y = uint16_t(y);
      s.count = uint16_t(count);
      s.nx = p.nx;
      s.ny = p.ny;
      s.nz = p.nz;
      s.gutter = p.gutter;
      spanReach_ = std::max(spanReach_, 0.5f * float(count - 1) * glm::length(s.dp));
      spans_.push_back(s);
      x += count;
    }
  }
}

void TexelMap::BuildGrid(float surfaceArea, int texelsPerCell) {
  dims_[0] = dims_[1] = dims_[2] = 1;
  if (points_.empty()) {
    cellStart_.assign(2, 0);
    return;
  }
  boundsMin_ = boundsMax_ = points_[0].position;
  for (const TexelPoint& p : points_) {
    boundsMin_ = glm::min(boundsMin_, p.position);
    boundsMax_ = glm::max(boundsMax_, p.position);
  }
  const glm::vec3 extent = boundsMax_ - boundsMin_;
  // Texels per cell ~ cell area x texel density, for a surface passing through the cell.
  const float perCell = float(texelsPerCell > 0 ? texelsPerCell : 1024);
  float cell = surfaceArea > 0.0f ? std::sqrt(perCell * surfaceArea / float(points_.size())) : 0.0f;
  const float largest = std::max({extent.x, extent.y, extent.z});
  if (!(cell > 0.0f)) cell = largest > 0.0f ? largest / 16.0f : 1.0f;
  constexpr size_t kMaxCells = size_t(1) << 21;
  for (;;) {
    size_t total = 1;
    for (int a = 0; a < 3; ++a) {
      dims_[a] = std::clamp(int(extent[a] / cell) + 1, 1, 1024);
      total *= size_t(dims_[a]);
    }
    if (total <= kMaxCells) break;
    cell *= 1.25f;
  }
  cellSize_ = cell;

  const size_t cells = size_t(dims_[0]) * size_t(dims_[1]) * size_t(dims_[2]);
  auto cellOf = [&](const glm::vec3& p) {
    size_t idx = 0;
    size_t stride = 1;
    for (int a = 0; a < 3; ++a) {
      const int c = std::clamp(int((p[a] - boundsMin_[a]) / cellSize_), 0, dims_[a] - 1);
      idx += size_t(c) * stride;
      stride *= size_t(dims_[a]);
    }
    return idx;
  };
  // Counting sort of the runs by the cell of their midpoint.
  cellStart_.assign(cells + 1, 0);
  std::vector<uint32_t> cellIndex(spans_.size());
  for (size_t i = 0; i < spans_.size(); ++i) {
    const TexelSpan& s = spans_[i];
    cellIndex[i] = uint32_t(cellOf(s.p0 + s.dp * (0.5f * float(s.count - 1))));
    ++cellStart_[cellIndex[i] + 1];
  }
  for (size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
  std::vector<uint32_t> cursor(cellStart_.begin(), cellStart_.end() - 1);
  std::vector<TexelSpan> sorted(spans_.size());
  for (size_t i = 0; i < spans_.size(); ++i) sorted[cursor[cellIndex[i]]++] = spans_[i];
  spans_ = std::move(sorted);
  contentStart_.clear();
  content_.clear();
  for (size_t c = 0; c < cells; ++c) {
    if (cellStart_[c] == cellStart_[c + 1]) continue;
    glm::vec3 lo(INFINITY), hi(-INFINITY);
    for (uint32_t i = cellStart_[c]; i < cellStart_[c + 1]; ++i) {
      const TexelSpan& sp = spans_[i];
      const glm::vec3 last = sp.p0 + sp.dp * float(sp.count - 1);
      lo = glm::min(lo, glm::min(sp.p0, last));
      hi = glm::max(hi, glm::max(sp.p0, last));
    }
    contentStart_.push_back(cellStart_[c]);
    content_.push_back(CellContent{0.5f * (lo + hi), 0.5f * (hi - lo)});
  }
  columns_ = SpanColumns{};
  for (auto* v : {&columns_.p0x, &columns_.p0y, &columns_.p0z, &columns_.dpx, &columns_.dpy, &columns_.dpz,
                  &columns_.last, &columns_.nx, &columns_.ny, &columns_.nz}) {
    v->reserve(spans_.size());
  }
  for (const TexelSpan& sp : spans_) {
    columns_.p0x.push_back(sp.p0.x);
    columns_.p0y.push_back(sp.p0.y);
    columns_.p0z.push_back(sp.p0.z);
    columns_.dpx.push_back(sp.dp.x);
    columns_.dpy.push_back(sp.dp.y);
    columns_.dpz.push_back(sp.dp.z);
    columns_.last.push_back(float(sp.count - 1));
    columns_.nx.push_back(float(sp.nx));
    columns_.ny.push_back(float(sp.ny));
    columns_.nz.push_back(float(sp.nz));
  }
}

const TexelMap::CellContent& TexelMap::ContentOf(uint32_t begin) const {
  const auto it = std::lower_bound(contentStart_.begin(), contentStart_.end(), begin);
  ENG_ASSERT(it != contentStart_.end() && *it == begin, "TexelMap::ContentOf needs the first run of a non-empty cell");
  return content_[size_t(it - contentStart_.begin())];
}

bool TexelMap::CellRange(glm::vec3 lo, glm::vec3 hi, int c0[3], int c1[3]) const {
  if (spans_.empty()) return false;
  for (int a = 0; a < 3; ++a) {
    if (!(hi[a] >= boundsMin_[a] && lo[a] <= boundsMax_[a])) return false;  // also rejects NaN
    c0[a] = std::clamp(int((lo[a] - boundsMin_[a]) / cellSize_), 0, dims_[a] - 1);
    c1[a] = std::clamp(int((hi[a] - boundsMin_[a]) / cellSize_), 0, dims_[a] - 1);
  }
  return true;
}

std::shared_ptr<const TexelMask> TexelMask::Build(const MeshData& mesh, const TexelMapDesc& desc,
                                                  const std::function<bool(uint32_t, uint32_t, uint32_t)>& keep) {
  ENG_ASSERT(desc.width > 0 && desc.height > 0 && desc.width <= 65535 && desc.height <= 65535,
             "TexelMask needs a texture size in 1..65535");
  auto mask = std::shared_ptr<TexelMask>(new TexelMask());
  mask->width_ = desc.width;
  mask->height_ = desc.height;
  mask->covered_.assign(size_t(desc.width) * size_t(desc.height), 0);
  if (mesh.uvs.size() != mesh.positions.size() || mesh.uvs.empty()) return mask;
  uint32_t first = 0, last = 0;
  TriangleRange(mesh, desc, first, last);
  for (uint32_t t = first; t + 3 <= last; t += 3) {
    const uint32_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
    if (i0 >= mesh.uvs.size() || i1 >= mesh.uvs.size() || i2 >= mesh.uvs.size()) {
      LogError("paint", "mesh index out of range in triangle " + std::to_string(t / 3) + "; triangle skipped");
      continue;
    }
    if (keep && !keep(i0, i1, i2)) continue;
    const UvTriangle uv = SetUpTriangle(mesh.uvs[i0], mesh.uvs[i1], mesh.uvs[i2], desc.width, desc.height);
    if (uv.inv == 0.0f) continue;
    ForEachCoveredTexel(uv, [&](int x, int y, float, float, float) {
      uint8_t& bit = mask->covered_[size_t(y) * size_t(desc.width) + size_t(x)];
      mask->count_ += bit ? 0 : 1;
      bit = 1;
    });
  }
  return mask;
}

TexelMapCache& TexelMapCache::Shared() {
  static TexelMapCache cache;
  return cache;
}

namespace {
// Sub-mesh 0 of a mesh without sub-meshes is the whole mesh: one map for both ways of asking.
TexelMapDesc CacheKey(const MeshData& mesh, TexelMapDesc desc) {
  if (desc.subMesh == 0 && mesh.subMeshes.empty()) desc.subMesh = -1;
  return desc;
}
}  // namespace

TexelMapCache::Entry* TexelMapCache::Find(const std::shared_ptr<const MeshData>& mesh, const TexelMapDesc& desc) {
  entries_.erase(
      std::remove_if(entries_.begin(), entries_.end(),
                     [](const Entry& e) { return e.mesh.expired() || (e.map.expired() && !e.pending.valid()); }),
      entries_.end());
  for (Entry& e : entries_) {
    if (e.meshPtr == mesh.get() && e.width == desc.width && e.height == desc.height && e.subMesh == desc.subMesh &&
        e.gutter == desc.gutter) {
      return &e;
    }
  }
  return nullptr;
}

std::shared_ptr<const TexelMap> TexelMapCache::Get(const std::shared_ptr<const MeshData>& mesh,
                                                   const TexelMapDesc& desc) {
  ENG_ASSERT(mesh != nullptr, "TexelMapCache::Get needs a mesh");
  const TexelMapDesc key = CacheKey(*mesh, desc);
  if (Entry* e = Find(mesh, key)) {
    if (e->pending.valid()) {
      std::shared_ptr<const TexelMap> map = e->pending.get();
      e->pending = {};
      e->map = map;
      return map;
    }
    if (auto map = e->map.lock()) return map;
  }
  auto map = TexelMap::Build(*mesh, desc);
  entries_.push_back(Entry{mesh, mesh.get(), key.width, key.height, key.subMesh, key.gutter, map, {}});
  return map;
}

void TexelMapCache::Prefetch(const std::shared_ptr<const MeshData>& mesh, const TexelMapDesc& desc) {
  ENG_ASSERT(mesh != nullptr, "TexelMapCache::Prefetch needs a mesh");
  const TexelMapDesc key = CacheKey(*mesh, desc);
  if (Find(mesh, key)) return;
  auto pending = RunAhead([mesh, desc] { return TexelMap::Build(*mesh, desc); }).share();
  entries_.push_back(Entry{mesh, mesh.get(), key.width, key.height, key.subMesh, key.gutter, {}, std::move(pending)});
}

}  // namespace eng
