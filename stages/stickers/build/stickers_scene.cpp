// Stage 5, stickers: the stage object with StickerStage, the sticker stamp (its aim point, decal brush
// and StampPainter), the spray can of spray mode with its own brush, and the screen: the palette, the
// sticker picker (filled from a template once the stickers have loaded), the done and cancel controls
// and the hints.
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/paint/paint_brushes.h"
#include "engine/paint/paintable_texture.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/grid_layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "game/game_manager.h"
#include "scene/models/controllers.h"
#include "scene/scene_context.h"
#include "scene/ui_builder.h"
#include "stages/spray/build/spray_can_scene.h"
#include "stages/stickers/build/sticker_art.h"
#include "stages/stickers/stamp_painter.h"
#include "stages/stickers/sticker_button.h"
#include "stages/stickers/sticker_stage.h"
#include "ui/build/screens_scene.h"

namespace scene {
namespace {

using eng::GameObject;
using ui::At;

// The picker's grid: room for 32 stickers down the left of the screen, clear of the controller.
constexpr int kColumns = 4;
constexpr int kRows = 8;
constexpr float kCell = 62.0f;
constexpr float kGap = 8.0f;

// The entry every sticker button is copied from: a white tile with the sticker on it.
GameObject& StickerTemplate(eng::Scene& s, GameObject& picker) {
  GameObject& entry = ui::Panel(s, "Sticker", &picker, At({0, 0}, {0, 0}, {kCell, kCell}), glm::vec4(1.0f));
  GameObject& image = s.CreateObject("Image", &entry);
  image.AddComponent<eng::RectTransform>(ui::Fill(5));
  image.AddComponent<eng::UiImage>().raycastTarget = false;
  entry.AddComponent<stickers::StickerButton>();
  // The listener takes the clicked object, so each copy reaches its own StickerButton.
  entry.AddComponent<eng::Button>().onClick.AddListener([](GameObject& self) {
    if (auto* b = self.GetComponent<stickers::StickerButton>()) b->Clicked();
  });
  entry.SetActive(false);
  return entry;
}

// The picker: a column of tiles down the left of the screen, clear of the controller.
GameObject& StickerPicker(eng::Scene& s, GameObject& screen, GameObject*& grid, GameObject*& entry) {
  const float gridW = kColumns * kCell + (kColumns - 1) * kGap, gridH = kRows * kCell + (kRows - 1) * kGap;
  GameObject& picker = ui::Panel(s, "Stickers", &screen, At({0, 0.5f}, {20, -14}, {gridW + 24, gridH + 62}, {0, 0.5f}));
  eng::RectDesc hintRect = At({0.5f, 1}, {0, -24}, {gridW, 34});
  ui::Label(s, "Hint", &picker, "Pick a sticker", 24, ui::kInk, &hintRect);
  GameObject& g = s.CreateObject("Grid", &picker);
  g.AddComponent<eng::RectTransform>(At({0.5f, 0}, {0, 14}, {gridW, gridH}, {0.5f, 0}));
  auto& layout = g.AddComponent<eng::GridLayout>();
  layout.cellSize = {kCell, kCell};
  layout.spacing = {kGap, kGap};
  layout.columns = kColumns;
  grid = &g;
  entry = &StickerTemplate(s, picker);
  return picker;
}

// A hint on a soft plate under the banner.
GameObject& HintPlate(eng::Scene& s, GameObject& screen, const char* name, float y, float width,
                      const std::string& text) {
  GameObject& plate = ui::Plate(s, name, &screen, At({0.5f, 1}, {0, y}, {width, 44}, {0.5f, 1}), {1, 1, 1, 0.75f});
  ui::Label(s, "Label", &plate, text, 22);
  plate.SetActive(false);
  return plate;
}

// The gesture hint: two fingers over the sticker's reset place moving apart and together along the
// interface's finger-hint curve (a pinch), and a plate at the bottom of the screen, clear of the
// controller, saying what each gesture does for fingers and the mouse alike. The fingers' pictures go
// while a finger is down, the whole hint at the next press.
GameObject& GestureHint(eng::Scene& s, GameObject& screen, const FingerHintData& pinch) {
  GameObject& hint = ui::Group(s, "Gesture Hint", screen);
  GameObject& plate = ui::Plate(s, "Plate", &hint, At({0.5f, 0}, {0, 24}, {560, 80}, {0.5f, 0}), {1, 1, 1, 0.8f});
  ui::Label(s, "Label", &plate, "Drag to move, pinch or scroll to resize,\ntwist, right-drag or Q / E to turn", 21);
  // The fingertips start either side of the sticker's middle (on a 1280 x 720 screen it sits 20
  // units above the screen's), the pictures hanging below their tips, and move apart by the curve.
  const glm::vec2 middle{0.0f, 20.0f}, tipInPicture{-3.0f, 44.0f}, toTip{22.0f, 8.0f};
  FingerHintData away = pinch;
  away.xAmount = -pinch.xAmount;
  away.yAmount = -pinch.yAmount;
  const struct {
    const char* name;
    glm::vec2 tip;
    const FingerHintData& motion;
  } fingers[] = {{"Finger 1", middle + toTip, pinch}, {"Finger 2", middle - toTip, away}};
  for (const auto& f : fingers) {
    AddFingerHint(s, ui::Group(s, f.name, hint), At({0.5f, 0.5f}, f.tip - tipInPicture, {96, 96}), f.motion);
  }
  hint.SetActive(false);
  return hint;
}

}  // namespace

eng::GameObject& BuildStickerStage(SceneContext& ctx) {
  eng::Scene& s = ctx.scene;
  const StickerStageData& d = ctx.data.stickers;
  game::GameManager& gm = ctx.gameManager;

  GameObject& st = s.CreateObject("5 Stickers", &ctx.stagesRoot);
  auto& stage = st.AddComponent<stickers::StickerStage>();
  GameObject& screen = ui::Canvas(s, "5 Stickers Screen", &ctx.uiRoot, 0);
  ui::Banner(s, screen, "Stickers");

  // Everything the stamp and the spray paint goes onto the shells' main textures.
  std::vector<eng::PaintableTexture*> shells;
  for (GameObject* shell : {gm.xBox, gm.playStation, gm.nSwitch}) {
    ENG_ASSERT(shell != nullptr, "the sticker stage is built after the controller shells");
    if (auto* p = shell->GetComponent<eng::PaintableTexture>()) shells.push_back(p);
  }

  // The stamp: its frame above the shells, the aim point in it, the sticker brush.
  GameObject& stampObj = s.CreateObject("Sticker Stamp", &st);
  stampObj.transform().SetPosition(d.stampOrigin);
  GameObject& aim = s.CreateObject("Aim Point", &stampObj);
  aim.transform().SetLocalPosition(d.resetPlace);
  auto& decal = stampObj.AddComponent<eng::DecalBrush>();
  decal.scale = {d.size, d.size, d.size * d.depthShare};
  decal.blend = {.mode = eng::PaintBlend::AlphaBlend, .weights = glm::vec4(1.0f)};
  decal.targets = shells;
  decal.texture = WorkshopBadgeTexture(d.iconSize);
  PrepareWhenAccepted(gm, decal.texture);
  auto& stamper = stampObj.AddComponent<stickers::StampPainter>();
  stamper.decal = &decal;
  stamper.paintPoint = &aim.transform();
  stamper.pinchLoop = &GestureHint(s, screen, ctx.data.ui.stickerHint);
  stamper.rot = d.rot;
  stamper.corner1 = d.corner1;
  stamper.corner2 = d.corner2;
  stamper.resetPlace = d.resetPlace;
  stamper.pixelsPerUnit = d.pixelsPerUnit;
  stamper.SetEnabled(false);  // the stage enables it when sticker mode starts

  // Spray mode: a can of its own with its own brush, and the spray stage's palette, which colours
  // both the brush and the jet. The palette and the can's idle hint are shown and hidden together.
  GameObject& sprayMode = ui::Group(s, "Spray Mode", screen);
  const SprayCan can = MakeSprayCan(ctx, ctx.data.spray,
                                    {.parent = &st,
                                     .screen = &sprayMode,
                                     .hintName = "Spray Hint",
                                     .hintText = "Drag over the controller to spray",
                                     .paletteTitle = "Pick a colour, then spray"});
  can.brush->targets = shells;
  GameObject* grid = nullptr;
  GameObject* entry = nullptr;
  GameObject& picker = StickerPicker(s, screen, grid, entry);
  picker.SetActive(false);

  ui::ButtonWithLabel(s, "Done", &screen, At({1, 0}, {-150, 236}, {240, 96}), "Done", ui::kAccept,
                      [&stage] { stage.End(); });
  GameObject& cancelGroup = ui::Group(s, "Cancel", screen);
  ui::ButtonWithLabel(s, "Button", &cancelGroup, At({1, 0}, {-150, 346}, {240, 80}), "Take it off", ui::kRefuse,
                      [&stage] { stage.Cancel(); });
  cancelGroup.SetActive(false);
  GameObject& tut = HintPlate(s, screen, "Hint", -166, 640, "Pick another sticker to stick this one on");

  stage.stamper = &stamper;
  stage.decal = &decal;
  stage.stickerCanvas = &screen;
  stage.colorPicker = &sprayMode;
  stage.stickerPicker = &picker;
  stage.cancelButton = &cancelGroup;
  stage.sprayCan = can.object;
  stage.tutText = &tut;
  stage.sprayP = can.brush;
  stage.buttonPref = entry;
  stage.buttonParent = &grid->transform();
  stage.defaultIcon = decal.texture;
  for (int m = 0; m < game::kControllerCount; ++m)
    stage.coveredTop[size_t(m)] = models::CoveredTop(game::Controller(m));
  screen.SetActive(false);
  return st;
}

}  // namespace scene
