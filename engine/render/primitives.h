#pragma once
// Basic shapes as CPU meshes, wound the way the renderer culls: clockwise seen from the front (the
// left-handed convention), normals outward, uvs 0..1 per face. Tests and procedural models use them.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/mesh_data.h"

namespace eng {

// Appends one rectangle centred at `center`, facing `normal`: `size.y` tall along `up` and `size.x` wide
// along cross(normal, up), which is screen right when the face is seen from the front.
void AppendQuad(MeshData& mesh, const glm::vec3& center, const glm::vec3& normal, const glm::vec3& up,
                const glm::vec2& size);
// A box of `size` centred on the origin, six faces, one sub-mesh.
MeshData MakeBox(const glm::vec3& size);
// A horizontal rectangle facing up (+Y), `size.x` along X and `size.y` along Z, centred on the origin.
MeshData MakePlane(const glm::vec2& size);

}  // namespace eng
