#pragma once
// Procedural mesh primitives for the workshop's models, all built on the CPU as eng::MeshData.
//
// Frame and conventions shared by every mesh in scene/models:
// - left-handed, Y up, right = +X, forward = +Z; scene units (a controller shell is about 1.6 wide);
// - front faces are wound CLOCKWISE when seen from outside in this left-handed frame; numerically that
//   means cross(b - a, c - a) of every triangle (a, b, c) points along the outward normal, so the signed
//   volume sum(dot(a, cross(b, c))) / 6 of a closed mesh is positive;
// - normals are unit length and point outward; uvs lie in [0, 1] with (0, 0) at the texture's bottom-left;
// - tangents: xyz along +u, w = +1 or -1 so that w * cross(normal, tangent) points along +v.
// FinishMesh enforces the winding from the normals and computes the tangents, so builders only need to
// get positions, normals and uvs right.
#include <functional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/mesh_data.h"

namespace scene::models {

// How finely a model is built: Full for close views, Low for a copy drawn small on screen, Lowest for
// one drawn a few dozen pixels across (fewer segments on curves each time; the same shape, sub-meshes
// and texture mapping).
enum class ModelDetail { Full, Low, Lowest };

// A finished mesh with a name and one suggested base colour (linear RGBA, 0..1) per sub-mesh.
struct ModelMesh {
  std::string name;
  eng::MeshData mesh;
  std::vector<glm::vec4> colours;
};

// Starts a new sub-mesh at the end of the index list; later triangles belong to it.
void BeginSubMesh(eng::MeshData& m);
// Adds one vertex and returns its index.
uint32_t AddVertex(eng::MeshData& m, const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv);
// Adds one triangle (vertex indices) to the current sub-mesh; FinishMesh settles its winding.
void AddTriangle(eng::MeshData& m, uint32_t a, uint32_t b, uint32_t c);
// Sets every uv of m to one point (parts that must sample a single texel, e.g. a blank corner).
void SetAllUvs(eng::MeshData& m, glm::vec2 uv);
// Appends src (transformed by xf; normals by its inverse transpose) into dst's current sub-mesh.
// Tangents of dst are stale until FinishMesh.
void Append(eng::MeshData& dst, const eng::MeshData& src, const glm::mat4& xf = glm::mat4(1.0f));
// Appends src as a new sub-mesh of dst (src's own sub-mesh split is dropped).
void AppendSubMesh(eng::MeshData& dst, const eng::MeshData& src, const glm::mat4& xf = glm::mat4(1.0f));
// Appends src keeping its sub-mesh split: each of src's sub-meshes becomes a new sub-mesh of dst.
void AppendSubMeshes(eng::MeshData& dst, const eng::MeshData& src, const glm::mat4& xf = glm::mat4(1.0f));
// Normalises normals, clamps uvs into [0, 1], drops degenerate triangles, turns every triangle so it
// faces along its vertices' normals and computes tangents. Call once after building; returns m.
eng::MeshData& FinishMesh(eng::MeshData& m);
// Translate * rotate (Euler degrees, engine order) * scale, as a matrix for Append.
glm::mat4 Place(const glm::vec3& t, const glm::vec3& eulerDeg = glm::vec3(0.0f), const glm::vec3& s = glm::vec3(1.0f));

// Box of the given full size centred on the origin, edges rounded with `radius` (0 = sharp) using
// `segments` steps per rounded quarter. Each face maps its own uv square.
eng::MeshData RoundedBox(const glm::vec3& size, float radius, int segments = 3);

// Surface of revolution about the Y axis. `profile` holds (radius, y) points ordered so that the solid
// lies to the left of the walk (bottom centre -> outside -> top centre for a solid). A point repeated
// twice makes a hard crease. Points with radius 0 close the surface at a pole. u goes round, v along the
// profile by arc length.
eng::MeshData Lathe(const std::vector<glm::vec2>& profile, int segments);

// Closed cylinder along Y from y = 0 to `height`, its rim rounded by `bevel` (0 = sharp).
eng::MeshData Cylinder(float radius, float height, int segments = 24, float bevel = 0.0f);
// Sphere centred on the origin.
eng::MeshData Sphere(float radius, int segments = 20, int rings = 12);
// Capsule along Y: hemispheres of `radius` joined by a cylinder; total length `length` (>= 2 radius),
// from y = 0 to y = length.
eng::MeshData Capsule(float radius, float length, int segments = 16, int rings = 6);
// Flat disc facing +Y at y = 0, uv = 0.5 + (x, z) / (2 radius): 0..1 over the disc.
eng::MeshData Disc(float radius, int segments = 48, int rings = 8);

// A closed loop in the X/Z plane with one outward unit normal per point.
struct Outline {
  std::vector<glm::vec2> points;   // (x, z), counter-clockwise seen from above (+Y)
  std::vector<glm::vec2> normals;  // outward, unit
  glm::vec2 Min() const;
  glm::vec2 Max() const;
  float Perimeter() const;
};

// Signed distance-like function of (x, z): negative inside, zero on the boundary, smooth.
using Field2D = std::function<float(glm::vec2)>;

// Traces the zero contour of `field` around the region containing `inside`, with points about `step`
// apart. Returns an empty outline (and logs) when no closed contour is found.
Outline TraceOutline(const Field2D& field, glm::vec2 inside, float step);
// The same loop moved outward (negative = inward) by `distance` along its normals.
Outline OffsetOutline(const Outline& o, float distance);
// Superellipse |x/a|^n + |z/b|^n = 1 as an outline (n = 2 ellipse, larger = squarer).
Outline SuperellipseOutline(float a, float b, float n, float step = 0.02f);

// uv = offset + (xz - origin) * scale: a planar projection from above.
struct PlanarMap {
  glm::vec2 origin{0.0f};
  glm::vec2 scale{1.0f};
  glm::vec2 offset{0.0f};
  glm::vec2 Apply(glm::vec2 xz) const { return offset + (xz - origin) * scale; }
};
// A map that fits [min, max] uniformly (same scale on both axes) into `rect` (u0, v0, u1, v1), centred,
// leaving `margin` uv units free on every side.
PlanarMap FitPlanarMap(glm::vec2 min, glm::vec2 max, glm::vec4 rect, float margin = 0.0f);

// How ExtrudeOutline shapes and maps a slab: vertical walls between a rounded top and bottom edge.
// A rounded edge is a quarter ellipse `round` high and `inset` deep; either 0 makes the edge sharp.
struct ExtrudeDesc {
  float bottom = 0.0f;
  float top = 0.1f;
  float topRound = 0.0f;
  float topInset = 0.0f;
  float bottomRound = 0.0f;
  float bottomInset = 0.0f;
  int roundSteps = 5;
  bool bottomCap = true;                       // false leaves the slab open underneath
  PlanarMap topMap;                            // top cap and top edge, projected from above
  PlanarMap bottomMap;                         // bottom cap and bottom edge, projected from below
  glm::vec4 wallRect{0.0f, 0.0f, 1.0f, 1.0f};  // u by arc length, v by height
};
// Extrudes an outline into a closed slab (see ExtrudeDesc), caps triangulated by ear clipping.
eng::MeshData ExtrudeOutline(const Outline& outline, const ExtrudeDesc& desc);
// Rounded slab of a superellipse footprint: a x b half sizes, `height` tall from y = 0, rounded top edge,
// uvs fitted to the unit square from above.
eng::MeshData SuperellipseSlab(float a, float b, float n, float height, float round, int steps = 4);

// Triangulates a simple polygon (any orientation) by ear clipping; indices into `poly`. Returns fewer
// than n - 2 triangles (and logs) only when the polygon is not simple.
std::vector<uint32_t> EarClip(const std::vector<glm::vec2>& poly);

// Field helpers (signed distances in the X/Z plane).
float SdCircle(glm::vec2 p, glm::vec2 c, float r);
float SdCapsule(glm::vec2 p, glm::vec2 a, glm::vec2 b, float r);
float SdRoundRect(glm::vec2 p, glm::vec2 c, glm::vec2 half, float r);
float SdEllipse(glm::vec2 p, glm::vec2 c, glm::vec2 radii);
// Smooth union with blend width k (polynomial smooth minimum).
float SmoothUnion(float a, float b, float k);

}  // namespace scene::models
