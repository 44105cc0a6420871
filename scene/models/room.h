#pragma once
// The workshop room around the counter, at people scale. Unlike the props, room parts are built in place
// in room space: the floor's centre is the origin, the back wall stands at z = +kRoomHalfDepth facing -Z,
// the side wall at x = -kRoomHalfWidth facing +X, so a camera in the room looking along +Z sees them.
#include <vector>

#include "scene/models/primitives.h"

namespace scene::models {

inline constexpr float kRoomHalfWidth = 6.0f;
inline constexpr float kRoomHalfDepth = 5.0f;
inline constexpr float kRoomHeight = 3.6f;

// Wooden floor of boards, top at y = 0. Sub-meshes: light boards, dark boards.
ModelMesh BuildFloor();
// Back and left walls with a painted lower band and a skirting board. Sub-meshes: wall, band, skirting.
ModelMesh BuildWalls();
// Two shelves on the back wall with jars, boxes and a small plant on them. Sub-meshes: boards and
// brackets, jars, boxes, plant.
ModelMesh BuildShelves();
// Decorations: a round rug, a potted plant in the corner, a framed poster and a clock on the back wall,
// a pendant lamp. Sub-meshes: rug, rug border, pot, leaves, poster frame, poster, clock, lamp.
ModelMesh BuildDecorations();

// Every room part, for previews and tests.
std::vector<ModelMesh> AllRoomParts();

}  // namespace scene::models
