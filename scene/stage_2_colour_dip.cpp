// Stage 2, a decoration (a stand-in until the stage is built): finishing selects stage 6.
#include "game/game_manager.h"
#include "scene/scene_context.h"
#include "scene/ui_builder.h"

namespace scene {

eng::GameObject& BuildColourDipStage(SceneContext& ctx) {
  return BuildPlaceholderStage(ctx, "2 Colour Dip", "Colour dip", game::GameState::DipColors, [](SceneContext& c, eng::GameObject& screen) {
    game::GameManager& gm = c.gameManager;
    ui::ButtonWithLabel(c.scene, "Done", &screen, ui::At({0.5f, 0}, {0, 90}, {280, 96}), "Looks great!", ui::kAccept,
                        [&gm] { gm.SelectStage(6); });
  });
}

}  // namespace scene
