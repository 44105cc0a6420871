/*
 * Reads the "ui" JSON section into a UiScreensData that already holds its defaults, so a value
 * that is absent or refused leaves what was there. ParseUiData takes the groups one after another
 * and independently: a bad tip list does not stop the spots after it from being read. Curves, tips
 * and spots are first built in a local list and moved into `out` at the end, so a reader never
 * sees a half-read list.
 */
#include "ui/build/ui_data.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "scene/json_fields.h"

namespace scene {
namespace {

using nlohmann::json;

// An absent key is silent, while a value of the wrong type is logged; either way `out` stays as it
// was.
void ReadFinger(const json& j, const char* key, FingerHintData& out, const std::string& origin) {
  if (!j.contains(key)) return;
  if (!j[key].is_object()) {
    eng::LogError("scene", origin + ": ui." + key + " must be an object; keeping the default");
    return;
  }
  const JsonFields f(j[key], std::string("ui.") + key, origin);
  // Has() comes first, so a missing curve is not reported as bad, and ReadCurve leaves the old
  // curve in place when it fails.
  if (f.Has("curve") && !ReadCurve(f.json()["curve"], out.curve))
    f.Bad("curve", "an array of [time, value(, in, out)] keys");
  // The cycle length serves as a divisor when the curve is played, hence a lower bound above zero.
  f.Float("cycleSeconds", out.cycleSeconds, 0.05f, 60.0f);
  f.Bool("x", out.x);
  f.Bool("y", out.y);
  f.Float("xAmount", out.xAmount, -2000.0f, 2000.0f);
  f.Float("yAmount", out.yAmount, -2000.0f, 2000.0f);
}

void ReadShake(const json& j, const char* key, ShakeData& out, const std::string& origin) {
  if (!j.contains(key) || !j[key].is_object()) return;
  const JsonFields f(j[key], std::string("ui.") + key, origin);
  f.Float("frequency", out.frequency, 0.0f, 1000.0f);
  f.Float("amplitude", out.amplitude, 0.0f, 200.0f);
}

}  // namespace

// One bad key refuses the whole curve, because dropping just that key would change the motion's
// shape unnoticed.
bool ReadCurve(const json& value, screens::Curve& out) {
  if (!value.is_array() || value.empty()) return false;
  std::vector<screens::CurveKey> keys;
  for (const json& k : value) {
    // Slopes come as a pair or not at all: [0.5, 1, 2] is refused, since one slope does not say
    // which side it belongs to.
    if (!k.is_array() || (k.size() != 2 && k.size() != 4)) return false;
    for (const json& n : k) {
      if (!n.is_number() || !std::isfinite(n.get<double>())) return false;
    }
    // A two-number key keeps both slopes at 0, so the curve is flat there: [[0, 0], [1, 1]] eases
    // in and out, giving about 0.156 at 0.25 instead of 0.25.
    screens::CurveKey key{k[0].get<float>(), k[1].get<float>()};
    if (k.size() == 4) {
      key.inTangent = k[2].get<float>();
      key.outTangent = k[3].get<float>();
    }
    keys.push_back(key);
  }
  // The Curve constructor sorts by time, so the JSON may list its keys in any order.
  out = screens::Curve(std::move(keys));
  return true;
}

void ParseUiData(const json& section, UiScreensData& out, const std::string& origin) {
  if (!section.is_object()) {
    eng::LogError("scene", origin + ": ui must be an object; keeping the defaults");
    return;
  }
  if (section.contains("rate") && section["rate"].is_object()) {
    const JsonFields f(section["rate"], "ui.rate", origin);
    f.Float("openSeconds", out.rate.openSeconds, 0.05f, 5.0f);
    f.Float("smallOpenSeconds", out.rate.smallOpenSeconds, 0.05f, 5.0f);
    f.Float("closeSeconds", out.rate.closeSeconds, 0.05f, 5.0f);
  }
  ReadFinger(section, "cleanHint", out.cleanHint, origin);
  ReadFinger(section, "stickerHint", out.stickerHint, origin);
  if (section.contains("choicePulse") && section["choicePulse"].is_object()) {
    const JsonFields f(section["choicePulse"], "ui.choicePulse", origin);
    if (f.Has("curve") && !ReadCurve(f.json()["curve"], out.choicePulse.curve)) {
      f.Bad("curve", "an array of [time, value(, in, out)] keys");
    }
    f.Float("cycleSeconds", out.choicePulse.cycleSeconds, 0.05f, 60.0f);
    f.Float("lighten", out.choicePulse.lighten, 0.0f, 1.0f);
    f.Float("stagger", out.choicePulse.stagger, 0.0f, 10.0f);
  }
  ReadShake(section, "coinShake", out.coinShake, origin);
  ReadShake(section, "bubbleBob", out.bubbleBob, origin);
  if (section.contains("tips")) {
    const json& tips = section["tips"];
    if (!tips.is_array()) {
      eng::LogError("scene", origin + ": ui.tips must be an array of {title, text} by stage; keeping the default");
    } else {
      std::vector<screens::Tip> read;
      for (const json& t : tips) {
        screens::Tip tip;
        // The null default makes a missing field fail is_string() just like one of the wrong type.
        // is_object() must come first, because value() throws on anything but an object.
        if (t.is_object() && t.value("title", json()).is_string() && t.value("text", json()).is_string()) {
          tip.title = t["title"];
          tip.text = t["text"];
        } else if (!t.is_null()) {
          eng::LogError("scene", origin + ": a ui.tips entry must be {\"title\": text, \"text\": text} or null");
        }
        // An empty tip is added for null and for a malformed entry too, since the position is the
        // stage index: in [A, null, B], B must stay at stage 2. HowToPlay shows nothing for a tip
        // with an empty title.
        read.push_back(std::move(tip));
      }
      out.tips = std::move(read);
    }
  }
  // Spots: [anchor x, anchor y, offset x, offset y], anchors 0 … 1; the middle: [min x, min y, max x, max y].
  auto numbers = [](const json& v, size_t n) {
    // The exact size check lets the callers index v without further tests.
    if (!v.is_array() || v.size() != n) return false;
    return std::all_of(v.begin(), v.end(),
                       [](const json& x) { return x.is_number() && std::isfinite(x.get<double>()); });
  };
  if (section.contains("tipSpots")) {
    const json& spots = section["tipSpots"];
    std::vector<screens::TipSpot> read;
    // An empty list is refused as well, since HowToPlay cannot place its card without a spot.
    bool good = spots.is_array() && !spots.empty();
    for (size_t i = 0; good && i < spots.size(); ++i) {
      const json& v = spots[i];
      // numbers() must run first: it stops the chain before v[0] is read from something that is
      // not a list of four. The first bad spot ends the loop and the whole list is dropped.
      good = numbers(v, 4) && v[0] >= 0.0 && v[0] <= 1.0 && v[1] >= 0.0 && v[1] <= 1.0;
      if (good) read.push_back({{v[0].get<float>(), v[1].get<float>()}, {v[2].get<float>(), v[3].get<float>()}});
    }
    if (good)
      out.tipSpots = std::move(read);
    else
      eng::LogError("scene", origin +
                                 ": ui.tipSpots must be a list of [anchor x, anchor y, offset x, offset y] "
                                 "with anchors from 0 to 1; keeping the default");
  }
  if (section.contains("tipKeepOut")) {
    const json& v = section["tipKeepOut"];
    // Equal edges are allowed and give an area of zero, which no card can overlap.
    if (numbers(v, 4) && v[0] <= v[2] && v[1] <= v[3])
      out.tipKeepOut = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
    else
      eng::LogError("scene", origin +
                                 ": ui.tipKeepOut must be [min x, min y, max x, max y] shares of the screen; "
                                 "keeping the default");
  }
}

}  // namespace scene
