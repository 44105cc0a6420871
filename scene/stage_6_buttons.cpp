// Stage 6, buttons and hand-back (a stand-in until the button stage is built): finishing serves the
// customer and goes back to stage 0.
#include "game/game_manager.h"
#include "scene/scene_context.h"
#include "scene/ui_builder.h"

namespace scene {

eng::GameObject& BuildButtonStage(SceneContext& ctx) {
  return BuildPlaceholderStage(ctx, "6 Buttons", "Pick the buttons", std::nullopt,
                               [](SceneContext& c, eng::GameObject& screen) {
                                 game::GameManager& gm = c.gameManager;
                                 ui::ButtonWithLabel(c.scene, "Done", &screen, ui::At({0.5f, 0}, {0, 90}, {280, 96}),
                                                     "Hand it back", ui::kAction, [&gm] { gm.SelectStage(0); });
                               });
}

}  // namespace scene
