#pragma once
// Scene values of the sticker stage, the "stickers" section of scene/data/workshop.json: where the
// stamp's aim point hangs over the shells and how far it may go, how a drag maps to it, the sticker's
// starting size, angle and projection depth. Spray mode shares the spray stage's palette and can.
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

namespace scene {

struct StickerStageData {
  // The aim point's parent frame (world position) and the aim point's reset place in it: above the
  // middle of the shells.
  glm::vec3 stampOrigin{-1.0f, 2.2f, -0.05f};
  glm::vec3 resetPlace{0.0f, 0.0f, 0.0f};
  // The aim rectangle in world (x, z): largest corner, smallest corner. It covers every model's top.
  glm::vec2 corner1{-0.3f, 0.72f};
  glm::vec2 corner2{-1.7f, -0.82f};
  // Drag pixels per world unit on a 720-pixel-high screen, so the sticker keeps up with the finger in
  // the stage's view: x for a sideways drag (world z), y for an up-down drag (world x, foreshortened).
  glm::vec2 pixelsPerUnit{330.0f, 250.0f};
  glm::vec3 rot{0.0f, 90.0f, 0.0f};  // the stamp's starting Euler angles: the sticker upright on screen
  float size = 0.4f;                 // sticker width (and height), world units: a quarter of a shell
  // Depth of the projection box as a share of the size: deep enough for the top's gentle dome, shallow
  // enough that nothing is dragged down the steep sides.
  float depthShare = 0.2f;
  int iconSize = 256;  // texels of the default icon
};

// Reads the "stickers" section; bad values keep the defaults and are logged with `origin`.
void ParseStickerData(const nlohmann::json& section, StickerStageData& out, const std::string& origin);

}  // namespace scene
