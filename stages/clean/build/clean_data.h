#pragma once
// Scene values of the clean stage, the "clean" section of scene/data/workshop.json: where the scraping
// tool's aim rectangle hangs over the shells, how the tool moves and what its painter takes off.
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

namespace scene {

struct CleanStageData {
  glm::vec3 aimOrigin{-1.0f, 1.62f, -0.05f};  // world centre of the aim rectangle, above every shell's top
  // The aim rectangle (largest local x, largest local z) and (smallest local x, smallest local z): it
  // covers every model's footprint as the character stage turns it (the XBox across the view, the
  // others along it).
  glm::vec2 corner1{0.82f, 0.82f};
  glm::vec2 corner2{-0.82f, -0.82f};
  bool clamp = true;
  float offset = 0.03f;       // the blade's distance from the surface
  float hoverHeight = 0.12f;  // finger up, the tool waits this far above the aim point
  float tilt = 20.0f;         // degrees the tool's handle rises above the horizontal
  float handleSide = 30.0f;   // degrees the handle turns from the viewer towards the screen's right
  float toolScale = 0.6f;     // the scraper model's size: its blade about as wide as the brush
  float moveSpeed = 25.0f;
  float sensitivity = 2.0f;   // finger movement to aim movement (per pixel: 0.1 x this x frame time)
  float brushRadius = 0.12f;  // the painter's sphere around the blade
  int shellLayer = 8;         // the shells' collider layer: the only one the tool's ray sees
  glm::vec4 dustColor{0.72f, 0.62f, 0.48f, 0.9f};
  glm::vec4 barColor{0.36f, 0.78f, 0.42f, 1.0f};
};

// Reads the "clean" section; bad values keep the defaults and are logged with `origin`.
void ParseCleanData(const nlohmann::json& section, CleanStageData& out, const std::string& origin);

}  // namespace scene
