/*
 * Turns the scene's JSON text into a SceneData that starts out with built-in values, so a file
 * needs to hold only what it changes. LoadSceneData reads the file and hands its text to
 * ParseSceneData, which walks the sections and overwrites a field only after checking the value.
 * Larger sections go to their own parsers along with the part of the result they fill. The origin
 * string passed along serves to name the source in log messages. Problems handled here are logged
 * or skipped, and the caller still gets a usable result.
 */
#include "scene/scene_data.h"

#include <fstream>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "scene/json_fields.h"

namespace scene {
namespace {

using nlohmann::json;

// Returns true only when out was written. A missing key is silent, a malformed one is logged, and
// all three elements are checked before the assignment, so out never ends up half updated.
bool ReadVec3(const json& j, const char* key, glm::vec3& out, const std::string& origin) {
  // Has to come first: operator[] on a const json with a missing key is undefined behaviour. It
  // also covers a parent that is not an object, for which contains returns false.
  if (!j.contains(key)) return false;
  const json& v = j[key];
  if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
    eng::LogError("scene", origin + ": '" + key + "' must be an array of 3 numbers; keeping the default");
    return false;
  }
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  return true;
}

// Takes the value itself rather than a key, so it can also read array entries. It logs nothing: a
// malformed colour leaves out untouched, and the caller decides what that means.
bool ReadVec4(const json& v, glm::vec4& out) {
  if (!v.is_array() || v.size() != 4) return false;
  for (const auto& e : v) {
    if (!e.is_number()) return false;
  }
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
  return true;
}

void ReadPlacement(const json& parent, const char* key, Placement& out, const std::string& origin) {
  if (!parent.contains(key)) return;
  if (!parent[key].is_object()) {
    eng::LogError("scene", origin + ": '" + key + "' must be an object with position and euler; keeping the default");
    return;
  }
  // The two fields are read independently, so a bad position does not discard a good euler.
  ReadVec3(parent[key], "position", out.position, origin);
  ReadVec3(parent[key], "euler", out.euler, origin);
}

// The section under key when it is an object; null when it is missing, or (logged) of another type.
const json* Section(const json& parent, const std::string& key, const std::string& origin) {
  if (!parent.contains(key)) return nullptr;
  if (!parent[key].is_object()) {
    eng::LogError("scene", origin + ": '" + key + "' must be an object; keeping its defaults");
    return nullptr;
  }
  // Points into parent rather than copying, so it is valid only while parent lives unchanged.
  return &parent[key];
}

}  // namespace

