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
  eng::GameObject& banner = ui::Panel(s, "Banner", &screen, ui::At({0.5f, 1}, {0, -92}, {500, 64}, {0.5f, 1}));
  ui::Label(s, "Title", &banner, title, 32);
  if (addControls) addControls(ctx, screen);
  screen.SetActive(false);
  return st;
}

}  // namespace scene
