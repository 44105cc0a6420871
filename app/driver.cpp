#include "app/driver.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/event_pump.h"
#include "content/user_manager.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/crypto.h"
#include "engine/platform/settings.h"
#include "engine/platform/url_opener.h"
#include "gallery/gallery_keeper.h"
#include "game/game_manager.h"

namespace app {
namespace {

using Json = nlohmann::ordered_json;

// A command the driver refuses: thrown by the argument readers, answered as "ok": false.
struct Refusal {
  std::string error;
};

Json Vec(const glm::vec3& v) { return Json::array({v.x, v.y, v.z}); }

// The last sounds started, oldest first: name, game time, frame and source object of each.
Json RecentSounds(eng::Scene& scene) {
  Json list = Json::array();
  if (const eng::AudioSystem* audio = scene.GetService<eng::AudioSystem>()) {
    for (const eng::SoundStart& s : audio->recent()) {
      list.push_back({{"name", s.name}, {"time", s.time}, {"frame", s.frame}, {"source", s.source}});
    }
  }
  return list;
}

Json Fail(const std::string& error) {
  Json j;
  j["ok"] = false;
  j["error"] = error;
  return j;
}

// Any answer is valid JSON: text that is not UTF-8 (object names cannot be, but a broken error text
// could) is dumped with replacement characters rather than throwing.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string Quoted(const char* key) { return std::string("'") + key + "'"; }

// A required text field.
std::string Text(const Json& cmd, const char* key) {
  auto it = cmd.find(key);
  if (it == cmd.end() || !it->is_string()) throw Refusal{Quoted(key) + " must be given as text"};
  return it->get<std::string>();
}

// An optional text field: def when absent, refused when present but not text.
std::string Text(const Json& cmd, const char* key, const char* def) {
  return cmd.contains(key) ? Text(cmd, key) : std::string(def);
}

// A required whole number in [lo, hi]. Numbers with a fraction, text, and values past the range are
// refused rather than rounded, coerced or wrapped.
int64_t Whole(const Json& cmd, const char* key, int64_t lo, int64_t hi) {
  auto it = cmd.find(key);
  const std::string range = " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  if (it == cmd.end() || !it->is_number_integer()) throw Refusal{Quoted(key) + range};
  if (it->is_number_unsigned()) {
    const uint64_t u = it->get<uint64_t>();
    if (hi < 0 || u > uint64_t(hi) || int64_t(u) < lo) throw Refusal{Quoted(key) + range};
    return int64_t(u);
  }
  const int64_t v = it->get<int64_t>();
  if (v < lo || v > hi) throw Refusal{Quoted(key) + range};
  return v;
}

// A required number in [lo, hi] (finite by construction).
double Number(const Json& cmd, const char* key, double lo, double hi) {
  auto it = cmd.find(key);
  if (it == cmd.end() || !it->is_number()) throw Refusal{Quoted(key) + " must be given as a number"};
  const double v = it->get<double>();
  if (!(v >= lo && v <= hi)) {
    char range[64];
    std::snprintf(range, sizeof range, " must be a number from %g to %g", lo, hi);
    throw Refusal{Quoted(key) + range};
  }
  return v;
}

// A screen coordinate, within the bounds the window's events are held to as well.
float Coordinate(const Json& cmd, const char* key) {
  return float(Number(cmd, key, -kMaxScreenCoordinate, kMaxScreenCoordinate));
}

eng::GameObject& Object(eng::Scene& scene, const Json& cmd) {
  const std::string path = Text(cmd, "path");
  eng::GameObject* o = scene.Find(path);
  if (!o) throw Refusal{"no object at path '" + path + "'"};
  return *o;
}

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n = 0;  // continuation bytes
    uint32_t cp = 0, min = 0;
    if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1Fu, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0Fu, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07u, min = 0x10000;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// A stored value as the "settings" answer gives it: the text itself, or, for bytes that are not UTF-8
// (a damaged record, raw image bytes), {"base64": "..."} so nothing is lost or mangled.
Json StoredValue(const std::string& v) {
  if (IsUtf8(v)) return v;
  return Json{{"base64", eng::Base64Encode(v)}};
}

}  // namespace

// The commands, one handler each; a handler fills `out` (which already holds "ok": true) or throws a
// Refusal. Add a command by writing its handler and one line in kCommands.
struct DriverCommands {
  using Handler = void (*)(Driver&, const Json& cmd, Json& out);
  struct Entry {
    std::string_view name;
    Handler run;
  };

