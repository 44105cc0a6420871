#pragma once
// The spray can as a scene object, for every stage that sprays: the can model with its controller,
// spray particles, spray sound, its decal brush and the hit source that fires it where the spray lands.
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
};

// Makes a can named "Spray Can" under `parent`, hidden, waiting at d.canStart; `hint` is its idle hint.
SprayCan MakeSprayCan(SceneContext& ctx, const SprayData& d, eng::GameObject& parent, eng::GameObject* hint);

}  // namespace scene
