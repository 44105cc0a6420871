#pragma once
// Scene values of the spray stage and its can (the "spray" section of scene/data/workshop.json): the
// palette, where the can waits and at what height it sprays, how the finger's screen point is taken
// into the world, the spray's splat and reach, where the mould rests and where it flies from.
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

namespace scene {

struct SprayData {
  // Colour button i sprays colors[i].
  std::vector<glm::vec4> colors{{0.90f, 0.16f, 0.20f, 1}, {1.00f, 0.55f, 0.10f, 1}, {0.98f, 0.86f, 0.18f, 1},
                                {0.20f, 0.72f, 0.38f, 1}, {0.16f, 0.56f, 0.95f, 1}, {0.52f, 0.26f, 0.78f, 1},
                                {0.96f, 0.45f, 0.72f, 1}, {0.98f, 0.98f, 0.98f, 1}, {0.12f, 0.12f, 0.16f, 1}};
  // The can: where it waits (world), the world height of its nozzle while it follows the finger, and
  // how far in front of the camera the finger's screen point is taken into the world.
  glm::vec3 canStart{-1.0f, 2.05f, -1.05f};
  float sprayHeight = 2.0f;
  float projectionDepth = 2.3f;
  // Whether the depth comes from the camera instead, so that the paint lands under the finger all over
  // the shell (the fixed depth is then used only where the finger's ray meets nothing).
  bool aimAtSurface = true;
  // Where WaitForSwitch slides the can (added to its position).
  glm::vec3 slideOffset{0.0f, 0.0f, -2.5f};
  // The spray: width of one splat (world units), how deep it reaches along the spray (enough to cover
  // the mould and the shell under it), splats per second of spraying, the cone's half-angle (degrees)
  // and how far the spray carries.
  float splatSize = 0.18f;
  float splatDepth = 0.3f;
  float splatsPerSecond = 120.0f;
  float coneAngle = 4.0f;
  float reach = 1.5f;
  int splatTextureSize = 64;
  // The mould point's rest place (world; the moulds hang under it, hinged on its +Z edge), and where
  // the mould flies in from and away to, relative to that place.
  glm::vec3 mouldPoint{-1.0f, 1.53f, 0.75f};
  glm::vec3 flyOffset{0.0f, 0.0f, 3.0f};
  int mouldTextureSize = 512;
};

// Reads the "spray" section into `out`; missing keys keep their values, bad ones are logged and kept.
void ParseSprayData(const nlohmann::json& section, SprayData& out, const std::string& origin);

}  // namespace scene
