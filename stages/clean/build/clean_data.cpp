/*
 * Overlays one JSON section onto a struct that already holds its defaults; past the object check
 * nothing returns early, so each field is tried in turn.
 */
#include "stages/clean/build/clean_data.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "scene/json_fields.h"

namespace scene {
using nlohmann::json;

void ParseCleanData(const json& s, CleanStageData& d, const std::string& origin) {
  if (!s.is_object()) {
    eng::LogError("scene", origin + ": 'clean' must be an object; keeping the defaults");
    return;
  }
  const JsonFields f(s, "clean", origin);
  f.Vec<3>("aimOrigin", d.aimOrigin);
  f.Vec<2>("corner1", d.corner1);
  f.Vec<2>("corner2", d.corner2);
  f.Bool("clamp", d.clamp);
  f.Float("offset", d.offset, 0.0f, 1.0f);
  f.Float("hoverHeight", d.hoverHeight, 0.0f, 5.0f);
  f.Float("tilt", d.tilt, 0.0f, 89.0f);
  f.Float("handleSide", d.handleSide, -80.0f, 80.0f);
  f.Float("toolScale", d.toolScale, 0.05f, 5.0f);
  f.Float("moveSpeed", d.moveSpeed, 0.0f, 1000.0f);
  f.Float("sensitivity", d.sensitivity, 0.0f, 1000.0f);
  f.Float("brushRadius", d.brushRadius, 0.0f, 2.0f);
  // Tested first because operator[] on a const json is undefined for a missing key.
  if (s.contains("shellLayer")) {
    const json& l = s["shellLayer"];
    // The type test runs before get<int>, which throws on a string; 8.0 is refused too, being a
    // float. BuildTool shifts 1u by this value, which is undefined from 32 up.
    if (l.is_number_integer() && l.get<int>() >= 0 && l.get<int>() < 32)
      d.shellLayer = l.get<int>();
    else
      f.Bad("shellLayer", "a layer 0..31");
  }
  f.Vec<4>("dustColor", d.dustColor);
  f.Vec<4>("barColor", d.barColor);
}

}  // namespace scene
