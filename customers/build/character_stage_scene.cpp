// Stage 0, the customer at the counter: the CharacterStage, its screen (accept, refuse and the speech
// bubble), the bubble pictures drawn from the finished models, and the shells' starting look (the dirty
// start texture of each model, a plain base icon sheet, the paintable texture and the colour layers).
#include <algorithm>
#include <cmath>
#include <memory>

#include "customers/character_queue.h"
#include "customers/character_stage.h"
#include "engine/core/image.h"
#include "engine/core/log.h"
#include "engine/paint/paintable_texture.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/ui/screen_fit.h"
#include "engine/ui/ui_image.h"
#include "game/game_manager.h"
#include "scene/models/controllers.h"
#include "scene/scene_context.h"
#include "scene/ui_builder.h"
#include "stages/clean/build/dirt_texture.h"

namespace scene {
namespace {

using game::Controller;

eng::Rgba8 ToRgba(const glm::vec4& c) {
  auto u = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {u(c.r), u(c.g), u(c.b), u(c.a)};
}

// --- bubble pictures -------------------------------------------------------------------------------

// The finished model seen from straight above (grips at the bottom), shaded by how much each surface
// faces up, with a dark outline so a white controller reads on the white bubble.
eng::Image DrawModelIcon(Controller model, int size) {
  const models::ModelMesh m = models::BuildFinished(model);
  const eng::MeshData& mesh = m.mesh;
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (const glm::vec3& p : mesh.positions) {
    lo = glm::min(lo, glm::vec2(p.x, p.z));
    hi = glm::max(hi, glm::vec2(p.x, p.z));
  }
  const float margin = float(size) * 0.08f;
  const float scale = (float(size) - 2.0f * margin) / std::max(hi.x - lo.x, hi.y - lo.y);
  const glm::vec2 offset = glm::vec2(float(size) * 0.5f) - (lo + hi) * 0.5f * scale;
  auto toPixel = [&](const glm::vec3& p) { return glm::vec2(p.x, p.z) * scale + offset; };

  eng::Image img(size, size);
  std::vector<float> depth(size_t(size) * size_t(size), -1e9f);
  std::vector<eng::SubMesh> subs = mesh.subMeshes;
  if (subs.empty()) subs.push_back({0, uint32_t(mesh.indices.size())});
  for (size_t s = 0; s < subs.size(); ++s) {
    const glm::vec4 colour = s < m.colours.size() ? m.colours[s] : glm::vec4(1.0f);
    for (uint32_t t = subs[s].firstIndex; t + 2 < subs[s].firstIndex + subs[s].indexCount; t += 3) {
      const glm::vec3 p[3] = {mesh.positions[mesh.indices[t]], mesh.positions[mesh.indices[t + 1]],
                              mesh.positions[mesh.indices[t + 2]]};
      const glm::vec3 n = glm::normalize(glm::cross(p[1] - p[0], p[2] - p[0]));
      const float light = 0.55f + 0.45f * std::fabs(n.y);
      const glm::vec2 a = toPixel(p[0]), b = toPixel(p[1]), c = toPixel(p[2]);
      const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
      if (std::fabs(area) < 1e-6f) continue;
      const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
      const int x1 = std::min(size - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
      const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
      const int y1 = std::min(size - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
          const glm::vec2 q(float(x) + 0.5f, float(y) + 0.5f);
          const float w0 = ((b.x - q.x) * (c.y - q.y) - (b.y - q.y) * (c.x - q.x)) / area;
          const float w1 = ((c.x - q.x) * (a.y - q.y) - (c.y - q.y) * (a.x - q.x)) / area;
          const float w2 = 1.0f - w0 - w1;
          if (w0 < 0 || w1 < 0 || w2 < 0) continue;
          const float h = w0 * p[0].y + w1 * p[1].y + w2 * p[2].y;  // the highest surface wins
          float& d = depth[size_t(y) * size_t(size) + size_t(x)];
          if (h <= d) continue;
          d = h;
          img.At(x, y) = ToRgba(glm::vec4(glm::vec3(colour) * light, 1.0f));
        }
      }
    }
  }
  // Outline: empty pixels near a covered one take the ink colour.
  const eng::Rgba8 ink = ToRgba(ui::kInk);
  const eng::Image filled = img;
  const int r = std::max(1, size / 48);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (filled.At(x, y).a != 0) continue;
      bool near = false;
      for (int dy = -r; dy <= r && !near; ++dy) {
        for (int dx = -r; dx <= r && !near; ++dx) {
          const int sx = x + dx, sy = y + dy;
          near = sx >= 0 && sy >= 0 && sx < size && sy < size && filled.At(sx, sy).a != 0;
        }
      }
      if (near) img.At(x, y) = ink;
    }
  }
  return img;
}

eng::Sprite IconSprite(Controller model) {
  // Drawn when the thought bubble first shows it, not at start-up.
  return {.texture = eng::Texture::Deferred(160, 160, [model] { return DrawModelIcon(model, 160); },
                                            {.wrap = eng::TextureWrap::Clamp}),
          .rect = {}};
}

