#pragma once
// Builds the one scene of the game: the managers, camera, light, controller models, stages and their
// screens, wired together with the values from scene/data. The only place (with app/) that knows
// every subsystem.
#include <string>

#include "engine/core/scene.h"
#include "scene/scene_data.h"

namespace eng {
class Settings;
class AudioSystem;
}  // namespace eng

struct NetServices;

namespace scene {

// What the scene needs from the program; the program owns all of it and keeps it alive longer than
// the scene.
struct WorkshopServices {
  eng::Settings* settings = nullptr;  // required
  eng::AudioSystem* audio = nullptr;  // optional: silent without it
  const NetServices* net = nullptr;   // optional: without it no telemetry or remote configuration
  std::string assetRoot;              // folder holding assets/ and scene/data/
  std::string dataDir;                // the user's data folder (the gallery lives there); empty: none
  std::string shareDir;               // where share cards are written
};

// Builds the workshop into an empty scene and ends the build (create, enable and start run).
void BuildWorkshop(eng::Scene& scene, const WorkshopServices& services);

}  // namespace scene
