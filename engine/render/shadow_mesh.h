#pragma once
// Low-detail copies of meshes for planar shadows. A flat shadow shows only its caster's silhouette, so
// its mesh needs positions alone and far fewer triangles than the caster shows lit.
#include "engine/core/mesh_data.h"

namespace eng {

// A copy of `mesh` for shadows: vertices merged on a grid of `cellSize` (object units; each merged
// vertex at the mean of its cell's), triangles that collapse or repeat dropped, all in one sub-mesh
// with positions and indices only. The outline moves by less than a cell. A cell size of 0 or less, or
// a mesh without triangles, gives a plain copy of the positions and indices.
MeshData SimplifyForShadow(const MeshData& mesh, float cellSize);

}  // namespace eng
