#include "app/driver.h"

#include <cmath>
#include <iostream>

#include <nlohmann/json.hpp>

#include "content/user_manager.h"
#include "engine/core/scene.h"
#include "engine/platform/settings.h"
#include "game/game_manager.h"

namespace app {
namespace {

using Json = nlohmann::ordered_json;

Json Vec(const glm::vec3& v) { return Json::array({v.x, v.y, v.z}); }

Json Fail(const std::string& error) {
  Json j;
  j["ok"] = false;
  j["error"] = error;
  return j;
}

// Reads a required string field; an error text when it is missing or not text.
std::optional<std::string> Text(const Json& cmd, const char* key, std::string& error) {
  if (!cmd.contains(key) || !cmd[key].is_string()) {
    error = std::string("'") + key + "' must be given as text";
    return std::nullopt;
  }
  return cmd[key].get<std::string>();
}

std::optional<float> Number(const Json& cmd, const char* key, std::string& error) {
  if (!cmd.contains(key) || !cmd[key].is_number()) {
    error = std::string("'") + key + "' must be given as a number";
    return std::nullopt;
  }
  const double v = cmd[key].get<double>();
  if (!std::isfinite(v)) {
    error = std::string("'") + key + "' must be finite";
    return std::nullopt;
  }
  return float(v);
}

}  // namespace

Driver::Driver(eng::Scene& scene, eng::Settings& settings, double frameTime, DriverHooks hooks)
    : scene_(scene), settings_(settings), frameTime_(frameTime), hooks_(std::move(hooks)) {}

void Driver::Step(int frames) {
  for (int i = 0; i < frames; ++i) scene_.Step(frameTime_);
}

std::string Driver::Handle(const std::string& line) {
  Json cmd = Json::parse(line, nullptr, false);
  if (cmd.is_discarded()) return Fail("malformed JSON: the line is not a JSON value").dump();
  if (!cmd.is_object()) return Fail("a command must be a JSON object").dump();
  if (!cmd.contains("cmd") || !cmd["cmd"].is_string()) return Fail("missing \"cmd\" text").dump();
  const std::string name = cmd["cmd"];
  std::string error;
  Json out;
  out["ok"] = true;

  auto findObject = [&](eng::GameObject*& obj) -> bool {
    auto path = Text(cmd, "path", error);
    if (!path) return false;
    obj = scene_.Find(*path);
    if (!obj) {
      error = "no object at path '" + *path + "'";
      return false;
    }
    return true;
  };

  if (name == "step") {
    int frames = 1;
    if (cmd.contains("frames")) {
      if (!cmd["frames"].is_number_integer() || cmd["frames"].get<long long>() < 0 ||
          cmd["frames"].get<long long>() > 1000000) {
        return Fail("'frames' must be a whole number from 0 to 1000000").dump();
      }
      frames = cmd["frames"].get<int>();
    } else if (cmd.contains("seconds")) {
      auto s = Number(cmd, "seconds", error);
      if (!s || *s < 0 || *s > 100000) return Fail(s ? "'seconds' must be from 0 to 100000" : error).dump();
      frames = int(std::lround(double(*s) / frameTime_));
    }
    Step(frames);
    out["time"] = scene_.time().time;
    out["frame"] = scene_.time().frameCount;
  } else if (name == "objects") {
    Json paths = Json::array();
    scene_.ForEachObject([&](eng::GameObject& o) { paths.push_back(o.Path()); });
    out["objects"] = paths;
  } else if (name == "object") {
    eng::GameObject* o = nullptr;
    if (!findObject(o)) return Fail(error).dump();
    const eng::Transform& t = o->transform();
    out["path"] = o->Path();
    out["activeSelf"] = o->activeSelf();
    out["activeInHierarchy"] = o->activeInHierarchy();
    out["position"] = Vec(t.position());
    out["localPosition"] = Vec(t.localPosition());
    out["eulerAngles"] = Vec(t.eulerAngles());
    out["localEulerAngles"] = Vec(t.localEulerAngles());
    out["localScale"] = Vec(t.localScale());
    out["lossyScale"] = Vec(t.lossyScale());
    out["parent"] = o->parent() ? Json(o->parent()->Path()) : Json(nullptr);
    Json comps = Json::array();
    for (const auto& c : o->components()) comps.push_back(c->TypeName());
    out["components"] = comps;
    Json kids = Json::array();
    for (eng::GameObject* k : o->children()) kids.push_back(k->name());
    out["children"] = kids;
  } else if (name == "state") {
    out["gameState"] = game::GameStateName(game::GameManager::gameState);
    game::GameManager* gm = game::GameManager::instance;
    out["stage"] = gm ? gm->currentStageIndex() : -1;
    out["controller"] = gm ? game::ControllerName(gm->controller) : "none";
    out["coins"] = UserManager::instance ? UserManager::instance->data.money : 0;
    Json screens = Json::array();
    if (eng::GameObject* ui = scene_.Find("UI")) {
      for (eng::GameObject* k : ui->children()) {
        if (k->activeInHierarchy()) screens.push_back(k->name());
      }
    }
    out["screens"] = screens;
    out["time"] = scene_.time().time;
  } else if (name == "settings") {
    if (hooks_.beforeSettings) hooks_.beforeSettings();
    Json s = Json::object();
    for (const auto& [k, v] : settings_.All()) s[k] = v;
    out["settings"] = s;
  } else if (name == "press") {
    eng::GameObject* o = nullptr;
    if (!findObject(o)) return Fail(error).dump();
    if (!hooks_.pressPoint) return Fail("'press' needs the interface module, which this build does not have").dump();
    auto at = hooks_.pressPoint(*o, error);
    if (!at) return Fail(error).dump();
    eng::Input& in = scene_.input();
    in.FeedPointerMove(at->x, at->y);
    in.FeedMouseButton(0, true);
    Step(1);
    in.FeedMouseButton(0, false);
    Step(1);
    out["x"] = at->x;
    out["y"] = at->y;
  } else if (name == "pointer" || name == "touch") {
    auto action = Text(cmd, "action", error);
    auto x = action ? Number(cmd, "x", error) : std::nullopt;
    auto y = x ? Number(cmd, "y", error) : std::nullopt;
    if (!y) return Fail(error).dump();
    eng::Input& in = scene_.input();
    if (name == "pointer") {
      const int button = cmd.contains("button") && cmd["button"].is_number_integer() ? cmd["button"].get<int>() : 0;
      if (button < 0 || button > 2) return Fail("'button' must be 0 (left), 1 (right) or 2 (middle)").dump();
      in.FeedPointerMove(*x, *y);
      if (*action == "down")
        in.FeedMouseButton(button, true);
      else if (*action == "up")
        in.FeedMouseButton(button, false);
      else if (*action != "move")
        return Fail("'action' must be down, move or up").dump();
    } else {
      if (!cmd.contains("id") || !cmd["id"].is_number_integer()) return Fail("'id' must be a whole number").dump();
      const int id = cmd["id"].get<int>();
      eng::Input::TouchAction a;
      if (*action == "down")
        a = eng::Input::TouchAction::Down;
      else if (*action == "move")
        a = eng::Input::TouchAction::Move;
      else if (*action == "up")
        a = eng::Input::TouchAction::Up;
      else
        return Fail("'action' must be down, move or up").dump();
      in.FeedTouch(id, a, *x, *y);
    }
  } else if (name == "wheel") {
    auto notches = Number(cmd, "notches", error);
    if (!notches) return Fail(error).dump();
    scene_.input().FeedWheel(float(*notches));
  } else if (name == "key") {
    auto key = Text(cmd, "key", error);
    auto action = key ? Text(cmd, "action", error) : std::nullopt;
    if (!action) return Fail(error).dump();
    eng::Input& in = scene_.input();
    if (*action == "down") {
      in.FeedKey(*key, true);
    } else if (*action == "up") {
      in.FeedKey(*key, false);
    } else if (*action == "tap") {
      in.FeedKey(*key, true);
      Step(1);
      in.FeedKey(*key, false);
      Step(1);
    } else {
      return Fail("'action' must be down, up or tap").dump();
    }
  } else if (name == "texture") {
    eng::GameObject* o = nullptr;
    if (!findObject(o)) return Fail(error).dump();
    auto outPath = Text(cmd, "out", error);
    if (!outPath) return Fail(error).dump();
    const int slot = cmd.contains("slot") && cmd["slot"].is_number_integer() ? cmd["slot"].get<int>() : 0;
    const std::string property =
        cmd.contains("property") && cmd["property"].is_string() ? cmd["property"].get<std::string>() : "_MainTex";
    if (!hooks_.texture) return Fail("'texture' needs the renderer module, which this build does not have").dump();
    if (!hooks_.texture(*o, slot, property, *outPath, error)) return Fail(error).dump();
    out["out"] = *outPath;
  } else if (name == "screenshot") {
    auto outPath = Text(cmd, "out", error);
    if (!outPath) return Fail(error).dump();
    if (!hooks_.screenshot) return Fail("'screenshot' needs a renderer: start with --offscreen or --window").dump();
    if (!hooks_.screenshot(*outPath, error)) return Fail(error).dump();
    out["out"] = *outPath;
  } else if (name == "quit") {
    quit_ = true;
  } else {
    return Fail("unknown command '" + name + "'").dump();
  }
  return out.dump();
}

int RunDriverLoop(Driver& driver) {
  std::string line;
  while (!driver.quitRequested() && std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::cout << driver.Handle(line) << '\n' << std::flush;
  }
  return 0;
}

}  // namespace app
