#include "scene/scene_data.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace scene {
namespace {

using nlohmann::json;

bool ReadVec3(const json& j, const char* key, glm::vec3& out, const std::string& origin) {
  if (!j.contains(key)) return false;
  const json& v = j[key];
  if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
    eng::LogError("scene", origin + ": '" + key + "' must be an array of 3 numbers; keeping the default");
    return false;
  }
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  return true;
}

bool ReadVec4(const json& v, glm::vec4& out) {
  if (!v.is_array() || v.size() != 4) return false;
  for (const auto& e : v) {
    if (!e.is_number()) return false;
  }
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
  return true;
}

bool ParseController(const json& v, game::Controller& out) {
  if (!v.is_string()) return false;
  const std::string s = v.get<std::string>();
  if (s == "XBox") out = game::Controller::XBox;
  else if (s == "Playstation") out = game::Controller::Playstation;
  else if (s == "NintendoSwitch") out = game::Controller::NintendoSwitch;
  else return false;
  return true;
}

void ReadPlacement(const json& parent, const char* key, Placement& out, const std::string& origin) {
  if (!parent.contains(key)) return;
  if (!parent[key].is_object()) {
    eng::LogError("scene", origin + ": '" + key + "' must be an object with position and euler; keeping the default");
    return;
  }
  ReadVec3(parent[key], "position", out.position, origin);
  ReadVec3(parent[key], "euler", out.euler, origin);
}

// The queue's markers, the hand copies and the character stage's values.
void ParseCustomers(const json& c, SceneData& d, const std::string& origin) {
  ReadVec3(c, "offPosition", d.customerOffPosition, origin);
  ReadVec3(c, "couchSeat1", d.couchSeat1, origin);
  ReadVec3(c, "couchSeat2", d.couchSeat2, origin);
  if (c.contains("handCopies") && c["handCopies"].is_object()) {
    const char* names[3] = {"XBox", "Playstation", "NintendoSwitch"};
    for (int i = 0; i < 3; ++i) {
      if (!c["handCopies"].contains(names[i]) || !c["handCopies"][names[i]].is_object()) continue;
      const json& h = c["handCopies"][names[i]];
      if (h.contains("scale") && h["scale"].is_number()) d.handCopies[i].scale = glm::vec3(h["scale"].get<float>());
      else ReadVec3(h, "scale", d.handCopies[i].scale, origin);
      ReadVec3(h, "euler", d.handCopies[i].euler, origin);
      ReadVec3(h, "position", d.handCopies[i].position, origin);
    }
  }
  if (c.contains("queuedControllers")) {
    std::vector<game::Controller> list;
    bool bad = !c["queuedControllers"].is_array();
    if (!bad) {
      for (const auto& e : c["queuedControllers"]) {
        game::Controller m;
        if (!ParseController(e, m)) {
          bad = true;
          break;
        }
        list.push_back(m);
      }
    }
    if (bad || list.empty()) {
      eng::LogError("scene", origin + ": customers.queuedControllers must be a non-empty list of model names "
                                      "(XBox, Playstation, NintendoSwitch); keeping the default");
    } else {
      d.queuedControllers = list;
    }
  }
  if (c.contains("colourLayers")) {
    if (c["colourLayers"].is_number_integer() && c["colourLayers"].get<int>() >= 0 && c["colourLayers"].get<int>() <= 16) {
      d.colourLayers = c["colourLayers"].get<int>();
    } else {
      eng::LogError("scene", origin + ": customers.colourLayers must be a whole number from 0 to 16; keeping the default");
    }
  }
  if (c.contains("baseStartColor") && !ReadVec4(c["baseStartColor"], d.baseStartColor)) {
    eng::LogError("scene", origin + ": customers.baseStartColor must be an array of 4 numbers; keeping the default");
  }
}

// The button stage's seat points, coin count and scatter.
void ParseButtons(const json& b, ButtonsData& d, const std::string& origin) {
  if (!b.is_object()) {
    eng::LogError("scene", origin + ": 'buttons' must be an object; keeping the defaults");
    return;
  }
  if (b.contains("seatOffsets") && b["seatOffsets"].is_object()) {
    const char* names[3] = {"XBox", "Playstation", "NintendoSwitch"};
    for (int i = 0; i < 3; ++i) ReadVec3(b["seatOffsets"], names[i], d.seatOffsets[i], origin);
  }
  if (b.contains("coinCount")) {
    if (b["coinCount"].is_number_integer() && b["coinCount"].get<int>() >= 0 && b["coinCount"].get<int>() <= 100) {
      d.coinCount = b["coinCount"].get<int>();
    } else {
      eng::LogError("scene", origin + ": buttons.coinCount must be a whole number from 0 to 100; keeping the default");
    }
  }
  if (b.contains("coinSpread")) {
    if (b["coinSpread"].is_number() && b["coinSpread"].get<float>() >= 0.0f) d.coinSpread = b["coinSpread"].get<float>();
    else eng::LogError("scene", origin + ": buttons.coinSpread must be a number of at least 0; keeping the default");
  }
}

}  // namespace

