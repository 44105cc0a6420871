/*
 * Turns JSON text into button-set and stencil records, checking each known field on the way. Both
 * readers first let ParseObject reject anything but an object, then pass fields to ReadImage and
 * ReadColor; the first fault ends the read with its message. Since ok is set last, a result
 * without it may hold a partly filled record that must not be used.
 */
#include "content/record_reader.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// Parses text into a JSON object or says why it is not one.
bool ParseObject(std::string_view text, Json& out, std::string& error) {
  // With exceptions off, bad text gives a discarded value instead of a throw, so that is tested
  // first.
  out = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (out.is_discarded()) {
    error = "not valid JSON";
    return false;
  }
  if (!out.is_object()) {
    error = std::string("expected a JSON object, found ") + out.type_name();
    return false;
  }
  return true;
}

bool ReadColor(const Json& j, const std::string& field, glm::vec4& out, std::string& error) {
  if (!j.is_array() || j.size() != 4) {
    error = "\"" + field + "\" must be an array of four numbers";
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    const Json& c = j[size_t(i)];
    // A non-number becomes NAN, which fails both comparisons and is rejected by the negated test;
    // writing it as v < 0 || v > 1 would let it through.
    const double v = c.is_number() ? c.get<double>() : NAN;
    if (!(v >= 0.0 && v <= 1.0)) {
      error = "\"" + field + "\" channel " + std::to_string(i) + " must be a number from 0 to 1";
      return false;
    }
    // Channels are written as they pass: [0.2, 0.5, 2, 1] sets the first two, then fails on
    // channel 2.
    out[i] = float(v);
  }
  return true;
}

bool ReadImage(const Json& j, const std::string& field, const ContentImageLoader& load, ContentImage& out,
               std::string& error) {
  // The type test must come first, because get_ref throws on a value that is not a string.
  if (!j.is_string() || j.get_ref<const std::string&>().empty()) {
    error = "\"" + field + "\" must be a non-empty file name";
    return false;
  }
  out.file = j.get<std::string>();
  std::string why;
  // An empty loader counts as a failed load rather than throwing when called.
  out.image = load ? load(out.file, why) : nullptr;
  if (!out.image) {
    error = "\"" + field + "\": cannot load " + out.file + (why.empty() ? "" : ": " + why);
    return false;
  }
  return true;
}

}  // namespace

RecordReadResult<ControllerData> ReadControllerData(std::string_view text, const ContentImageLoader& load) {
  RecordReadResult<ControllerData> r;
  Json j;
  if (!ParseObject(text, j, r.error)) return r;
  auto icon = j.find("Icon");
  if (icon == j.end()) {
    r.error = "missing \"Icon\"";
    return r;
  }
  if (!ReadImage(*icon, "Icon", load, r.record.Icon, r.error)) return r;
  if (auto c = j.find("color"); c != j.end() && !ReadColor(*c, "color", r.record.color, r.error)) return r;
  r.ok = true;
  return r;
}

RecordReadResult<DecalData> ReadDecalData(std::string_view text, const ContentImageLoader& load) {
  RecordReadResult<DecalData> r;
  Json j;
  if (!ParseObject(text, j, r.error)) return r;
  // Keys are case-sensitive: "icon" here, "Icon" in a button set.
  if (auto icon = j.find("icon"); icon != j.end() && !ReadImage(*icon, "icon", load, r.record.icon, r.error))
    return r;
  auto decals = j.find("decals");
  if (decals == j.end() || !decals->is_array() || decals->empty()) {
    // The spray stage starts every stencil with its first layer, so a stencil without one is unusable.
    r.error = "\"decals\" must be an array of at least one layer";
    return r;
  }
  for (size_t k = 0; k < decals->size(); ++k) {
    const Json& d = (*decals)[k];
    const std::string name = "decals[" + std::to_string(k) + "]";
    if (!d.is_object()) {
      r.error = name + " must be an object";
      return r;
    }
    // A fresh layer each pass, so one without "color" gets the default and not the previous
    // layer's colour.
    Decal decal;
    auto tex = d.find("texture");
    if (tex == d.end()) {
      r.error = "missing " + name + ".texture";
      return r;
    }
    if (!ReadImage(*tex, name + ".texture", load, decal.texture, r.error)) return r;
    if (auto c = d.find("color"); c != d.end() && !ReadColor(*c, name + ".color", decal.color, r.error)) return r;
    r.record.decals.push_back(std::move(decal));
  }
  r.ok = true;
  return r;
}
