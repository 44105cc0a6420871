/*
 * Lays a JSON section over a ButtonsData already holding its defaults: per-model tables first,
 * then single numbers.
 */
#include "stages/buttons/build/buttons_data.h"

#include <nlohmann/json.hpp>

#include "scene/json_fields.h"

namespace scene {

void ParseButtonsData(const nlohmann::json& section, ButtonsData& d, const std::string& origin) {
  if (!section.is_object()) {
    eng::LogError("scene", origin + ": 'buttons' must be an object; keeping the defaults");
    return;
  }
  const JsonFields f(section, "buttons", origin);
  // Has must come first: operator[] on a const json is undefined behaviour for a missing key.
  if (f.Has("seatOffsets") && section["seatOffsets"].is_object()) {
    const JsonFields seats(section["seatOffsets"], "buttons.seatOffsets", origin);
    for (int i = 0; i < game::kControllerCount; ++i) {
      // Looked up by model name but stored by enum value, so the models' order in the file is
      // free.
      seats.Vec<3>(game::ControllerName(game::Controller(i)), d.seatOffsets[i]);
    }
  }
  if (f.Has("presentEulers") && section["presentEulers"].is_object()) {
    const JsonFields angles(section["presentEulers"], "buttons.presentEulers", origin);
    for (int i = 0; i < game::kControllerCount; ++i) {
      angles.Vec<3>(game::ControllerName(game::Controller(i)), d.presentEulers[i]);
    }
  }
  f.Float("presentDistance", d.presentDistance, 0.5f, 20.0f);
  // With 0, BuildCoins makes no pictures and CoinRoutine returns at once.
  f.Int("coinCount", d.coinCount, 0, 100);
  f.Float("coinSpread", d.coinSpread, 0.0f, 1e6f);
}

}  // namespace scene
