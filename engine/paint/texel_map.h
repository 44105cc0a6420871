#pragma once
// Map from the texels of a texture to the surface points of a mesh, in the object's own space. Painting
// happens in texture space: a brush asks which texels lie near it in 3D. Texels are kept as short runs
// along a texture row on one triangle, where the surface point is affine in the run index, so a brush
// works out the covered part of a run in closed form and steps through it without per-texel matrix
// work. Runs are bucketed in a uniform grid and a brush visits only the cells its volume overlaps.
// Built once per (mesh, sub-mesh, texture size) and shared through TexelMapCache.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/mesh_data.h"

namespace eng {

// One covered texel: its centre's position on the surface (object space), its coordinates in the
// texture and the surface normal there, packed to 8 bits per axis.
struct TexelPoint {
  glm::vec3 position{0.0f};
  uint16_t x = 0, y = 0;
  int8_t nx = 0, ny = 0, nz = 0;
  uint8_t gutter = 0;  // 1 for padding texels outside the UV islands (copies of an island neighbour)
};

// A run of texels (x .. x + count - 1, y) on one triangle, or on neighbouring triangles of one plane
// and texture mapping: texel k's surface point is p0 + k * dp. Padding texels are runs of one.
struct TexelSpan {
  glm::vec3 p0{0.0f};
  glm::vec3 dp{0.0f};
  uint16_t x = 0, y = 0;
  uint16_t count = 0;
  int8_t nx = 0, ny = 0, nz = 0;  // surface normal at the first texel, packed like TexelPoint's
  uint8_t gutter = 0;
};

struct TexelMapDesc {
  int width = 0;  // texture size in texels; both must be in 1..65535
  int height = 0;
  int subMesh = -1;       // which sub-mesh (material slot) to map; -1 = every triangle
  int gutter = 1;         // rings of padding texels around UV islands, so filtering at seams sees paint
  int texelsPerCell = 0;  // grid density; 0 = 1024 texels per cell on average
};

class TexelMap {
 public:
  // Rasterises every triangle of the chosen sub-mesh in UV space. Texels covered by two triangles
  // (overlapping UVs) belong to the first one. A mesh without UVs maps no texels.
  static std::shared_ptr<const TexelMap> Build(const MeshData& mesh, const TexelMapDesc& desc);

  int width() const { return width_; }
  int height() const { return height_; }
  // Mapped texels, one per covered texel, in no particular order. Valid for the map's lifetime.
  const std::vector<TexelPoint>& points() const { return points_; }
  // The same texels as runs, grouped by grid cell. Valid for the map's lifetime.
  const std::vector<TexelSpan>& spans() const { return spans_; }
  // The runs' fields again, one array per field in the order of spans(), so a brush can test eight
  // runs with one instruction. Valid for the map's lifetime.
  struct SpanColumns {
    std::vector<float> p0x, p0y, p0z, dpx, dpy, dpz;
    std::vector<float> last;        // count - 1
    std::vector<float> nx, ny, nz;  // the packed normal, as floats
  };
  const SpanColumns& spanColumns() const { return columns_; }
  // Longest run, for the brushes' reserve sizes.
  static constexpr int kMaxSpan = 64;
  size_t size() const { return points_.size(); }
  // Index into points() of the texel (x, y), or -1 when the surface does not cover it.
  int32_t PointAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
    return pointOfTexel_[size_t(y) * size_t(width_) + size_t(x)];
  }
  bool Covers(int x, int y) const { return PointAt(x, y) >= 0; }

  // Where a cell's texels lie: the box around every texel of its runs, as centre and half size.
  struct CellContent {
    glm::vec3 centre{0.0f};
    glm::vec3 halfSize{0.0f};
  };

  // Calls fn(begin, end, cellCentre, content) for each non-empty cell overlapping the object-space box,
  // so a brush can drop whole cells before testing runs. A run lies within cellReach() of its cell
  // centre, and every texel of the cell's runs within its content box.
  template <class Fn>
  void ForEachCellInBox(glm::vec3 lo, glm::vec3 hi, Fn&& fn) const {
    int c0[3], c1[3];
    if (!CellRange(lo - spanReach_, hi + spanReach_, c0, c1)) return;
    for (int z = c0[2]; z <= c1[2]; ++z) {
      for (int y = c0[1]; y <= c1[1]; ++y) {
        const size_t row = (size_t(z) * size_t(dims_[1]) + size_t(y)) * size_t(dims_[0]);
        for (int x = c0[0]; x <= c1[0]; ++x) {
          const uint32_t begin = cellStart_[row + size_t(x)], end = cellStart_[row + size_t(x) + 1];
          if (begin == end) continue;
          const glm::vec3 centre = boundsMin_ + (glm::vec3(float(x), float(y), float(z)) + 0.5f) * cellSize_;
          fn(spans_.data() + begin, spans_.data() + end, centre, ContentOf(begin));
        }
      }
    }
  }

