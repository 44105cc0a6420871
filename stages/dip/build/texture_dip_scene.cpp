// Stage 3, the pattern dip: the stage object with TextureDipStage, the tool object with the
// SimpleDipper, and the screen: the pattern picker (a grid filled from a template once the patterns
// have loaded) and the dip button.
#include "engine/ui/button.h"
#include "engine/ui/grid_layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "stages/dip/build/dip_tools.h"
#include "scene/scene_context.h"
#include "scene/ui_builder.h"
#include "stages/dip/simple_dipper.h"
#include "stages/dip/texture_button.h"
#include "stages/dip/texture_dip_stage.h"

namespace scene {
namespace {

using eng::GameObject;
using ui::At;

constexpr int kColumns = 6;
constexpr float kCell = 92.0f;
constexpr float kGap = 10.0f;

// The picker entry every pattern button is copied from: a white tile with the pattern inset.
GameObject& PatternTemplate(eng::Scene& s, GameObject& picker) {
  GameObject& entry = ui::Panel(s, "Pattern", &picker, At({0, 0}, {0, 0}, {kCell, kCell}), glm::vec4(1.0f));
  GameObject& image = s.CreateObject("Image", &entry);
  image.AddComponent<eng::RectTransform>(ui::Fill(6));
  auto& raw = image.AddComponent<eng::RawImage>();
  raw.raycastTarget = false;
  auto& button = entry.AddComponent<dip::TextureButton>();
  button.tex = &raw;
  // The listener takes the clicked object, so each copy reaches its own TextureButton.
  entry.AddComponent<eng::Button>().onClick.AddListener([](GameObject& self) {
    if (auto* b = self.GetComponent<dip::TextureButton>()) b->Clicked();
  });
  entry.SetActive(false);
  return entry;
}

}  // namespace

eng::GameObject& BuildTextureDipStage(SceneContext& ctx) {
  eng::Scene& s = ctx.scene;
  const DipProps props = FindDipProps(s);

  GameObject& st = s.CreateObject("3 Texture Dip", &ctx.stagesRoot);
  auto& stage = st.AddComponent<dip::TextureDipStage>();
  GameObject& screen = ui::Canvas(s, "3 Texture Dip Screen", &ctx.uiRoot, 0);
  ui::Banner(s, screen, "Pattern dip");

  GameObject& tool = s.CreateObject("Texture Controller", &st);
  auto& dipper = tool.AddComponent<dip::SimpleDipper>();
  WireDipTool(ctx.data, ctx.services, props, dipper);
  dipper.liquidPaint = props.liquidPaint;

  const float gridW = kColumns * kCell + (kColumns - 1) * kGap, gridH = 2 * kCell + kGap;
  GameObject& picker = ui::Panel(s, "Patterns", &screen, At({0.5f, 0}, {0, 20}, {gridW + 28, gridH + 70}, {0.5f, 0}));
  eng::RectDesc hintRect = At({0.5f, 1}, {0, -24}, {gridW, 36});
  ui::Label(s, "Hint", &picker, "Pick a pattern", 26, ui::kInk, &hintRect);
  GameObject& grid = s.CreateObject("Grid", &picker);
  grid.AddComponent<eng::RectTransform>(At({0.5f, 0}, {0, 14}, {gridW, gridH}, {0.5f, 0}));
  auto& layout = grid.AddComponent<eng::GridLayout>();
  layout.cellSize = {kCell, kCell};
  layout.spacing = {kGap, kGap};
  layout.columns = kColumns;
  dipper.texturePicker = &picker;
  dipper.buttonTemplate = &PatternTemplate(s, picker);
  dipper.buttonParent = &grid.transform();

  GameObject& dipGroup = s.CreateObject("Dip Button", &screen);
  dipGroup.AddComponent<eng::RectTransform>(ui::Fill());
  ui::ButtonWithLabel(s, "Dip", &dipGroup, At({1, 0}, {-170, 90}, {260, 96}), "Dip it!", ui::kAction,
                      [&dipper] { dipper.DipController(); });
  dipGroup.SetActive(false);
  dipper.dipButton = &dipGroup;

  stage.bowl = props.bowl;
  stage.textureController = &tool;
  stage.canvas = &screen;
  tool.SetActive(false);
  screen.SetActive(false);
  return st;
}

}  // namespace scene