  // The fields of the "state" answer, in answer order. Add a field with one line here.
  struct StateField {
    const char* name;
    Json (*read)(Driver&);
  };
  static constexpr StateField kStateFields[] = {
      {"gameState", [](Driver&) { return Json(game::GameStateName(game::GameManager::gameState)); }},
      {"stage",
       [](Driver&) {
         return Json(game::GameManager::instance ? game::GameManager::instance->currentStageIndex() : -1);
       }},
      {"controller",
       [](Driver&) {
         return Json(game::GameManager::instance ? game::ControllerName(game::GameManager::instance->controller)
                                                 : "none");
       }},
      {"coins", [](Driver&) { return Json(UserManager::instance ? UserManager::instance->data.money : 0); }},
      {"screens",
       [](Driver& d) {
         Json screens = Json::array();
         if (eng::GameObject* ui = d.scene_.Find("UI"))
           for (eng::GameObject* k : ui->children())
             if (k->activeInHierarchy()) screens.push_back(k->name());
         return screens;
       }},
      {"sounds", [](Driver& d) { return RecentSounds(d.scene_); }},
      {"lastOpenedUrl",
       [](Driver& d) {
         const eng::UrlOpener* urls = d.scene_.GetService<eng::UrlOpener>();
         return Json(urls ? urls->lastOpened() : std::string());
       }},
      {"time", [](Driver& d) { return Json(d.scene_.time().time); }},
      {"recording", [](Driver& d) { return d.hooks_.recording ? Json(d.hooks_.recording()) : Json(); }},
      {"gallery",
       [](Driver& d) {
         eng::GameObject* o = d.scene_.Find("Managers/Gallery");
         auto* keeper = o ? o->GetComponent<gallery::GalleryKeeper>() : nullptr;
         return Json(keeper ? keeper->count() : 0);
       }},
  };

  static void Step(Driver& d, const Json& cmd, Json& out) {
    int frames = 1;
    if (cmd.contains("frames")) {
      frames = int(Whole(cmd, "frames", 0, 1000000));
    } else if (cmd.contains("seconds")) {
      frames = int(std::lround(Number(cmd, "seconds", 0, 100000) / d.frameTime_));
    }
    d.Step(frames);
    out["time"] = d.scene_.time().time;
    out["frame"] = d.scene_.time().frameCount;
  }

  static void Objects(Driver& d, const Json&, Json& out) {
    Json paths = Json::array();
    d.scene_.ForEachObject([&](eng::GameObject& o) { paths.push_back(o.Path()); });
    out["objects"] = paths;
  }

  static void ObjectInfo(Driver& d, const Json& cmd, Json& out) {
    eng::GameObject& o = Object(d.scene_, cmd);
    const eng::Transform& t = o.transform();
    out["path"] = o.Path();
    out["activeSelf"] = o.activeSelf();
    out["activeInHierarchy"] = o.activeInHierarchy();
    out["position"] = Vec(t.position());
    out["localPosition"] = Vec(t.localPosition());
    out["eulerAngles"] = Vec(t.eulerAngles());
    out["localEulerAngles"] = Vec(t.localEulerAngles());
    out["localScale"] = Vec(t.localScale());
    out["lossyScale"] = Vec(t.lossyScale());
    out["parent"] = o.parent() ? Json(o.parent()->Path()) : Json(nullptr);
    Json comps = Json::array();
    for (const auto& c : o.components()) comps.push_back(c->TypeName());
    out["components"] = comps;
    Json kids = Json::array();
    for (eng::GameObject* k : o.children()) kids.push_back(k->name());
    out["children"] = kids;
  }

  static void State(Driver& d, const Json&, Json& out) {
    for (const StateField& f : kStateFields) out[f.name] = f.read(d);
  }

  static void Settings(Driver& d, const Json&, Json& out) {
    if (d.hooks_.beforeSettings) d.hooks_.beforeSettings();
    Json s = Json::object();
    for (const auto& [k, v] : d.settings_.All()) s[k] = StoredValue(v);
    out["settings"] = s;
  }

  static void Press(Driver& d, const Json& cmd, Json& out) {
    eng::GameObject& o = Object(d.scene_, cmd);
    if (!d.hooks_.pressPoint) throw Refusal{"'press' needs the interface module, which this build does not have"};
    std::string error;
    auto at = d.hooks_.pressPoint(o, error);
    if (!at) throw Refusal{error};
    eng::Input& in = d.scene_.input();
    in.FeedPointerMove(at->x, at->y);
    in.FeedMouseButton(0, true);
    d.Step(1);
    in.FeedMouseButton(0, false);
    d.Step(1);
    out["x"] = at->x;
    out["y"] = at->y;
  }

  static void Where(Driver& d, const Json& cmd, Json& out) {
    eng::GameObject& o = Object(d.scene_, cmd);
    if (!d.hooks_.locate)
      throw Refusal{"'where' needs the renderer and interface modules, which this build does not have"};
    std::string error;
    auto spot = d.hooks_.locate(o, error);
    if (!spot) throw Refusal{error};
    out["x"] = spot->point.x;
    out["y"] = spot->point.y;
    out["kind"] = spot->control ? "control" : "object";
    if (spot->control) out["pressable"] = spot->pressable;
    out["screen"] = Json::array({spot->screen.x, spot->screen.y});
  }

  static void Pointer(Driver& d, const Json& cmd, Json&) {
    const std::string action = Text(cmd, "action");
    const float x = Coordinate(cmd, "x"), y = Coordinate(cmd, "y");
    // 0 left (the default), 1 right (twists a sticker), 2 middle.
    const int button = cmd.contains("button") ? int(Whole(cmd, "button", 0, 2)) : 0;
    if (action != "down" && action != "move" && action != "up") throw Refusal{"'action' must be down, move or up"};
    eng::Input& in = d.scene_.input();
    in.FeedPointerMove(x, y);
    if (action != "move") in.FeedMouseButton(button, action == "down");
  }

