#pragma once
// Scene values of the two dips (the "dip" section of scene/data/workshop.json): the colour palette,
// the stirrer's rectangle and feel, the drops' paint, how the shell hangs in the dipper and how deep it
// goes, and the liquid.
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

namespace scene {

struct DipData {
  // Colour button i drops colors[i].
  std::vector<glm::vec4> colors{{0.90f, 0.16f, 0.20f, 1}, {1.00f, 0.62f, 0.10f, 1}, {0.98f, 0.86f, 0.18f, 1},
                                {0.18f, 0.70f, 0.36f, 1}, {0.16f, 0.46f, 0.90f, 1}, {0.52f, 0.26f, 0.78f, 1},
                                {0.95f, 0.42f, 0.70f, 1}, {0.12f, 0.12f, 0.16f, 1}};
  // The stirrer's rectangle in its local x/z (corner1 the largest, corner2 the smallest), whether it is
  // kept inside, and the multiplier on the finger's movement ("Mouse X/Y" axis units to scene units).
  glm::vec2 corner1{0.85f, 0.85f};
  glm::vec2 corner2{-0.85f, -0.85f};
  bool clamp = true;
  float sensitivity = 0.035f;
  float smearRadius = 0.15f;   // the stick's smear, scene units
  float smearStrength = 0.7f;  // 0..1: how much of the dragged colour each frame carries on
  float smearHardness = 0.2f;  // share of the radius smeared at full strength; soft edges hide each frame's stamp
  // Radius of the spot each drop paints where it lands (the first drop spreads widest), and how big a
  // drop looks while it falls.
  float spotRadii[3] = {0.95f, 0.66f, 0.38f};
  float dropSize = 0.045f;
  // How the shell hangs under the dipper's clamps, and how far its face goes under the liquid at the
  // bottom of the dip (for the XBox shell; the others hang from the same point).
  glm::vec3 attachPosition{0.0f, 0.1f, 0.0f};
  glm::vec3 attachEuler{180.0f, 0.0f, 0.0f};
  float dipDepth = 0.35f;
  // Radius of the film the shell takes up where it goes in (painted back to clean liquid).
  float takeUpRadius = 0.45f;
  // The clean liquid and the size of its paint surface and of the hole masks (texels a side).
  glm::vec4 liquidColor{0.988f, 0.988f, 0.965f, 1.0f};
  int liquidTextureSize = 512;
  int holeMaskSize = 256;
};

// Reads the "dip" section into `out`; missing keys keep their values, bad ones are logged and kept.
void ParseDipData(const nlohmann::json& section, DipData& out, const std::string& origin);

}  // namespace scene
