#pragma once
// The spray can as a scene object, for every stage that sprays: the can model with its controller,
// spray particles, spray sound, its decal brush and the hit source that fires it where the spray lands,
// together with the can's idle hint and the palette the player picks its colours on.
#include <functional>
#include <string>

#include <glm/vec4.hpp>

#include "scene/scene_context.h"
#include "stages/spray/build/spray_data.h"

namespace eng {
class DecalBrush;
class GameObject;
class ParticleSystem;
}  // namespace eng

namespace spray {
class SprayController;
}

namespace scene {

struct SprayCan {
  eng::GameObject* object = nullptr;
  spray::SprayController* controller = nullptr;
  eng::DecalBrush* brush = nullptr;  // the can's own brush: its colour is the colour sprayed
  eng::ParticleSystem* particles = nullptr;
  eng::GameObject* hint = nullptr;     // the idle hint, shown until the first drag
  eng::GameObject* palette = nullptr;  // the palette row, "Colours"

  // Sprays `c` from now on: the brush's colour and the jet's.
  void SetColour(glm::vec4 c) const;
};

struct SprayCanDesc {
  eng::GameObject* parent = nullptr;  // the can's object goes under it (required)
  eng::GameObject* screen = nullptr;  // the hint and the palette go on it (required)
  std::string hintName = "Hint";      // the hint plate's object
  std::string hintText;               // what the hint says
  std::string paletteTitle = "Pick a colour";
  // Palette button i runs it; none: the can sprays colour i (noted as the player's choice).
  std::function<void(int)> onColour;
};

// Makes a can named "Spray Can" under desc.parent, hidden, waiting at d.canStart and aiming its paint
// under the finger; its idle hint plate under the screen's banner; and the palette "Colours" of
// d.colors at the screen's bottom.
SprayCan MakeSprayCan(SceneContext& ctx, const SprayData& d, const SprayCanDesc& desc);

}  // namespace scene
