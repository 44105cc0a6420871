/*
 * Overlays a JSON section on a DipData that already holds usable values, one field at a time, so a
 * partial section changes just the keys it names and one bad key does not stop the rest.
 */
#include "stages/dip/build/dip_data.h"

#include <initializer_list>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "scene/json_fields.h"

namespace scene {
using nlohmann::json;

void ParseDipData(const json& s, DipData& d, const std::string& origin) {
  if (!s.is_object()) {
    eng::LogError("scene", origin + ": 'dip' must be an object; keeping the built-in dip values");
    return;
  }
  const JsonFields f(s, "dip", origin);
  f.Colors("colors", d.colors);
  f.Vec<2>("corner1", d.corner1);
  f.Vec<2>("corner2", d.corner2);
  f.Bool("clamp", d.clamp);
  f.Float("sensitivity", d.sensitivity, 0.0f, 10.0f);
  f.Float("smearRadius", d.smearRadius, 0.0f, 2.0f);
  f.Float("smearStrength", d.smearStrength, 0.0f, 1.0f);
  f.Float("smearHardness", d.smearHardness, 0.0f, 1.0f);
  if (s.contains("spotRadii")) {
    // All three numbers are checked before the first is stored, so the radii are replaced together
    // or not at all; get<float> on a string entry would throw with the array half written.
    if (JsonFields::Numbers(s["spotRadii"], 3)) {
      for (int i = 0; i < 3; ++i) d.spotRadii[i] = s["spotRadii"][size_t(i)].get<float>();
    } else {
      f.Bad("spotRadii", "an array of 3 numbers");
    }
  }
  f.Float("dropSize", d.dropSize, 0.001f, 1.0f);
  f.Vec<3>("attachPosition", d.attachPosition);
  f.Vec<3>("attachEuler", d.attachEuler);
  f.Float("dipDepth", d.dipDepth, 0.0f, 1.0f);
  f.Float("takeUpRadius", d.takeUpRadius, 0.0f, 2.0f);
  f.Vec<4>("liquidColor", d.liquidColor);
  f.Int("liquidTextureSize", d.liquidTextureSize, 16, 2048);
  f.Int("holeMaskSize", d.holeMaskSize, 16, 2048);
}

}  // namespace scene
