// Stage 6, buttons and hand-back: the stage object with ButtonStage, its screen (the picker of button
// sets, a grid filled from a template once the sets have loaded, and the finish choice), and the coin
// pictures of the payout on a canvas of their own above every screen, so they keep flying into the
// balance after the stage has ended.
#include <algorithm>
#include <cmath>
#include <string>

#include "customers/character_queue.h"
#include "engine/audio/audio.h"
#include "engine/core/image.h"
#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/grid_layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen_fit.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"
#include "game/camera_controller.h"
#include "scene/scene_context.h"
#include "scene/ui_builder.h"
#include "stages/buttons/button_button.h"
#include "stages/buttons/button_stage.h"

namespace scene {
namespace {

using eng::GameObject;
using ui::At;

constexpr int kLandscapeColumns = 3;
constexpr int kPortraitColumns = 6;
constexpr int kMaxSets = 12;  // the picker is sized for this many sets
constexpr float kCell = 92.0f;
constexpr float kGap = 10.0f;
constexpr float kCoinSize = 56.0f;

// A gold coin: a disc with a darker rim and a raised inner ring, alpha-edged.
eng::Image DrawCoin(int size) {
  eng::Image img(size, size);
  const float r = float(size) * 0.5f;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float dx = float(x) + 0.5f - r, dy = float(y) + 0.5f - r;
      const float d = std::sqrt(dx * dx + dy * dy) / r;  // 0 centre, 1 edge
      if (d > 1.0f) continue;
      const float alpha = std::clamp((1.0f - d) * float(size) * 0.5f, 0.0f, 1.0f);
      // Lit from the top left: brighter there, darker towards the bottom right.
      const float shade = 0.85f + 0.15f * (-dx + dy) / r;
      glm::vec3 c = d > 0.86f   ? glm::vec3(0.80f, 0.55f, 0.10f)
                    : d > 0.72f ? glm::vec3(1.0f, 0.86f, 0.30f)
                                : glm::vec3(0.98f, 0.76f, 0.18f);
      c = glm::clamp(c * shade, glm::vec3(0.0f), glm::vec3(1.0f));
      auto u = [](float v) { return uint8_t(std::lround(v * 255.0f)); };
      img.At(x, y) = {u(c.r), u(c.g), u(c.b), u(alpha)};
    }
  }
  return img;
}

// The picker entry every button-set entry is copied from: a frame (dark when the set is the chosen one)
// around a tile in the set's button colour, with the set's icon sheet on it as the base shows it. Each
// part has its own size, so the rounded corners are drawn for that size and stay crisp.
GameObject& SetTemplate(eng::Scene& s, GameObject& grid) {
  constexpr float kFrame = 6.0f, kIconInset = 10.0f;
  GameObject& entry = ui::Panel(s, "Button Set", &grid, At({0, 0}, {0, 0}, {kCell, kCell}), glm::vec4(1.0f));
  const float tileSize = kCell - 2 * kFrame;
  GameObject& card = ui::Panel(s, "Card", &entry, At({0.5f, 0.5f}, {0, 0}, {tileSize, tileSize}), glm::vec4(1.0f));
  card.GetComponent<eng::UiImage>()->raycastTarget = false;
  GameObject& icon = s.CreateObject("Icon", &card);
  const float iconSize = tileSize - 2 * kIconInset;
  icon.AddComponent<eng::RectTransform>(At({0.5f, 0.5f}, {0, 0}, {iconSize, iconSize}));
  auto& iconImage = icon.AddComponent<eng::UiImage>();
  iconImage.raycastTarget = false;
  auto& button = entry.AddComponent<buttons::ButtonButton>();
  button.frame = entry.GetComponent<eng::UiImage>();
  button.bg = card.GetComponent<eng::UiImage>();
  button.icon = &iconImage;
  button.frameColor = {1.0f, 1.0f, 1.0f, 1.0f};
  button.chosenColor = ui::kInk;
  // The listener takes the clicked object, so each copy reaches its own ButtonButton.
  entry.AddComponent<eng::Button>().onClick.AddListener([](GameObject& self) {
    if (auto* b = self.GetComponent<buttons::ButtonButton>()) b->Clicked();
  });
  entry.SetActive(false);
  return entry;
}

// The payout: where the coins appear and the coin pictures themselves, all hidden until a payout.
void BuildCoins(eng::Scene& s, const SceneData& data, GameObject& uiRoot, buttons::ButtonStage& stage) {
  GameObject& payout = ui::Canvas(s, "Payout", &uiRoot, 40);
  GameObject& start = s.CreateObject("Start", &payout);
  stage.buttonPos = &start.AddComponent<eng::RectTransform>(At({0.5f, 0.5f}, {0, -40}, {kCoinSize, kCoinSize}));
  const eng::Sprite coin{.texture = eng::Texture::FromImage(DrawCoin(64), {.wrap = eng::TextureWrap::Clamp}),
                         .rect = {}};
  coin.texture->name = "coin";
  for (int i = 0; i < data.buttons.coinCount; ++i) {
    GameObject& c = s.CreateObject("Coin " + std::to_string(i + 1), &payout);
    auto& rect = c.AddComponent<eng::RectTransform>(At({0.5f, 0.5f}, {0, -40}, {kCoinSize, kCoinSize}));
    auto& image = c.AddComponent<eng::UiImage>();
    image.sprite = coin;
    image.raycastTarget = false;
    c.SetActive(false);
    stage.coins.push_back(&rect);
  }
  GameObject* balance = s.Find("UI/HUD/Coins/Icon");
  if (balance) stage.coinTarget = balance->GetComponent<eng::RectTransform>();
  if (!stage.coinTarget) eng::LogError("scene", "no coin balance icon at UI/HUD/Coins/Icon; payouts are left out");
}

}  // namespace

