#pragma once
// Scene values of the button stage, the "buttons" section of scene/data/workshop.json: where each
// model's shell is seated on its base (added to the shell's x and z and the base's height, by model),
// the coin pictures of a payout and how far they scatter, and the hand-back's presentation: the angles
// each model turns to and how far in front of the camera it hangs.
#include <string>

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include "game/game_types.h"

namespace scene {

struct ButtonsData {
  glm::vec3 seatOffsets[game::kControllerCount]{{-0.123f, 0.218f, 0.0f}, {0.0f, 0.095f, 0.0f}, {0.0f, 0.01f, 0.0f}};
  int coinCount = 10;
  float coinSpread = 300.0f;  // canvas units
  // World angles of the presented controller, by model: its top to the camera, grips down.
  glm::vec3 presentEulers[game::kControllerCount]{{0, 0, 90}, {90, -90, 0}, {90, -90, 0}};
  float presentDistance = 5.0f;  // the hand-back camera stops this far from the shell along x
};

// Reads the "buttons" section; bad values keep the defaults and are logged with `origin`.
void ParseButtonsData(const nlohmann::json& section, ButtonsData& out, const std::string& origin);

}  // namespace scene
