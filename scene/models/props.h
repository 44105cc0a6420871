#pragma once
// Workshop props. Tools and the dip bowl are at controller scale (a shell is ~1.6 wide); the counter and
// couch are at people scale (a customer is ~1.7 tall). Each prop sits on its own origin as described; where
// a prop has a front it faces +Z (the engine's forward). Sub-mesh colours are in each ModelMesh.
#include <vector>

#include "scene/models/primitives.h"

namespace scene::models {

// Where the liquid goes in the bowl, in the bowl's space.
struct BowlLayout {
  float outerRadius = 1.42f;   // rim
  float innerRadius = 1.3f;    // inside of the rim
  float liquidHeight = 0.42f;  // put the liquid disc's origin at (0, liquidHeight, 0)
  float liquidRadius = 1.265f;
  float height = 0.64f;        // top of the rim
};
BowlLayout GetBowlLayout();

// Counter, 4.2 wide (x), 1.05 high, 0.9 deep, origin on the floor at its centre. Sub-meshes: body, top,
// trim stripe.
ModelMesh BuildCounter();
// Couch with four seats (0.8 wide each, seat top at 0.5), origin on the floor at its centre, facing +Z.
// Sub-meshes: frame, cushions, legs. Seat centres: CouchSeatPosition(i).
ModelMesh BuildCouch();
// Where a sitter's hips go on seat i (0..3, left to right seen from the front).
glm::vec3 CouchSeatPosition(int seat);
// Dip bowl, origin at the centre of its foot. Sub-meshes: outside, inside.
ModelMesh BuildBowl();
// Liquid surface: a disc facing +Y at y = 0 of BowlLayout::liquidRadius, uv 0..1 over the disc
// (u along +X, v along +Z), for painting.
ModelMesh BuildLiquid();
// Dropper, tip at the origin pointing down, bulb on top (0.75 long). Sub-meshes: glass, bulb.
ModelMesh BuildDropper();
// Stirring stick, paddle end at the origin, the stick along +Y (1.4 long). One sub-mesh.
ModelMesh BuildStirrer();
// Dipper: the holder that carries the shell. The shell's attach point is the origin (the shell hangs
// from two side clamps at x = +-0.9 and a cross bar above it); the rod rises to y = 2. Sub-meshes: arm,
// clamp pads.
ModelMesh BuildDipper();
// Spray can, standing on its base at the origin, nozzle on top with its outlet facing +Z. Sub-meshes:
// body, cap, nozzle.
ModelMesh BuildSprayCan();
// Scraping tool: the blade's edge at the origin, the handle toward -Z (the tool's forward, +Z, points
// at the surface it scrapes). Sub-meshes: handle, blade.
ModelMesh BuildScraper();

// Every prop above, for previews and tests.
std::vector<ModelMesh> AllProps();

}  // namespace scene::models