eng::GameObject& BuildButtonStage(SceneContext& ctx) {
  eng::Scene& s = ctx.scene;
  GameObject& st = s.CreateObject("6 Buttons", &ctx.stagesRoot);
  auto& stage = st.AddComponent<buttons::ButtonStage>();
  for (int i = 0; i < 3; ++i) stage.seatOffsets[size_t(i)] = ctx.data.buttons.seatOffsets[i];
  for (int i = 0; i < 3; ++i) stage.presentEulers[size_t(i)] = ctx.data.buttons.presentEulers[i];
  // The hand-back shot: the camera stops where the presented controller fills the middle of the view.
  if (GameObject* cam = s.Find("Main Camera")) {
    if (auto* rig = cam->GetComponent<game::CameraController>())
      rig->presentDistance = ctx.data.buttons.presentDistance;
  }
  stage.coinSpread = ctx.data.buttons.coinSpread;
  stage.fireworksAhead = ctx.data.fireworks.deliveryDistance;
  GameObject& coinSoundObj = s.CreateObject("Coin Sound", &st);
  stage.coinSound = &coinSoundObj.AddComponent<eng::AudioSource>();
  if (ctx.services.audio) {
    stage.coinSound->clip = ctx.services.audio->Load(ctx.services.assetRoot + "/assets/sounds/coin.wav");
  }
  GameObject* customersRoot = s.Find("Customers");
  stage.queue = customersRoot ? customersRoot->GetComponent<customers::CharacterQueue>() : nullptr;
  ENG_ASSERT(stage.queue != nullptr, "the customers are built before the button stage");

  GameObject& screen = ui::Canvas(s, "6 Buttons Screen", &ctx.uiRoot, 0);
  ui::Banner(s, screen, "Pick the buttons");

  // Landscape: a column of tiles at the left, beside the controller; portrait: rows at the bottom, under
  // it, with the finish choice above them. Either way the controller's buttons stay in view.
  GameObject& picker = ui::Panel(s, "Buttons", &screen, At({0, 0.5f}, {20, 0}, {100, 100}, {0, 0.5f}));
  eng::RectDesc hintRect = At({0.5f, 1}, {0, -24}, {100, 36});
  eng::Text& hintText = ui::Label(s, "Hint", &picker, "Pick a button set", 26, ui::kInk, &hintRect);
  GameObject& grid = s.CreateObject("Grid", &picker);
  auto* gridRect = &grid.AddComponent<eng::RectTransform>(At({0.5f, 0}, {0, 14}, {100, 100}, {0.5f, 0}));
  auto& layout = grid.AddComponent<eng::GridLayout>();
  layout.cellSize = {kCell, kCell};
  layout.spacing = {kGap, kGap};
  // The template lives beside the grid, so the grid lays out only the real entries.
  stage.buttonTemplate = &SetTemplate(s, picker);
  stage.buttonParent = &grid.transform();

  eng::Button& done = ui::ButtonWithLabel(s, "Done", &screen, At({1, 0}, {-150, 90}, {240, 96}), "Hand it back",
                                          ui::kAccept, [&stage] { stage.End(); });
  auto* pickerRect = picker.GetComponent<eng::RectTransform>();
  auto* hintLabel = hintText.gameObject().GetComponent<eng::RectTransform>();
  auto* doneRect = done.gameObject().GetComponent<eng::RectTransform>();
  auto* pickerImage = picker.GetComponent<eng::UiImage>();
  eng::RectTransform* doneShadow = nullptr;
  if (GameObject* sh = s.Find("UI/6 Buttons Screen/Done Shadow")) doneShadow = sh->GetComponent<eng::RectTransform>();
  auto& fit = picker.AddComponent<eng::ScreenFit>();
  fit.room = {1.0f, 0.86f};  // below the banner
  fit.onShape = [=, &layout](bool portrait) {
    const int columns = portrait ? kPortraitColumns : kLandscapeColumns;
    const int rows = (kMaxSets + columns - 1) / columns;
    const float gridW = float(columns) * kCell + float(columns - 1) * kGap;
    const float gridH = float(rows) * kCell + float(rows - 1) * kGap;
    layout.columns = columns;
    gridRect->SetSizeDelta({gridW, gridH});
    hintLabel->SetSizeDelta({gridW, 36});
    pickerRect->SetSizeDelta({gridW + 28, gridH + 70});
    pickerImage->sprite.texture = ui::RoundedTexture({gridW + 28, gridH + 70});  // corners drawn for this size
    if (portrait) {
      pickerRect->SetAnchors({0.5f, 0}, {0.5f, 0});
      pickerRect->SetPivot({0.5f, 0});
      pickerRect->SetAnchoredPosition({0, 20});
    } else {
      pickerRect->SetAnchors({0, 0.5f}, {0, 0.5f});
      pickerRect->SetPivot({0, 0.5f});
      pickerRect->SetAnchoredPosition({20, -30});
    }
    // Portrait: the finish choice stands over the tiles' right end.
    const glm::vec2 donePos = portrait ? glm::vec2(-150, gridH + 70 + 20 + 80) : glm::vec2(-150, 90);
    doneRect->SetAnchoredPosition(donePos);
    if (doneShadow) doneShadow->SetAnchoredPosition(donePos + glm::vec2(0, -6));
  };
  stage.canvas = &screen;
  screen.SetActive(false);

  BuildCoins(s, ctx.data, ctx.uiRoot, stage);
  return st;
}

}  // namespace scene
