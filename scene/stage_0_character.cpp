// Stage 0, the customer at the counter (a stand-in until the character stage is built).
#include "game/game_manager.h"
#include "scene/scene_context.h"
#include "scene/ui_builder.h"

namespace scene {

eng::GameObject& BuildCharacterStage(SceneContext& ctx) {
  return BuildPlaceholderStage(ctx, "0 Character", "A new customer!", game::GameState::SelectCharacter,
                               [](SceneContext& c, eng::GameObject& screen) {
                                 // The click handlers run long after the builder's context is
                                 // gone, so they capture the manager itself and not c.
                                 game::GameManager& gm = c.gameManager;
                                 // Anchored to the bottom centre: 240 wide at 150 to either side
                                 // leaves a gap of 60 between the two buttons.
                                 ui::ButtonWithLabel(c.scene, "Accept", &screen, ui::At({0.5f, 0}, {-150, 90}, {240, 96}),
                                                     "Accept", ui::kAccept, [&gm] { gm.SelectStage(1); });
                                 ui::ButtonWithLabel(c.scene, "Refuse", &screen, ui::At({0.5f, 0}, {150, 90}, {240, 96}),
                                                     "Refuse", ui::kRefuse, [&gm] {
                                                       // Steps through the controllers in enum order and
                                                       // wraps: 0, 1, 2, then 0 again. The 3 must match the
                                                       // number of controllers.
                                                       gm.SetController(game::Controller((int(gm.controller) + 1) % 3));
                                                     });
                               });
}

}  // namespace scene