  static void Wheel(Driver& d, const Json& cmd, Json&) {
    d.scene_.input().FeedWheel(float(Number(cmd, "notches", -1000, 1000)));
  }

  static void Touch(Driver& d, const Json& cmd, Json&) {
    const std::string action = Text(cmd, "action");
    const float x = Coordinate(cmd, "x"), y = Coordinate(cmd, "y");
    const int id = int(Whole(cmd, "id", 0, INT32_MAX));
    eng::Input::TouchAction a;
    if (action == "down")
      a = eng::Input::TouchAction::Down;
    else if (action == "move")
      a = eng::Input::TouchAction::Move;
    else if (action == "up")
      a = eng::Input::TouchAction::Up;
    else
      throw Refusal{"'action' must be down, move or up"};
    d.scene_.input().FeedTouch(id, a, x, y);
  }

  static void Key(Driver& d, const Json& cmd, Json&) {
    const std::string key = Text(cmd, "key");
    const std::string action = Text(cmd, "action");
    eng::Input& in = d.scene_.input();
    if (action == "down") {
      in.FeedKey(key, true);
    } else if (action == "up") {
      in.FeedKey(key, false);
    } else if (action == "tap") {
      in.FeedKey(key, true);
      d.Step(1);
      in.FeedKey(key, false);
      d.Step(1);
    } else {
      throw Refusal{"'action' must be down, up or tap"};
    }
  }

  static void Texture(Driver& d, const Json& cmd, Json& out) {
    eng::GameObject& o = Object(d.scene_, cmd);
    const std::string outPath = Text(cmd, "out");
    const int slot = cmd.contains("slot") ? int(Whole(cmd, "slot", 0, 255)) : 0;
    const std::string property = Text(cmd, "property", "_MainTex");
    if (!d.hooks_.texture) throw Refusal{"'texture' needs the renderer module, which this build does not have"};
    std::string error;
    if (!d.hooks_.texture(o, slot, property, outPath, error)) throw Refusal{error};
    out["out"] = outPath;
  }

  static void Screenshot(Driver& d, const Json& cmd, Json& out) {
    const std::string outPath = Text(cmd, "out");
    if (!d.hooks_.screenshot) throw Refusal{"'screenshot' needs a renderer: start with --offscreen or --window"};
    std::string error;
    if (!d.hooks_.screenshot(outPath, error)) throw Refusal{error};
    out["out"] = outPath;
  }

  static void Quit(Driver& d, const Json&, Json&) { d.quit_ = true; }

  static constexpr Entry kCommands[] = {
      {"step", &Step},   {"objects", &Objects}, {"object", &ObjectInfo},     {"state", &State}, {"settings", &Settings},
      {"press", &Press}, {"where", &Where},     {"pointer", &Pointer},       {"touch", &Touch}, {"wheel", &Wheel},
      {"key", &Key},     {"texture", &Texture}, {"screenshot", &Screenshot}, {"quit", &Quit},
  };

  static Handler Find(std::string_view name) {
    for (const Entry& e : kCommands)
      if (e.name == name) return e.run;
    return nullptr;
  }
};

Driver::Driver(eng::Scene& scene, eng::Settings& settings, double frameTime, DriverHooks hooks)
    : scene_(scene), settings_(settings), frameTime_(frameTime), hooks_(std::move(hooks)) {}

void Driver::Step(int frames) {
  for (int i = 0; i < frames; ++i) scene_.Step(frameTime_);
}

std::string Driver::Handle(const std::string& line) {
  std::string name = "?";
  try {
    // The JSON reader stops at a NUL byte as at the end of the text, so whatever followed would be
    // dropped unseen: such a line is refused as a whole.
    if (line.find('\0') != std::string::npos) throw Refusal{"the line holds a NUL byte"};
    const Json cmd = Json::parse(line, nullptr, false);
    if (cmd.is_discarded()) throw Refusal{"malformed JSON: the line is not a JSON value"};
    if (!cmd.is_object()) throw Refusal{"a command must be a JSON object"};
    auto nameIt = cmd.find("cmd");
    if (nameIt == cmd.end() || !nameIt->is_string()) throw Refusal{"missing \"cmd\" text"};
    name = nameIt->get<std::string>();
    const DriverCommands::Handler run = DriverCommands::Find(name);
    if (!run) throw Refusal{"unknown command '" + name + "'"};
    Json out;
    out["ok"] = true;
    run(*this, cmd, out);
    return Dump(out);
  } catch (const Refusal& r) {
    return Dump(Fail(r.error));
  } catch (const std::exception& e) {
    // A fault of the game or of a hook: reported, and the driver goes on with the next line.
    eng::LogError("driver", "'" + name + "' failed: " + e.what());
    return Dump(Fail("'" + name + "' failed inside the game: " + e.what()));
  } catch (...) {
    eng::LogError("driver", "'" + name + "' failed with an unknown exception");
    return Dump(Fail("'" + name + "' failed inside the game"));
  }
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
