#pragma once
// Scene values of the customers, the "customers" section of scene/data/workshop.json: the places in
// the line, the leaving point and couch seats, how the hand copies sit, and the character stage's
// model list, colour layers and fresh base colour.
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

#include "game/game_types.h"

namespace scene {

// How a finished-controller copy sits in a customer's hand anchor.
struct HandCopyPlacement {
  glm::vec3 scale{0.2f};
  glm::vec3 euler{0.0f};
  glm::vec3 position{0.0f};
};

struct CustomersData {
  std::vector<glm::vec3> positions{{0.3f, 0, 1.2f}, {0.75f, 0, 2.05f}, {1.2f, 0, 2.9f}, {1.65f, 0, 3.75f}};
  glm::vec3 euler{0, 90, 0};
  glm::vec3 offPosition{3.2f, 0, -1.6f};                 // where a leaving customer walks to
  glm::vec3 couchSeat1{-5.25f, 0, 0.6f};                 // the served customer's seat (on the floor below the hips)
  glm::vec3 couchSeat2{-5.25f, 0, 2.2f};                 // the seat of the customer from the back of the line
  HandCopyPlacement handCopies[game::kControllerCount];  // by controller model
  // The model each successive customer brings (cycled), the number of colour layers (shell materials
  // after the first) reset for each customer, and a fresh base's button colour.
  std::vector<game::Controller> queuedControllers{game::Controller::XBox, game::Controller::Playstation,
                                                  game::Controller::NintendoSwitch};
  int colourLayers = 2;
  float counterYaw = 0.0f;  // degrees: how every model lies on the counter while it waits
  glm::vec4 baseStartColor{0.93f, 0.93f, 0.95f, 1.0f};
};

// Reads the "customers" section; bad values keep the defaults and are logged with `origin`.
void ParseCustomersData(const nlohmann::json& section, CustomersData& out, const std::string& origin);

}  // namespace scene
