/*
 * Builds the floor, two walls, shelves and decorations straight in room coordinates, with
 * positions derived mainly from the room's half sizes and height. Where loops or shared colours
 * mix the materials, pieces are first gathered into one plain mesh per material and then appended
 * in the order of the colour list, which decides the colour each gets. Things on a wall are
 * layered by small steps in depth, so their offsets from the wall depend on one another.
 */
#include "scene/models/room.h"

#include <cmath>

#include "scene/models/palette.h"

namespace scene::models {

namespace {

// A small potted plant: pot, soil and a cluster of leaf blobs; pot and leaves go to separate sub-meshes
// of the caller through the two output meshes.
void Plant(eng::MeshData& pot, eng::MeshData& leaves, glm::vec3 at, float s) {
  // Everything scales with s, measured from the pot's base at the given point. Doubled profile
  // points keep the base and rim edges sharp.
  std::vector<glm::vec2> p = {{0.0f, 0.0f}, {0.16f * s, 0.0f}, {0.16f * s, 0.0f}, {0.2f * s, 0.3f * s},
                              {0.23f * s, 0.32f * s}, {0.23f * s, 0.36f * s}, {0.23f * s, 0.36f * s},
                              {0.0f, 0.36f * s}};
  Append(pot, Lathe(p, 20), Place(at));
  const glm::vec3 blobs[] = {{0, 0.55f, 0}, {0.15f, 0.48f, 0.05f}, {-0.14f, 0.5f, -0.04f}, {0.03f, 0.7f, 0.08f},
                             {-0.05f, 0.62f, -0.12f}, {0.1f, 0.64f, -0.1f}};
  // The lowest blob is centred at 0.48 s and reaches 0.14 * 1.2 = 0.168 s down, to 0.312 s. That
  // is below the pot's top at 0.36 s, so the leaves do not float.
  for (auto b : blobs) Append(leaves, Sphere(0.14f * s, 12, 7), Place(at + b * s, {0, 0, 0}, {1.0f, 1.2f, 1.0f}));
}

}  // namespace

ModelMesh BuildFloor() {
  ModelMesh m{"Floor", {}, {palette::kFloorA, palette::kFloorB}};
  const int boards = 16;
  const float w = 2.0f * kRoomHalfWidth / float(boards);
  // One pass per colour, even boards then odd ones, so that each colour fills a single sub-mesh
  // although the boards alternate.
  for (int pass = 0; pass < 2; ++pass) {
    BeginSubMesh(m.mesh);
    for (int i = pass; i < boards; i += 2) {
      // With 16 boards over a width of 12, w is 0.75 and the centres run from -5.625 to 5.625.
      // Each board is made 0.01 narrower than its slot to leave a visible joint.
      const float x = -kRoomHalfWidth + w * (float(i) + 0.5f);
      Append(m.mesh, RoundedBox({w - 0.01f, 0.1f, 2.0f * kRoomHalfDepth}, 0.01f, 1), Place({x, -0.05f, 0.0f}));
    }
  }
  FinishMesh(m.mesh);
  return m;
}

ModelMesh BuildWalls() {
  ModelMesh m{"Walls", {}, {palette::kWall, palette::kWainscot, palette::kSkirting}};
  const float t = 0.2f, band = 1.1f;
  const float W = kRoomHalfWidth, D = kRoomHalfDepth, H = kRoomHeight;
  BeginSubMesh(m.mesh);
  // Walls lie wholly outside the room, their inner faces on its boundary. The back wall is wider
  // by one thickness at each end, so it closes the corner that the side wall, only 2 * D long,
  // stops at.
  Append(m.mesh, RoundedBox({2 * W + 2 * t, H - band, t}, 0.0f), Place({0, band + 0.5f * (H - band), D + 0.5f * t}));
  Append(m.mesh, RoundedBox({t, H - band, 2 * D}, 0.0f), Place({-W - 0.5f * t, band + 0.5f * (H - band), 0}));
  BeginSubMesh(m.mesh);
  Append(m.mesh, RoundedBox({2 * W + 2 * t, band, t}, 0.0f), Place({0, 0.5f * band, D + 0.5f * t}));
  Append(m.mesh, RoundedBox({t, band, 2 * D}, 0.0f), Place({-W - 0.5f * t, 0.5f * band, 0}));
  BeginSubMesh(m.mesh);
  Append(m.mesh, RoundedBox({2 * W, 0.16f, 0.05f}, 0.015f, 2), Place({0, 0.08f, D - 0.02f}));
  Append(m.mesh, RoundedBox({0.05f, 0.16f, 2 * D}, 0.015f, 2), Place({-W + 0.02f, 0.08f, 0}));
  // Centred on the height where the upper wall and the painted band meet, so it covers that seam.
  Append(m.mesh, RoundedBox({2 * W, 0.06f, 0.06f}, 0.02f, 2), Place({0, band, D - 0.02f}));  // dado rail
  Append(m.mesh, RoundedBox({0.06f, 0.06f, 2 * D}, 0.02f, 2), Place({-W + 0.02f, band, 0}));
  FinishMesh(m.mesh);
  return m;
}

ModelMesh BuildShelves() {
  ModelMesh m{"Shelves", {}, {palette::kShelf, palette::kGlass, palette::kBoxA, palette::kLeaf}};
  const float D = kRoomHalfDepth;
  eng::MeshData boards, jars, boxes, pot, leaves;
  for (int row = 0; row < 2; ++row) {
    const float y = 1.7f + 0.6f * float(row);
    Append(boards, RoundedBox({2.6f, 0.06f, 0.36f}, 0.02f, 2), Place({2.6f, y, D - 0.18f}));
    for (float x : {1.5f, 3.7f})
      Append(boards, RoundedBox({0.05f, 0.2f, 0.3f}, 0.015f, 2), Place({x, y - 0.13f, D - 0.16f}));
    for (int k = 0; k < 3; ++k) {
      // The upper row shifts the jars 1.1 to the right while the boxes below shift 1.1 to the
      // left, so the two groups swap sides: jars start at x = 1.6 on the lower shelf and 2.7 on
      // the upper.
      const float x = 1.6f + 0.32f * float(k) + 1.1f * float(row);
      std::vector<glm::vec2> jar = {{0, 0}, {0.1f, 0}, {0.11f, 0.02f}, {0.11f, 0.2f}, {0.07f, 0.24f},
                                    {0.07f, 0.28f}, {0.07f, 0.28f}, {0, 0.28f}};
      Append(jars, Lathe(jar, 16), Place({x, y + 0.03f, D - 0.2f}));
    }
    // Half the box height plus half the board's thickness, 0.15 + 0.03, gives the 0.18 that rests
    // the box on the board. The yaw is 8 degrees on the lower shelf and -8 on the upper.
    Append(boxes, RoundedBox({0.4f, 0.3f, 0.28f}, 0.03f, 2), Place({3.2f - 1.1f * float(row), y + 0.18f, D - 0.2f},
                                                                 {0, float(8 - 16 * row), 0}));
    Append(boxes, RoundedBox({0.26f, 0.18f, 0.22f}, 0.025f, 2), Place({3.55f - 1.1f * float(row), y + 0.12f, D - 0.18f}));
  }
  Plant(pot, leaves, {2.0f, 2.33f, D - 0.2f}, 0.55f);
  AppendSubMesh(m.mesh, boards);
  AppendSubMesh(m.mesh, jars);
  AppendSubMesh(m.mesh, boxes);
  // Must directly follow the boxes: Append adds to the current sub-mesh, while AppendSubMesh would
  // open a fifth one and shift the leaves off their colour.
  Append(m.mesh, pot);  // the pot shares the boxes' colour
  AppendSubMesh(m.mesh, leaves);
  FinishMesh(m.mesh);
  return m;
}

ModelMesh BuildDecorations() {
  ModelMesh m{"Decorations",
              {},
              {palette::kRug, palette::kRugBorder, palette::kPlantPot, palette::kLeaf, palette::kPosterFrame,
               palette::kPosterA, palette::kClockFace, palette::kLamp}};
  const float W = kRoomHalfWidth, D = kRoomHalfDepth;
  eng::MeshData rug, border, pot, leaves, frame, poster, clock, lamp;
  Append(rug, Cylinder(1.3f, 0.02f, 48, 0.005f), Place({-2.2f, 0.0f, 1.2f}, {0, 0, 0}, {1.4f, 1.0f, 1.0f}));
  // Lower than the rug (0.012 against 0.02) and wider, so only a ring shows around it and the two
  // tops never coincide.
  Append(border, Cylinder(1.45f, 0.012f, 48, 0.004f), Place({-2.2f, 0.0f, 1.2f}, {0, 0, 0}, {1.4f, 1.0f, 1.0f}));
  Plant(pot, leaves, {-W + 0.5f, 0.0f, D - 0.5f}, 1.6f);
  Append(frame, RoundedBox({1.2f, 0.9f, 0.06f}, 0.03f, 2), Place({-2.5f, 2.2f, D - 0.03f}));
  // The poster's front lies at D - 0.075, ahead of the frame's at D - 0.06, so the frame, a solid
  // slab, does not cover it.
  Append(poster, RoundedBox({1.0f, 0.7f, 0.02f}, 0.0f), Place({-2.5f, 2.2f, D - 0.065f}));
  Append(poster, Sphere(0.18f, 16, 8), Place({-2.6f, 2.25f, D - 0.07f}, {0, 0, 0}, {1.0f, 1.0f, 0.2f}));
  Append(clock, Cylinder(0.3f, 0.06f, 32, 0.02f), Place({0.3f, 2.6f, D}, {-90.0f, 0, 0}));
  // The clock's hands go into the frame mesh to reuse its colour. They start at D - 0.06, where
  // the clock's face ends, and both cross its centre (0.3, 2.6).
  Append(frame, RoundedBox({0.03f, 0.22f, 0.02f}, 0.0f), Place({0.3f, 2.68f, D - 0.07f}));
  Append(frame, RoundedBox({0.16f, 0.03f, 0.02f}, 0.0f), Place({0.37f, 2.6f, D - 0.07f}));
  Append(lamp, Cylinder(0.015f, 1.0f, 8), Place({0.0f, kRoomHeight - 1.0f, 0.5f}));
  std::vector<glm::vec2> shade = {{0, 2.45f}, {0.45f, 2.45f}, {0.45f, 2.45f}, {0.12f, 2.65f}, {0.12f, 2.65f},
                                  {0, 2.65f}};
  // The shade's heights are in its profile, so only z is placed here. The cord hangs from
  // kRoomHeight down to 2.6, inside the shade's 2.45 to 2.65; a new room height therefore needs
  // new shade heights too.
  Append(lamp, Lathe(shade, 24), Place({0.0f, 0.0f, 0.5f}));
  AppendSubMesh(m.mesh, rug);
  AppendSubMesh(m.mesh, border);
  AppendSubMesh(m.mesh, pot);
  AppendSubMesh(m.mesh, leaves);
  AppendSubMesh(m.mesh, frame);
  AppendSubMesh(m.mesh, poster);
  AppendSubMesh(m.mesh, clock);
  AppendSubMesh(m.mesh, lamp);
  FinishMesh(m.mesh);
  return m;
}

std::vector<ModelMesh> AllRoomParts() { return {BuildFloor(), BuildWalls(), BuildShelves(), BuildDecorations()}; }

}  // namespace scene::models
