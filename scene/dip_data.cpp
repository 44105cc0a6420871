/*
 * Reads the dip settings from JSON over the defaults already in a DipData. Numbers checks the
 * shape of arrays, the Read helpers add the checks and copying for one key, and ParseDipData names
 * the keys with their limits. A missing key is silent and a bad one is logged, and neither stops
 * the keys after it from being read.
 */
#include "scene/dip_data.h"

#include <initializer_list>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace scene {
namespace {

using nlohmann::json;

// True only for an array of exactly n numbers. ParseDipData also calls it directly, for each
// colour and for spotRadii.
bool Numbers(const json& v, size_t n) {
  if (!v.is_array() || v.size() != n) return false;
  for (const auto& e : v) {
    if (!e.is_number()) return false;
  }
  return true;
}

void Bad(const std::string& origin, const std::string& key, const char* want) {
  eng::LogError("scene", origin + ": dip." + key + " must be " + want + "; keeping the default");
}

void ReadFloat(const json& s, const char* key, float& out, float min, float max, const std::string& origin) {
  if (!s.contains(key)) return;
  const json& v = s[key];
  // The tests stop at the first that fails, so get<float> is not reached for text or an array,
  // where it would throw. A value equal to a limit passes.
  if (!v.is_number() || v.get<float>() < min || v.get<float>() > max) {
    // The message is built from the limits that were just checked, so the two cannot disagree. The
    // temporary string lives until Bad returns, which keeps the c_str() pointer valid.
    Bad(origin, key, ("a number from " + std::to_string(min) + " to " + std::to_string(max)).c_str());
    return;
  }
  out = v.get<float>();
}

void ReadInt(const json& s, const char* key, int& out, int min, int max, const std::string& origin) {
  if (!s.contains(key)) return;
  const json& v = s[key];
  // Tests the JSON kind, not just the value: 64 passes and 64.0 is refused.
  if (!v.is_number_integer() || v.get<int>() < min || v.get<int>() > max) {
    Bad(origin, key, ("a whole number from " + std::to_string(min) + " to " + std::to_string(max)).c_str());
    return;
  }
  out = v.get<int>();
}

template <class Vec, size_t N>
void ReadVec(const json& s, const char* key, Vec& out, const std::string& origin) {
  if (!s.contains(key)) return;
  const json& v = s[key];
  // Checked as a whole before copying, so `out` is either fully replaced or untouched.
  if (!Numbers(v, N)) {
    Bad(origin, key, N == 2 ? "an array of 2 numbers" : N == 3 ? "an array of 3 numbers" : "an array of 4 numbers");
    return;
  }
  for (size_t i = 0; i < N; ++i) out[int(i)] = v[i].get<float>();
}

}  // namespace

void ParseDipData(const json& s, DipData& d, const std::string& origin) {
  if (!s.is_object()) {
    eng::LogError("scene", origin + ": 'dip' must be an object; keeping the built-in dip values");
    return;
  }
  if (s.contains("colors")) {
    // Colours are gathered in a local list and moved into d only when all are good: if the third
    // of five is malformed, the default list stays and the first two are dropped. An empty list is
    // refused as well.
    std::vector<glm::vec4> colors;
    bool ok = s["colors"].is_array() && !s["colors"].empty();
    if (ok) {
      for (const auto& c : s["colors"]) {
        if (!Numbers(c, 4)) {
          ok = false;
          break;
        }
        colors.push_back({c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c[3].get<float>()});
      }
    }
    if (ok) d.colors = std::move(colors);
    else Bad(origin, "colors", "a non-empty list of colours, each an array of 4 numbers");
  }
  ReadVec<glm::vec2, 2>(s, "corner1", d.corner1, origin);
  ReadVec<glm::vec2, 2>(s, "corner2", d.corner2, origin);
  if (s.contains("clamp")) {
    if (s["clamp"].is_boolean()) d.clamp = s["clamp"].get<bool>();
    else Bad(origin, "clamp", "true or false");
  }
  ReadFloat(s, "sensitivity", d.sensitivity, 0.0f, 10.0f, origin);
  ReadFloat(s, "smearRadius", d.smearRadius, 0.0f, 2.0f, origin);
  ReadFloat(s, "smearStrength", d.smearStrength, 0.0f, 1.0f, origin);
  ReadFloat(s, "smearHardness", d.smearHardness, 0.0f, 1.0f, origin);
  if (s.contains("spotRadii")) {
    if (Numbers(s["spotRadii"], 3)) {
      for (int i = 0; i < 3; ++i) d.spotRadii[i] = s["spotRadii"][size_t(i)].get<float>();
    } else {
      Bad(origin, "spotRadii", "an array of 3 numbers");
    }
  }
  // The lower limit is above zero, so a drop size of 0 is refused and the default kept.
  ReadFloat(s, "dropSize", d.dropSize, 0.001f, 1.0f, origin);
  ReadVec<glm::vec3, 3>(s, "attachPosition", d.attachPosition, origin);
  ReadVec<glm::vec3, 3>(s, "attachEuler", d.attachEuler, origin);
  ReadFloat(s, "dipDepth", d.dipDepth, 0.0f, 1.0f, origin);
  ReadFloat(s, "takeUpRadius", d.takeUpRadius, 0.0f, 2.0f, origin);
  ReadVec<glm::vec4, 4>(s, "liquidColor", d.liquidColor, origin);
  // Any whole number from 16 to 2048 passes here, not only powers of two.
  ReadInt(s, "liquidTextureSize", d.liquidTextureSize, 16, 2048, origin);
  ReadInt(s, "holeMaskSize", d.holeMaskSize, 16, 2048, origin);
}

}  // namespace scene
