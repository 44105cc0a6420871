/*
 * Lays the clean stage's JSON settings over a struct that already holds the defaults. Each key is
 * handled alone: an absent one is passed over silently, a bad one is logged through Bad, and both
 * leave the default standing.
 */
#include "scene/clean_data.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace scene {
namespace {

using nlohmann::json;

void Bad(const std::string& origin, const char* key, const char* what) {
  eng::LogError("scene", origin + ": clean." + key + " must be " + what + "; keeping the default");
}

void ReadFloat(const json& s, const char* key, float& out, float min, float max, const std::string& origin) {
  // Must come before s[key]: on a const json, operator[] with a missing key is undefined
  // behaviour.
  if (!s.contains(key)) return;
  // The kind is tested before the value is taken, since get<float> throws on text. Both bounds are
  // allowed values.
  if (s[key].is_number() && s[key].get<float>() >= min && s[key].get<float>() <= max) out = s[key].get<float>();
  else Bad(origin, key, "a number in range");
}

template <int N, class V>
void ReadVec(const json& s, const char* key, V& out, const std::string& origin) {
  if (!s.contains(key)) return;
  const json& v = s[key];
  bool ok = v.is_array() && v.size() == size_t(N);
  // Every element is checked before the first is written, so a bad array cannot leave `out` half
  // changed.
  for (size_t i = 0; ok && i < size_t(N); ++i) ok = v[i].is_number();
  if (!ok) {
    Bad(origin, key, N == 2 ? "an array of 2 numbers" : N == 3 ? "an array of 3 numbers" : "an array of 4 numbers");
    return;
  }
  for (int i = 0; i < N; ++i) out[i] = v[size_t(i)].get<float>();
}

}  // namespace

void ParseCleanData(const json& s, CleanStageData& d, const std::string& origin) {
  if (!s.is_object()) {
    eng::LogError("scene", origin + ": 'clean' must be an object; keeping the defaults");
    return;
  }
  ReadVec<3>(s, "aimOrigin", d.aimOrigin, origin);
  ReadVec<2>(s, "corner1", d.corner1, origin);
  ReadVec<2>(s, "corner2", d.corner2, origin);
  if (s.contains("clamp")) {
    if (s["clamp"].is_boolean()) d.clamp = s["clamp"].get<bool>();
    else Bad(origin, "clamp", "true or false");
  }
  ReadFloat(s, "offset", d.offset, 0.0f, 1.0f, origin);
  ReadFloat(s, "moveSpeed", d.moveSpeed, 0.0f, 1000.0f, origin);
  ReadFloat(s, "sensitivity", d.sensitivity, 0.0f, 1000.0f, origin);
  ReadFloat(s, "brushRadius", d.brushRadius, 0.0f, 2.0f, origin);
  if (s.contains("shellLayer")) {
    const json& l = s["shellLayer"];
    // 31 is the highest layer accepted, and 3.0 is refused because JSON floats do not count as
    // integers here.
    if (l.is_number_integer() && l.get<int>() >= 0 && l.get<int>() < 32) d.shellLayer = l.get<int>();
    else Bad(origin, "shellLayer", "a layer 0..31");
  }
  ReadVec<4>(s, "dustColor", d.dustColor, origin);
  ReadVec<4>(s, "barColor", d.barColor, origin);
}

}  // namespace scene
