// Stage 1, cleaning (a stand-in until the clean stage is built): finishing shows the selector.
#include "scene/scene_context.h"
#include "scene/ui_builder.h"

namespace scene {

eng::GameObject& BuildCleanStage(SceneContext& ctx) {
  return BuildPlaceholderStage(ctx, "1 Clean", "Scrape off the dirt", game::GameState::CleanController,
                               [](SceneContext& c, eng::GameObject& screen) {
                                 eng::GameObject& selector = c.selector;
                                 ui::ButtonWithLabel(c.scene, "Done", &screen, ui::At({0.5f, 0}, {0, 90}, {280, 96}),
                                                     "All clean!", ui::kAccept, [&selector] { selector.SetActive(true); });
                               });
}

}  // namespace scene