// Gives a shell the paintable texture on its body slot and the transparent colour layers the stage
// resets, where the scene has not given them already.
void PrepareShell(eng::GameObject& shell, int colourLayers) {
  auto* mr = shell.GetComponent<eng::MeshRenderer>();
  ENG_ASSERT(mr != nullptr, "a controller shell has a mesh renderer");
  while (mr->materialCount() < size_t(1 + colourLayers)) {
    auto layer = std::make_shared<eng::Material>(mr->sharedMaterial(0).shader());
    layer->name = shell.name() + "/layer " + std::to_string(mr->materialCount());
    layer->blend = eng::BlendMode::Alpha;
    layer->SetColor(glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
    mr->SetSharedMaterial(mr->materialCount(), std::move(layer));
  }
  if (!shell.GetComponent<eng::PaintableTexture>()) {
    shell.AddComponent<eng::PaintableTexture>().SetSlot({.index = 0, .property = "_MainTex"});
  }
}

}  // namespace

eng::GameObject& BuildCharacterStage(SceneContext& ctx) {
  eng::Scene& s = ctx.scene;
  game::GameManager& gm = ctx.gameManager;
  eng::GameObject& st = s.CreateObject("0 Character", &ctx.stagesRoot);
  auto& stage = st.AddComponent<customers::CharacterStage>();

  // The screen: a banner, the speech bubble over the customer at the counter, accept and refuse.
  eng::GameObject& screen = ui::Canvas(s, "0 Character Screen", &ctx.uiRoot, 0);
  ui::Banner(s, screen, "A new customer!");
  eng::GameObject& bubble =
      ui::Panel(s, "Bubble", &screen, ui::At({0.5f, 0.5f}, {235, 105}, {210, 170}), glm::vec4(1.0f));
  // Beside the customer's head; an upright screen has less room beside it, so the bubble sits higher.
  auto& bubbleFit = bubble.AddComponent<eng::ScreenFit>();
  eng::RectTransform* bubbleRect = bubble.GetComponent<eng::RectTransform>();
  bubbleFit.onShape = [bubbleRect](bool portrait) {
    bubbleRect->SetAnchoredPosition(portrait ? glm::vec2(150, 170) : glm::vec2(235, 105));
  };
  bubble.GetComponent<eng::UiImage>()->raycastTarget = false;
  for (int i = 0; i < 3; ++i) {  // the bubble's tail, dots shrinking towards the customer's head
    const float d = 34.0f - 9.0f * float(i);
    eng::GameObject& dot =
        ui::Panel(s, "Tail " + std::to_string(i + 1), &bubble,
                  ui::At({0, 0.3f}, {-10.0f - 30.0f * float(i), -8.0f - 14.0f * float(i)}, {d, d}), glm::vec4(1.0f));
    dot.GetComponent<eng::UiImage>()->raycastTarget = false;
  }
  eng::GameObject& icon = s.CreateObject("Icon", &bubble);
  icon.AddComponent<eng::RectTransform>(ui::Fill(14));
  auto& iconImage = icon.AddComponent<eng::UiImage>();
  iconImage.raycastTarget = false;
  ui::ButtonWithLabel(s, "Accept", &screen, ui::At({0.5f, 0}, {-150, 90}, {240, 96}), "Accept", ui::kAccept,
                      [&stage] { stage.SelectCharacter(); });
  ui::ButtonWithLabel(s, "Refuse", &screen, ui::At({0.5f, 0}, {150, 90}, {240, 96}), "Refuse", ui::kRefuse,
                      [&stage] { stage.RejectCharacter(); });
  screen.SetActive(false);

  stage.canvas = &screen;
  stage.bubbleIcon = &iconImage;
  stage.xIcon = IconSprite(Controller::XBox);
  stage.pIcon = IconSprite(Controller::Playstation);
  stage.sIcon = IconSprite(Controller::NintendoSwitch);
  stage.queuedControllers = ctx.data.customers.queuedControllers;
  stage.counterYaw = ctx.data.customers.counterYaw;
  eng::GameObject* customersRoot = s.Find("Customers");
  stage.charQueue = customersRoot ? customersRoot->GetComponent<customers::CharacterQueue>() : nullptr;
  ENG_ASSERT(stage.charQueue != nullptr, "the customers are built before the character stage");

  // The shells' starting look.
  eng::GameObject* shells[3] = {gm.xBox, gm.playStation, gm.nSwitch};
  for (eng::GameObject* shell : shells) {
    ENG_ASSERT(shell != nullptr, "the controllers are built before the character stage");
    PrepareShell(*shell, ctx.data.customers.colourLayers);
  }
  stage.xboxStartMat = DirtTexture(Controller::XBox);
  stage.playstationtartMat = DirtTexture(Controller::Playstation);
  stage.nintendoStartMat = DirtTexture(Controller::NintendoSwitch);
  stage.startMat =
      std::make_shared<eng::Material>(gm.xBox->GetComponent<eng::MeshRenderer>()->sharedMaterial(0).shader());
  stage.startMat->name = "Shell start";
  stage.startColor = ctx.data.customers.baseStartColor;
  // A fresh base shows no icons: a sheet that is transparent everywhere.
  stage.startIcon =
      eng::Texture::Create({.width = 4, .height = 4, .wrap = eng::TextureWrap::Clamp, .fill = {0, 0, 0, 0}});
  stage.startIcon->name = "blank icon sheet";
  stage.xboxMats.assign(size_t(ctx.data.customers.colourLayers), nullptr);
  stage.meshRenderer = gm.xBox->GetComponent<eng::MeshRenderer>();
  stage.baseMeshRenderer = gm.xBoxBase->GetComponent<eng::MeshRenderer>();
  stage.currentControllPaintable = gm.xBox->GetComponent<eng::PaintableTexture>();
  return st;
}

}  // namespace scene