SceneData ParseSceneData(const std::string& text, const std::string& origin) {
  SceneData d;
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    eng::LogError("scene", origin + ": not a JSON object; using the built-in scene values");
    return d;
  }
  if (j.contains("light") && j["light"].is_object()) {
    const json& l = j["light"];
    ReadVec3(l, "euler", d.lightEuler, origin);
    if (l.contains("intensity") && l["intensity"].is_number()) d.lightIntensity = l["intensity"].get<float>();
    if (l.contains("color")) ReadVec4(l["color"], d.lightColor);
  }
  if (j.contains("camera") && j["camera"].is_object()) {
    const json& c = j["camera"];
    ReadVec3(c, "position", d.cameraPosition, origin);
    ReadVec3(c, "euler", d.cameraEuler, origin);
    if (c.contains("fieldOfView") && c["fieldOfView"].is_number()) d.cameraFieldOfView = c["fieldOfView"].get<float>();
    if (c.contains("minHorizontalFieldOfView") && c["minHorizontalFieldOfView"].is_number()) {
      d.cameraMinHorizontalFieldOfView = c["minHorizontalFieldOfView"].get<float>();
    }
    if (c.contains("viewpoints") && c["viewpoints"].is_object()) {
      const json& v = c["viewpoints"];
      Viewpoints& vp = d.viewpoints;
      for (auto [key, target] : {std::pair<const char*, Placement*>{"character", &vp.character}, {"clean", &vp.clean},
                                  {"dip", &vp.dip}, {"textureDip", &vp.textureDip}, {"spray", &vp.spray},
                                  {"sticker", &vp.sticker}, {"delivery1", &vp.delivery1}, {"delivery2", &vp.delivery2}}) {
        ReadPlacement(v, key, *target, origin);
      }
    }
  }
  if (j.contains("controllers") && j["controllers"].is_object()) {
    const char* names[3] = {"XBox", "Playstation", "NintendoSwitch"};
    for (int i = 0; i < 3; ++i) {
      if (!j["controllers"].contains(names[i])) continue;
      const json& c = j["controllers"][names[i]];
      if (!c.is_object()) continue;
      ReadVec3(c, "shell", d.controllers[i].shell, origin);
      ReadVec3(c, "end", d.controllers[i].end, origin);
      ReadVec3(c, "endEuler", d.controllers[i].endEuler, origin);
      if (c.contains("endScale") && c["endScale"].is_number()) d.controllers[i].endScale = c["endScale"].get<float>();
    }
  }
  for (auto [key, target] : {std::pair<const char*, Placement*>{"counter", &d.counter}, {"bench", &d.bench},
                              {"couch", &d.couch}, {"showcase", &d.showcase}}) {
    if (!j.contains(key) || !j[key].is_object()) continue;
    ReadVec3(j[key], "position", target->position, origin);
    ReadVec3(j[key], "euler", target->euler, origin);
  }
  if (j.contains("customers") && j["customers"].is_object()) {
    const json& c = j["customers"];
    ReadVec3(c, "euler", d.customerEuler, origin);
    if (c.contains("positions") && c["positions"].is_array()) {
      std::vector<glm::vec3> ps;
      for (const auto& p : c["positions"]) {
        json wrap = {{"p", p}};
        glm::vec3 v;
        if (ReadVec3(wrap, "p", v, origin)) ps.push_back(v);
      }
      if (ps.size() >= 4) d.customerPositions = ps;
      else eng::LogError("scene", origin + ": customers.positions needs at least four places; keeping the default");
    }
    ParseCustomers(c, d, origin);
  }
  if (j.contains("startController") && j["startController"].is_string()) {
    const std::string s = j["startController"];
    if (s == "XBox") d.startController = game::Controller::XBox;
    else if (s == "Playstation") d.startController = game::Controller::Playstation;
    else if (s == "NintendoSwitch") d.startController = game::Controller::NintendoSwitch;
    else eng::LogError("scene", origin + ": unknown startController '" + s + "'");
  }
  if (j.contains("fireworks") && j["fireworks"].is_object() && j["fireworks"].contains("colors") &&
      j["fireworks"]["colors"].is_array()) {
    std::vector<glm::vec4> colors;
    for (const auto& c : j["fireworks"]["colors"]) {
      glm::vec4 v;
      if (ReadVec4(c, v)) colors.push_back(v);
    }
    if (!colors.empty()) d.fireworkColors = colors;
  }
  if (j.contains("platform") && j["platform"].is_string()) {
    const std::string p = j["platform"];
    if (p == "Amazon") d.platform = game::Platform::Amazon;
    else if (p == "Googleplay") d.platform = game::Platform::Googleplay;
    else if (p == "iOS") d.platform = game::Platform::iOS;
    else eng::LogError("scene", origin + ": unknown platform '" + p + "'");
  }
  if (j.contains("dip")) ParseDipData(j["dip"], d.dip, origin);
  if (j.contains("buttons")) ParseButtons(j["buttons"], d.buttons, origin);
  if (j.contains("clean")) ParseCleanData(j["clean"], d.clean, origin);
  return d;
}

SceneData LoadSceneData(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    eng::LogError("scene", "cannot open scene data '" + path + "'; using the built-in scene values");
    return SceneData{};
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return ParseSceneData(ss.str(), path);
}

std::string AssetRoot() {
  namespace fs = std::filesystem;
  if (const char* env = std::getenv("WORKSHOP_ASSETS")) return env;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (fs::path p = exe.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
      if (fs::exists(p / "assets" / "shaders", ec) || fs::exists(p / "scene" / "data", ec)) return p.string();
    }
  }
#ifdef WORKSHOP_SOURCE_DIR
  return WORKSHOP_SOURCE_DIR;
#else
  return fs::current_path(ec).string();
#endif
}

}  // namespace scene
