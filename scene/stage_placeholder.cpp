#include "engine/ui/text.h"
#include "game/placeholder_stage.h"
#include "scene/scene_context.h"
#include "scene/ui_builder.h"

namespace scene {

eng::GameObject& BuildPlaceholderStage(SceneContext& ctx, const char* name, const char* title,
                                       std::optional<game::GameState> broadcast,
                                       void (*addControls)(SceneContext& ctx, eng::GameObject& screen)) {
  eng::Scene& s = ctx.scene;
  eng::GameObject& st = s.CreateObject(name, &ctx.stagesRoot);
  eng::GameObject& screen = ui::Canvas(s, std::string(name) + " Screen", &ctx.uiRoot, 0);
  auto& stage = st.AddComponent<game::PlaceholderStage>();
  stage.screen = &screen;
  stage.broadcast = broadcast;
  ui::Banner(s, screen, title);
  if (addControls) addControls(ctx, screen);
  // Hidden last, whatever controls were added; the caller gets the stage, not the screen.
  screen.SetActive(false);
  return st;
}

}  // namespace scene
