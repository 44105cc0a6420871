/*
 * Overwrites a CustomersData that arrives holding its defaults, so a field missing from the JSON
 * keeps the value it had. The two lists are checked entry by entry and replaced whole or not at
 * all. The customer queue and the character stage are later built from the result.
 */
#include "customers/build/customers_data.h"

#include <nlohmann/json.hpp>

#include "scene/json_fields.h"

namespace scene {

void ParseCustomersData(const nlohmann::json& section, CustomersData& d, const std::string& origin) {
  if (!section.is_object()) {
    eng::LogError("scene", origin + ": 'customers' must be an object; keeping the defaults");
    return;
  }
  const JsonFields f(section, "customers", origin);
  f.Vec<3>("euler", d.euler);
  f.Vec<3>("offPosition", d.offPosition);
  f.Vec<3>("couchSeat1", d.couchSeat1);
  f.Vec<3>("couchSeat2", d.couchSeat2);
  if (f.Has("positions")) {
    // Places gather in a local list, so one bad entry, or only three good ones, leaves d.positions
    // untouched. Four are needed because CharacterQueue uses positions[3] as the back of the line.
    std::vector<glm::vec3> places;
    bool bad = !section["positions"].is_array();
    if (!bad) {
      for (const auto& p : section["positions"]) {
        if (!JsonFields::Numbers(p, 3)) {
          bad = true;
          break;
        }
        places.push_back({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()});
      }
    }
    if (bad || places.size() < 4)
      f.Bad("positions", "a list of at least four places of 3 numbers");
    else
      d.positions = places;
  }
  if (f.Has("handCopies") && section["handCopies"].is_object()) {
    const nlohmann::json& copies = section["handCopies"];
    for (int i = 0; i < game::kControllerCount; ++i) {
      const char* name = game::ControllerName(game::Controller(i));
      if (!copies.contains(name) || !copies[name].is_object()) continue;
      const JsonFields h(copies[name], std::string("customers.handCopies.") + name, origin);
      // A plain number means a uniform scale: 0.25 becomes (0.25, 0.25, 0.25). Anything else is
      // read as three numbers.
      if (h.Has("scale") && copies[name]["scale"].is_number()) {
        d.handCopies[i].scale = glm::vec3(copies[name]["scale"].get<float>());
      } else {
        h.Vec<3>("scale", d.handCopies[i].scale);
      }
      h.Vec<3>("euler", d.handCopies[i].euler);
      h.Vec<3>("position", d.handCopies[i].position);
    }
  }
  if (f.Has("queuedControllers")) {
    std::vector<game::Controller> list;
    bool bad = !section["queuedControllers"].is_array();
    if (!bad) {
      for (const auto& e : section["queuedControllers"]) {
        game::Controller m;
        // The string test must come first, because get<std::string> throws on any other JSON type.
        if (!e.is_string() || !game::ParseController(e.get<std::string>(), m)) {
          bad = true;
          break;
        }
        list.push_back(m);
      }
    }
    // An empty list is refused too, since successive customers cycle through it.
    if (bad || list.empty())
      f.Bad("queuedControllers", "a non-empty list of model names (XBox, Playstation, NintendoSwitch)");
    else
      d.queuedControllers = list;
  }
  f.Int("colourLayers", d.colourLayers, 0, 16);
  f.Float("counterYaw", d.counterYaw, -360.0f, 360.0f);
  f.Vec<4>("baseStartColor", d.baseStartColor);
}

}  // namespace scene
