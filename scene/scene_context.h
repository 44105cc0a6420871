#pragma once
// What the per-stage scene builders share while the workshop is built: the scene, its data, the
// program's services and the objects every stage hooks into.
#include "engine/core/scene.h"
#include "game/game_types.h"
#include "scene/scene_data.h"
#include "scene/workshop_scene.h"

class UserManager;

namespace eng {
class Texture;
}

namespace game {
class GameManager;
}

namespace scene {

struct SceneContext {
  eng::Scene& scene;
  const SceneData& data;
  const WorkshopServices& services;
  game::GameManager& gameManager;
  UserManager& user;
  eng::GameObject& uiRoot;      // "UI": every screen is a canvas under it
  eng::GameObject& stagesRoot;  // "Stages": every stage object is a child of it
  eng::GameObject& selector;    // "UI/Stage Selector", the decoration choice after cleaning
};

// Has a picture the stages ahead show (drawn when first used) drawn on a worker thread each time a
// customer is accepted, so its stage's first frame does not draw it (workshop_scene.cpp).
void PrepareWhenAccepted(game::GameManager& gm, std::shared_ptr<eng::Texture> texture);

// One builder per stage index; each makes its stage object (with its IGameStage component) under
// "Stages", its screen under "UI", and anything else the stage needs, and returns the stage object.
// They live beside each feature's logic, in its build/ folder.
eng::GameObject& BuildCharacterStage(SceneContext& ctx);   // game::kCharacterStage (customers/build)
eng::GameObject& BuildCleanStage(SceneContext& ctx);       // game::kCleanStage (stages/clean/build)
eng::GameObject& BuildColourDipStage(SceneContext& ctx);   // game::kColourDipStage (stages/dip/build)
eng::GameObject& BuildTextureDipStage(SceneContext& ctx);  // game::kTextureDipStage (stages/dip/build)
eng::GameObject& BuildSprayStage(SceneContext& ctx);       // game::kSprayStage
eng::GameObject& BuildStickerStage(SceneContext& ctx);     // game::kStickerStage (stages/stickers/build)
eng::GameObject& BuildButtonStage(SceneContext& ctx);      // game::kButtonStage (stages/buttons/build)

}  // namespace scene
