#pragma once
// Scene values a designer tunes (markers, palettes, placements), read from scene/data/workshop.json at
// start. A missing or broken file is logged and the built-in values below are used.
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "customers/build/customers_data.h"
#include "gallery/build/gallery_data.h"
#include "game/game_types.h"
#include "stages/buttons/build/buttons_data.h"
#include "stages/clean/build/clean_data.h"
#include "stages/dip/build/dip_data.h"
#include "stages/spray/build/spray_data.h"
#include "stages/stickers/build/stickers_data.h"
#include "ui/build/ui_data.h"

namespace scene {

// Where a controller's shell (its base sits at the same origin) and its finished model stand.
struct ControllerPlacement {
  glm::vec3 shell{0.0f, 1.35f, 0.0f};
  glm::vec3 end{0.0f, 1.5f, 4.7f};  // the finished model, shown on the showcase shelf
  glm::vec3 endEuler{-60.0f, 0.0f, 0.0f};
  float endScale = 0.32f;
};

struct Placement {
  glm::vec3 position{0.0f};
  glm::vec3 euler{0.0f};
};

// Where each camera shot stands and looks.
struct Viewpoints {
  Placement character{{0, 2.75f, -3.6f}, {20, 0, 0}};
  Placement clean{{-2.6f, 3.3f, -0.05f}, {50, 90, 0}};
  Placement dip{{2.4f, 3.4f, 1.2f}, {45, 90, 0}};
  Placement textureDip{{2.5f, 3.5f, 1.2f}, {50, 90, 0}};
  Placement spray{{-2.8f, 3.0f, -0.05f}, {45, 90, 0}};
  Placement sticker{{-2.5f, 3.4f, -0.05f}, {55, 90, 0}};
  Placement delivery1{{-1.2f, 2.4f, 1.4f}, {20, 270, 0}};  // FixCam's wide shot of the room and couch
  Placement delivery2{{-3.2f, 1.5f, 1.4f}, {10, 270, 0}};  // the couch close-up
};

// One firework burst: a single shot of sparks that spread, slow, fall a little and fade.
struct FireworksData {
  int sparks = 70;                 // per burst
  glm::vec2 speed{1.4f, 2.6f};     // units per second at the start
  glm::vec2 lifetime{0.8f, 1.4f};  // seconds
  glm::vec2 size{0.05f, 0.09f};    // spark size, units
  float towardCamera = 0.9f;       // cleaning: the bursts play this far in front of the shell
  float deliveryDistance = 2.2f;   // delivery: this far in front of the first delivery camera
};

struct SceneData {
  glm::vec3 lightEuler{158, 90, 90};
  float lightIntensity = 1.0f;
  glm::vec4 lightColor{1.0f};
  glm::vec3 cameraPosition{0, 3, -7};
  glm::vec3 cameraEuler{14, 0, 0};
  float cameraFieldOfView = 50.0f;
  float cameraMinHorizontalFieldOfView = 62.0f;
  ControllerPlacement controllers[game::kControllerCount];
  Placement counter;
  Placement bench{{4.2f, 0, 1.2f}, {0, 90, 0}};
  Placement couch{{-3.4f, 0, 3.7f}, {0, 0, 0}};
  Placement showcase{{-1.6f, 1.38f, 4.82f}, {0, 0, 0}};
  CustomersData customers;  // the line, the couch, the hand copies and the character stage
  Viewpoints viewpoints;
  game::Controller startController = game::Controller::XBox;
  std::vector<glm::vec4> fireworkColors{{1, 0.4f, 0.3f, 1}, {1, 0.85f, 0.25f, 1}, {0.35f, 0.75f, 1, 1}};
  FireworksData fireworks;  // the bursts' look and where they play in view
  game::Platform platform = game::Platform::Googleplay;
  DipData dip;  // the colour and pattern dips
  ButtonsData buttons;
  CleanStageData clean;       // the clean stage and its scraping tool
  GalleryData gallery;        // the finished controllers kept and shown
  SprayData spray;            // the spray stage and its can
  StickerStageData stickers;  // the sticker stage, its stamp and its spray mode
  UiScreensData ui;           // the interface screens and their motions
};

// Parses scene data from JSON text; unknown keys are ignored, bad values keep the defaults (logged).
SceneData ParseSceneData(const std::string& json, const std::string& origin);
// Reads the file; a missing one gives the defaults with a log line.
SceneData LoadSceneData(const std::string& path);

}  // namespace scene