  glm::vec3 boundsMin() const { return boundsMin_; }
  glm::vec3 boundsMax() const { return boundsMax_; }
  float cellSize() const { return cellSize_; }

  // Object-space distance from a cell's centre within which every texel of its runs lies.
  float cellReach() const { return 0.8660254f * cellSize_ + spanReach_; }

 private:
  bool CellRange(glm::vec3 lo, glm::vec3 hi, int c0[3], int c1[3]) const;
  // The content box of the non-empty cell whose runs start at spans_[begin].
  const CellContent& ContentOf(uint32_t begin) const;
  void BuildSpans(const std::vector<int32_t>& triangleOfPoint, const std::vector<glm::vec3>& stepOfTriangle);
  void BuildGrid(float surfaceArea, int texelsPerCell);

  int width_ = 0, height_ = 0;
  std::vector<TexelPoint> points_;
  std::vector<int32_t> pointOfTexel_;
  std::vector<TexelSpan> spans_;
  SpanColumns columns_;
  float spanReach_ = 0.0f;  // half the longest run's length: how far a run reaches from its midpoint
  glm::vec3 boundsMin_{0.0f}, boundsMax_{0.0f};
  float cellSize_ = 1.0f;
  int dims_[3] = {1, 1, 1};
  std::vector<uint32_t> cellStart_;  // dims product + 1 entries; runs of cell c are [start[c], start[c+1])
  // Per non-empty cell, in cell order: where its runs start (rising, as cells are) and its content box.
  std::vector<uint32_t> contentStart_;
  std::vector<CellContent> content_;
};

// Which texels of a texture a mesh covers, and nothing else: the texels TexelMap::Build would map for
// the same mesh and desc without padding (desc.gutter is ignored), found by the same test, but with
// no surface points, runs or grid, so it costs a small part of a map. What a change counter needs to
// know of the texels that count.
class TexelMask {
 public:
  // `keep`, when given, chooses the triangles (by their three vertex indices) that cover texels.
  static std::shared_ptr<const TexelMask> Build(const MeshData& mesh, const TexelMapDesc& desc,
                                                const std::function<bool(uint32_t, uint32_t, uint32_t)>& keep = {});

  int width() const { return width_; }
  int height() const { return height_; }
  bool Covers(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    return covered_[size_t(y) * size_t(width_) + size_t(x)] != 0;
  }
  // Covered texels.
  size_t size() const { return count_; }
  // One byte per texel, row by row: 1 where covered.
  const std::vector<uint8_t>& covered() const { return covered_; }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> covered_;
  size_t count_ = 0;
};

// Shares texel maps between paintable textures on the same mesh. Holds maps weakly: a map lives while
// some surface uses it. Keyed by the mesh object itself, so a freed mesh never matches a new one.
// Main thread only.
class TexelMapCache {
 public:
  // The process's cache: every paint world uses it, and so can code that must read a surface's texel
  // layout (a picture drawn to fit a paintable mesh) without mapping the same mesh a second time.
  static TexelMapCache& Shared();
  // Returns the map for (mesh, desc), building it on first use.
  std::shared_ptr<const TexelMap> Get(const std::shared_ptr<const MeshData>& mesh, const TexelMapDesc& desc);
  // Starts building the map for (mesh, desc) on a worker thread unless it is made or being made, so
  // that the Get that needs it finds it made (or waits only for the rest). The cache holds it until
  // that Get; the mesh must not change meanwhile.
  void Prefetch(const std::shared_ptr<const MeshData>& mesh, const TexelMapDesc& desc);

 private:
  struct Entry {
    std::weak_ptr<const MeshData> mesh;
    const MeshData* meshPtr = nullptr;
    int width = 0, height = 0, subMesh = -1, gutter = 0;
    std::weak_ptr<const TexelMap> map;
    std::shared_future<std::shared_ptr<const TexelMap>> pending;  // a Prefetch no Get has taken yet
  };
  // The live entry for (mesh, desc), or null; forgets entries of freed meshes and maps.
  Entry* Find(const std::shared_ptr<const MeshData>& mesh, const TexelMapDesc& desc);
  std::vector<Entry> entries_;
};

}  // namespace eng
