#include "stages/spray/build/spray_data.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "scene/json_fields.h"

namespace scene {
using nlohmann::json;

void ParseSprayData(const json& s, SprayData& d, const std::string& origin) {
  if (!s.is_object()) {
    eng::LogError("scene", origin + ": 'spray' must be an object; keeping the built-in spray values");
    return;
  }
  const JsonFields f(s, "spray", origin);
  if (s.contains("colors")) {
    std::vector<glm::vec4> colors;
    bool ok = s["colors"].is_array() && !s["colors"].empty();
    if (ok) {
      for (const auto& c : s["colors"]) {
        if (!JsonFields::Numbers(c, 4)) {
          ok = false;
          break;
        }
        colors.push_back({c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c[3].get<float>()});
      }
    }
    if (ok) d.colors = std::move(colors);
    else f.Bad("colors", "a non-empty list of colours, each an array of 4 numbers");
  }
  f.Vec<3>("canStart", d.canStart);
  f.Float("sprayHeight", d.sprayHeight, -100.0f, 100.0f);
  f.Float("projectionDepth", d.projectionDepth, 0.01f, 100.0f);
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