SceneData ParseSceneData(const std::string& text, const std::string& origin) {
  SceneData d;
  // The last argument turns exceptions off: a syntax error gives a discarded value, which the next
  // test catches together with valid JSON that is not an object, such as a bare array.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    eng::LogError("scene", origin + ": not a JSON object; using the built-in scene values");
    return d;
  }
  if (const json* light = Section(j, "light", origin)) {
    const json& l = *light;
    ReadVec3(l, "euler", d.lightEuler, origin);
    if (l.contains("intensity") && l["intensity"].is_number()) d.lightIntensity = l["intensity"].get<float>();
    if (l.contains("color")) ReadVec4(l["color"], d.lightColor);
  }
  if (const json* camera = Section(j, "camera", origin)) {
    const json& c = *camera;
    ReadVec3(c, "position", d.cameraPosition, origin);
    ReadVec3(c, "euler", d.cameraEuler, origin);
    if (c.contains("fieldOfView") && c["fieldOfView"].is_number()) d.cameraFieldOfView = c["fieldOfView"].get<float>();
    if (c.contains("minHorizontalFieldOfView") && c["minHorizontalFieldOfView"].is_number()) {
      d.cameraMinHorizontalFieldOfView = c["minHorizontalFieldOfView"].get<float>();
    }
    // Viewpoints are nested in the camera section, so without a camera object they all keep their
    // defaults.
    if (const json* viewpoints = Section(c, "viewpoints", origin)) {
      const json& v = *viewpoints;
      Viewpoints& vp = d.viewpoints;
      // The first entry spells out its pair type so that the list's element type is known. A new
      // viewpoint needs an entry here, or its key in the file is ignored.
      for (auto [key, target] : {std::pair<const char*, Placement*>{"character", &vp.character},
                                 {"clean", &vp.clean},
                                 {"dip", &vp.dip},
                                 {"textureDip", &vp.textureDip},
                                 {"spray", &vp.spray},
                                 {"sticker", &vp.sticker},
                                 {"delivery1", &vp.delivery1},
                                 {"delivery2", &vp.delivery2}}) {
        ReadPlacement(v, key, *target, origin);
      }
    }
  }
  if (const json* controllers = Section(j, "controllers", origin)) {
    for (int i = 0; i < game::kControllerCount; ++i) {
      // The loop index serves as both the enum value and the array slot, so controllers are found
      // by name and their order in the file does not matter.
      const json* placement = Section(*controllers, game::ControllerName(game::Controller(i)), origin);
      if (!placement) continue;
      const json& c = *placement;
      ReadVec3(c, "shell", d.controllers[i].shell, origin);
      ReadVec3(c, "end", d.controllers[i].end, origin);
      ReadVec3(c, "endEuler", d.controllers[i].endEuler, origin);
      if (c.contains("endScale") && c["endScale"].is_number()) d.controllers[i].endScale = c["endScale"].get<float>();
    }
  }
  for (auto [key, target] : {std::pair<const char*, Placement*>{"counter", &d.counter},
                             {"bench", &d.bench},
                             {"couch", &d.couch},
                             {"showcase", &d.showcase}}) {
    const json* placement = Section(j, key, origin);
    if (!placement) continue;
    ReadVec3(*placement, "position", target->position, origin);
    ReadVec3(*placement, "euler", target->euler, origin);
  }
  // j is not const, so indexing a missing key would insert a null entry; contains prevents that.
  // The type of the value is not checked here.
  if (j.contains("customers")) ParseCustomersData(j["customers"], d.customers, origin);
  // The type test comes before the conversion to std::string, which throws for any other type. A
  // value that is not a string is ignored without a message.
  if (j.contains("startController") && j["startController"].is_string()) {
    const std::string s = j["startController"];
    if (!game::ParseController(s, d.startController))
      eng::LogError("scene", origin + ": unknown startController '" + s + "'");
  }
  if (Section(j, "fireworks", origin)) {
    const JsonFields f(j["fireworks"], "fireworks", origin);
    FireworksData& fw = d.fireworks;
    if (j["fireworks"].contains("sparks")) {
      const auto& n = j["fireworks"]["sparks"];
      // 250 is accepted, while 0, 1001 and 250.0 (stored as a floating-point number) go to Bad and
      // leave sparks as it was.
      if (n.is_number_integer() && n.get<int>() >= 1 && n.get<int>() <= 1000)
        fw.sparks = n.get<int>();
      else
        f.Bad("sparks", "a whole number 1..1000");
    }
    f.Vec<2>("speed", fw.speed);
    f.Vec<2>("lifetime", fw.lifetime);
    f.Vec<2>("size", fw.size);
    f.Float("towardCamera", fw.towardCamera, 0.0f, 10.0f);
    f.Float("deliveryDistance", fw.deliveryDistance, 0.0f, 20.0f);
  }
  // Checks the type by hand because Section would log a wrongly typed fireworks entry a second
  // time.
  if (j.contains("fireworks") && j["fireworks"].is_object() && j["fireworks"].contains("colors") &&
      j["fireworks"]["colors"].is_array()) {
    std::vector<glm::vec4> colors;
    for (const auto& c : j["fireworks"]["colors"]) {
      glm::vec4 v;
      if (ReadVec4(c, v)) colors.push_back(v);
    }
    // The colours read replace the defaults rather than adding to them, and malformed entries are
    // dropped: three entries with one bad give two colours. An empty or wholly invalid list keeps
    // the defaults.
    if (!colors.empty()) d.fireworkColors = colors;
  }
  if (j.contains("platform") && j["platform"].is_string()) {
    const std::string p = j["platform"];
    // The match is exact, including case: "ios" is logged as unknown and the platform stays
    // unchanged.
    if (p == "Amazon")
      d.platform = game::Platform::Amazon;
    else if (p == "Googleplay")
      d.platform = game::Platform::Googleplay;
    else if (p == "iOS")
      d.platform = game::Platform::iOS;
    else
      eng::LogError("scene", origin + ": unknown platform '" + p + "'");
  }
  if (j.contains("dip")) ParseDipData(j["dip"], d.dip, origin);
  if (j.contains("buttons")) ParseButtonsData(j["buttons"], d.buttons, origin);
  if (j.contains("clean")) ParseCleanData(j["clean"], d.clean, origin);
  if (j.contains("gallery")) ParseGalleryData(j["gallery"], d.gallery, origin);
  if (j.contains("spray")) ParseSprayData(j["spray"], d.spray, origin);
  if (j.contains("stickers")) ParseStickerData(j["stickers"], d.stickers, origin);
  if (j.contains("ui")) ParseUiData(j["ui"], d.ui, origin);
  return d;
}

// A file that cannot be opened yields the defaults, just as bad JSON does, so the caller can tell
// failure only from the log.
SceneData LoadSceneData(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    eng::LogError("scene", "cannot open scene data '" + path + "'; using the built-in scene values");
    return SceneData{};
  }
  std::stringstream ss;
  // Reads the whole file at once. An empty file gives empty text, which ParseSceneData reports as
  // not being a JSON object.
  ss << in.rdbuf();
  return ParseSceneData(ss.str(), path);
}

}  // namespace scene
