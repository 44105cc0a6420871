/*
 * Overlays the "spray" section on the values already in d, field by field, with limits for the
 * single numbers.
 */
#include "stages/spray/build/spray_data.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "scene/json_fields.h"

namespace scene {
using nlohmann::json;

void ParseSprayData(const json& s, SprayData& d, const std::string& origin) {
  // Returns before any field is read, so d stays wholly as the caller passed it.
  if (!s.is_object()) {
    eng::LogError("scene", origin + ": 'spray' must be an object; keeping the built-in spray values");
    return;
  }
  const JsonFields f(s, "spray", origin);
  f.Colors("colors", d.colors);
  f.Vec<3>("canStart", d.canStart);
  f.Float("sprayHeight", d.sprayHeight, -100.0f, 100.0f);
  // The lower limit is above zero because a depth of 0 would put the finger's point at the camera
  // itself.
  f.Float("projectionDepth", d.projectionDepth, 0.01f, 100.0f);
  f.Bool("aimAtSurface", d.aimAtSurface);
  f.Vec<3>("slideOffset", d.slideOffset);
  f.Float("splatSize", d.splatSize, 0.001f, 2.0f);
  f.Float("splatDepth", d.splatDepth, 0.001f, 2.0f);
  f.Float("splatsPerSecond", d.splatsPerSecond, 1.0f, 2000.0f);
  f.Float("coneAngle", d.coneAngle, 0.0f, 45.0f);
  f.Float("reach", d.reach, 0.01f, 100.0f);
  f.Int("splatTextureSize", d.splatTextureSize, 8, 1024);
  f.Vec<3>("mouldPoint", d.mouldPoint);
  f.Vec<3>("flyOffset", d.flyOffset);
  f.Int("mouldTextureSize", d.mouldTextureSize, 16, 2048);
}

}  // namespace scene
