#include "ui/build/screens_scene.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/screen_fit.h"
#include "engine/ui/ui_image.h"
#include "game/game_manager.h"
#include "scene/ui_builder.h"
#include "ui/settings_panel.h"

namespace scene {
namespace {

// The rating pop-up belongs between a delivery and the next customer: once any other stage begins
// (a debug key, say), it goes at once instead of staying over that stage.
class HideOutsideStages : public eng::Component {
 public:
  std::vector<int> stages;

 protected:
  void OnUpdate() override {
    const game::GameManager* gm = game::GameManager::instance;
    if (!gm) return;
    const int now = gm->currentStageIndex();
    if (std::find(stages.begin(), stages.end(), now) == stages.end()) gameObject().SetActive(false);
  }
};

}  // namespace

eng::GameObject& ModalCanvas(eng::Scene& s, const std::string& name, eng::GameObject& uiRoot, int sortOrder) {
  eng::GameObject& canvas = ui::Canvas(s, name, &uiRoot, sortOrder);
  canvas.GetComponent<eng::Canvas>()->desc.modal = true;
  eng::GameObject& dim = s.CreateObject("Dim", &canvas);
  dim.AddComponent<eng::RectTransform>(ui::Fill());
  dim.AddComponent<eng::UiImage>().color = {0.05f, 0.04f, 0.08f, 0.45f};
  return canvas;
}

std::optional<eng::UiRect> ControllerOnScreen(eng::Scene& s, const game::GameManager& gm) {
  eng::Transform* shell = gm.GetCurrentControllerTransform();
  const eng::Camera* camera = eng::Camera::Main(s);
  const auto* renderer = shell ? shell->gameObject().GetComponent<eng::MeshRenderer>() : nullptr;
  if (!camera || !renderer || !renderer->mesh() || !shell->gameObject().activeInHierarchy()) return std::nullopt;
  const glm::vec3 lo = renderer->mesh()->boundsMin(), hi = renderer->mesh()->boundsMax();
  eng::UiRect r{glm::vec2(1e9f), glm::vec2(-1e9f)};
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec3 local{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z};
    const glm::vec3 p = camera->WorldToScreenPoint(shell->TransformPoint(local));
    if (p.z <= 0.0f) return std::nullopt;
    r.min = glm::min(r.min, glm::vec2(p));
    r.max = glm::max(r.max, glm::vec2(p));
  }
  return r;
}

void FitCard(eng::GameObject& card, glm::vec2 size) {
  auto& fit = card.AddComponent<eng::ScreenFit>();
  fit.fitSize = size;
  fit.animatedScale = true;
}

void BuildScreens(SceneContext& ctx) {
  eng::GameObject& rate = BuildRatePanel(ctx);
  // Opened by the delivery of stage 6, shown over the next customer at stage 0.
  rate.AddComponent<HideOutsideStages>().stages = {0, 6};
  eng::GameObject& terms = BuildTermsPage(ctx);
  BuildSettings(ctx);
  BuildTips(ctx);
  AttachMotions(ctx);
  // The settings wait while the terms page asks to be answered.
  if (eng::GameObject* gear = ctx.scene.Find("UI/HUD/Settings")) {
    if (auto* settings = gear->GetComponent<screens::SettingsPanel>()) {
      settings->canOpen = [&terms] { return !terms.activeSelf(); };
    }
  }
}

}  // namespace scene
