// Stage 4, spraying: the spray can over the work area (its controller, spray particles, sound and the
// hit source that paints where the spray lands), the three moulds under the mould point, the stage
// object with SprayStage, and the screen: the palette, the done button, the can's hint, the peel hint
// and one stencil picker per controller model.
#include <algorithm>
#include <string>

#include <glm/geometric.hpp>

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/paint/material_cloner.h"
#include "engine/paint/paint_brushes.h"
#include "engine/paint/paintable_texture.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/grid_layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "game/game_manager.h"
#include "scene/model_objects.h"
#include "scene/models/controllers.h"
#include "scene/models/props.h"
#include "scene/scene_context.h"
#include "scene/ui_builder.h"
#include "stages/spray/build/spray_art.h"
#include "stages/spray/build/spray_can_scene.h"
#include "stages/spray/spray_controller.h"
#include "stages/spray/spray_hit_source.h"
#include "stages/spray/spray_stage.h"
#include "stages/spray/stencil_button.h"

namespace scene {
namespace {

using eng::GameObject;
using game::Controller;
using ui::At;

// Where the can model's nozzle outlet is, in the model's own space (scene/models/props.cpp), how the
// can is held: lying nearly flat with its outlet down, the nozzle toward the camera of the spray view
// (which looks along +X) and the foot raised a little behind it, so the can never hides the spot it
// sprays, and how big it is in our scene.
constexpr glm::vec3 kOutlet{0.0f, 0.63f, 0.115f};
constexpr glm::vec3 kCanHold{110.0f, -90.0f, 0.0f};
constexpr float kCanScale = 0.75f;
// The stencil picker's cells, and the most layer images a stencil button stacks.
constexpr float kStencilCellW = 150.0f, kStencilCellH = 120.0f, kStencilGap = 12.0f;
constexpr int kStencilColumns = 5;
constexpr int kMaxButtonLayers = 4;
// The character stage turns these models' shells a quarter about Y; their moulds turn with them.
constexpr float kShellYaw[game::kControllerCount] = {0.0f, -90.0f, -90.0f};
// The mould lies this far above the shell's flat top.
constexpr float kMouldGap = 0.004f;

}  // namespace

void SprayCan::SetColour(glm::vec4 c) const {
  if (brush) brush->color = c;
  if (particles) particles->startColor = c;
}

// The can: its object sits where the spray points (the controller moves it), the model hangs off it so
// that the outlet's jet lands straight below the object at the shell's height.
SprayCan MakeSprayCan(SceneContext& ctx, const SprayData& d, const SprayCanDesc& desc) {
  ENG_ASSERT(desc.parent && desc.screen, "a spray can needs a parent object and a screen");
  eng::Scene& s = ctx.scene;
  GameObject& hint =
      ui::Plate(s, desc.hintName, desc.screen, At({0.5f, 1}, {0, -166}, {560, 44}, {0.5f, 1}), {1, 1, 1, 0.75f});
  ui::Label(s, "Label", &hint, desc.hintText, 24);
  hint.SetActive(false);

  GameObject& can = s.CreateObject("Spray Can", desc.parent);
  can.transform().SetPosition(d.canStart);

  GameObject& model = AddModel(s, "Model", &can, models::BuildSprayCan(), {.castShadow = true, .shadowPlaneY = 1.055f});
  model.transform().SetLocalEulerAngles(kCanHold);
  model.transform().SetLocalScale(glm::vec3(kCanScale));
  const glm::quat hold = model.transform().localRotation();
  const glm::vec3 jet = glm::normalize(hold * glm::vec3(0.0f, 0.0f, 1.0f));
  // The jet leaves the outlet at a slant; shift the model so it lands under the can's own position
  // when the surface is as far below as the mould's rest place.
  const float drop = std::max(0.05f, d.sprayHeight - d.mouldPoint.y);
  const glm::vec3 landing = jet * (drop / std::max(0.2f, -jet.y));
  const glm::vec3 outletAt = -glm::vec3(landing.x, 0.0f, landing.z);
  model.transform().SetLocalPosition(outletAt - hold * (kOutlet * kCanScale));

  GameObject& nozzle = s.CreateObject("Nozzle", &can);
  nozzle.transform().SetLocalPosition(outletAt);
  nozzle.transform().SetLocalRotation(hold);
  GameObject& sprayObj = s.CreateObject("Spray", &nozzle);
  auto& particles = sprayObj.AddComponent<eng::ParticleSystem>();
  particles.settings = eng::ParticleSettings{.emissionRate = 240.0f,
                                             .lifetimeMin = 0.14f,
                                             .lifetimeMax = 0.22f,
                                             .speedMin = 2.2f,
                                             .speedMax = 3.0f,
                                             .spreadAngle = d.coneAngle + 4.0f,
                                             .shapeRadius = 0.005f,
                                             .drag = 2.0f,
                                             .sizeMin = 0.018f,
                                             .sizeMax = 0.035f,
                                             .sizeStart = 0.6f,
                                             .sizeEnd = 2.6f,
                                             .alphaEnd = 0.0f,
                                             .maxParticles = 300};

  auto& brush = can.AddComponent<eng::DecalBrush>();
  brush.texture = SprayTexture(d.splatTextureSize);
  brush.scale = {d.splatSize, d.splatSize, d.splatDepth};
  const uint32_t shellLayer = 1u << uint32_t(ctx.data.clean.shellLayer);
  auto& hits = can.AddComponent<spray::SprayHitSource>();
  hits.brush = &brush;
  hits.nozzle = &nozzle.transform();
  hits.whilePlaying = &particles;
  hits.direction = jet;
  hits.coneAngle = d.coneAngle;
  hits.splatsPerSecond = d.splatsPerSecond;
  hits.maxDistance = d.reach;
  hits.layerMask = shellLayer;

  GameObject& soundObj = s.CreateObject("Spray Sound", &can);
  auto& sound = soundObj.AddComponent<eng::AudioSource>();
  sound.loop = true;
  if (ctx.services.audio) sound.clip = ctx.services.audio->Load(ctx.services.assetRoot + "/assets/sounds/spray.wav");

  auto& controller = can.AddComponent<spray::SprayController>();
  controller.particles = &particles;
  controller.loop = &hint;
  controller.source = &sound;
  controller.projectionDepth = d.projectionDepth;
  controller.sprayHeight = d.sprayHeight;
  controller.slideOffset = d.slideOffset;
  if (d.aimAtSurface) {
    // The paint lands where the finger is on the shell; off the shell, on the plane of its top.
    controller.landingMask = shellLayer;
    controller.landingHeight = d.mouldPoint.y;
    controller.nozzleOffset = outletAt;
    controller.jet = jet;
  }
  can.SetActive(false);

  SprayCan out{&can, &controller, &brush, &particles, &hint, nullptr};
  out.SetColour(d.colors.empty() ? glm::vec4(1.0f) : d.colors.front());
  std::function<void(int)> pick = desc.onColour;
  if (!pick) {
    pick = [out, colors = d.colors](int i) {
      if (i < 0 || size_t(i) >= colors.size()) return;
      out.SetColour(colors[size_t(i)]);
      if (game::GameManager* manager = game::GameManager::instance)
        manager->NoteChoice("colour " + game::GameManager::ColourName(colors[size_t(i)]));
    };
  }
  out.palette = &ui::ColourRow(s, "Colours", *desc.screen, d.colors, desc.paletteTitle, std::move(pick));
  return out;
}

namespace {

// The mould point and the three moulds under it, each lying over its model's shell when the point is
// at rest. Each mould shows the paint that lands on it and, through "_TextA", the layer's shape.
void BuildMoulds(SceneContext& ctx, const SprayData& d, GameObject& stageObj, spray::SprayStage& stage) {
  eng::Scene& s = ctx.scene;
  GameObject& point = s.CreateObject("Mould Point", &stageObj);
  point.transform().SetPosition(d.mouldPoint);
  auto clear =
      eng::Texture::Create({.width = 4, .height = 4, .wrap = eng::TextureWrap::Clamp, .fill = {255, 255, 255, 0}});
  clear->name = "no stencil layer";
  eng::MeshRenderer* moulds[game::kControllerCount] = {};
  for (int i = 0; i < game::kControllerCount; ++i) {
    const auto model = Controller(i);
    const models::ShellLayout layout = models::GetShellLayout(model);
    GameObject& mould = AddModel(s, std::string(game::ControllerName(model)) + " Mould", &point,
                                 models::BuildMould(model), {.shader = "mould"});
    const glm::vec3 shell = ctx.data.controllers[i].shell;
    mould.transform().SetPosition(shell + glm::vec3(0.0f, layout.shellTop + kMouldGap, 0.0f));
    mould.transform().SetLocalEulerAngles({0.0f, kShellYaw[i], 0.0f});
    auto* renderer = mould.GetComponent<eng::MeshRenderer>();
    eng::Material& m = renderer->material(0);
    m.blend = eng::BlendMode::Alpha;
    m.SetColor(glm::vec4(1.0f));
    m.SetMainTexture(MouldTexture(d.mouldTextureSize));
    m.SetTexture("_TextA", clear);
    auto& paint = mould.AddComponent<eng::PaintableTexture>();
    paint.SetSlot({.index = 0, .property = "_MainTex"});
    paint.SetSourceTexture(MouldTexture(d.mouldTextureSize));
    if (i == 0) PrepareWhenAccepted(ctx.gameManager, MouldTexture(d.mouldTextureSize));
    mould.SetActive(false);
    moulds[i] = renderer;
  }
  point.SetActive(false);
  stage.xMoldMesh = moulds[0];
  stage.pMoldMesh = moulds[1];
  stage.sMoldMesh = moulds[2];
  stage.startMoldPoint = &point.transform();
}

// The entry every stencil button of one model is copied from: the shell's outline with the layers
// stacked over it.
spray::StencilButton& StencilTemplate(eng::Scene& s, GameObject& grid, Controller model) {
  GameObject& entry =
      ui::Panel(s, "Stencil", &grid, At({0, 0}, {0, 0}, {kStencilCellW, kStencilCellH}), glm::vec4(1.0f));
  GameObject& outline = s.CreateObject("Outline", &entry);
  outline.AddComponent<eng::RectTransform>(ui::Fill(8));
  auto& outlineImage = outline.AddComponent<eng::RawImage>();
  outlineImage.texture = ShellOutlineTexture(model);
  outlineImage.raycastTarget = false;
  GameObject& layers = s.CreateObject("Layers", &entry);
  layers.AddComponent<eng::RectTransform>(ui::Fill(8));
  auto& button = entry.AddComponent<spray::StencilButton>();
  for (int j = 0; j < kMaxButtonLayers; ++j) {
    GameObject& layer = s.CreateObject("Layer " + std::to_string(j + 1), &layers);
    layer.AddComponent<eng::RectTransform>(ui::Fill());
    auto& image = layer.AddComponent<eng::RawImage>();
    image.raycastTarget = false;
    image.uvRect = {0.0f, 0.25f, 1.0f, 0.75f};  // the masks draw on the shell's top region only
    button.images.push_back(&image);
  }
  entry.AddComponent<eng::Button>().onClick.AddListener([](GameObject& self) {
    if (auto* b = self.GetComponent<spray::StencilButton>()) b->Clicked();
  });
  entry.SetActive(false);
  return button;
}

// One model's stencil picker: a panel with a title and a grid the buttons are made in.
GameObject& StencilPicker(eng::Scene& s, GameObject& screen, const char* name, Controller model,
                          spray::StencilButton*& templ, eng::Transform*& parent) {
  const float gridW = kStencilColumns * kStencilCellW + (kStencilColumns - 1) * kStencilGap;
  const float gridH = kStencilCellH;
  GameObject& picker = ui::Panel(s, name, &screen, At({0.5f, 0}, {0, 20}, {gridW + 28, gridH + 70}, {0.5f, 0}));
  eng::RectDesc hintRect = At({0.5f, 1}, {0, -24}, {gridW, 36});
  ui::Label(s, "Hint", &picker, "Pick a stencil", 26, ui::kInk, &hintRect);
  GameObject& grid = s.CreateObject("Grid", &picker);
  grid.AddComponent<eng::RectTransform>(At({0.5f, 0}, {0, 14}, {gridW, gridH}, {0.5f, 0}));
  auto& layout = grid.AddComponent<eng::GridLayout>();
  layout.cellSize = {kStencilCellW, kStencilCellH};
  layout.spacing = {kStencilGap, kStencilGap};
  layout.columns = kStencilColumns;
  templ = &StencilTemplate(s, picker, model);
  parent = &grid.transform();
  picker.SetActive(false);
  return picker;
}

}  // namespace

eng::GameObject& BuildSprayStage(SceneContext& ctx) {
  eng::Scene& s = ctx.scene;
  const SprayData& d = ctx.data.spray;
  game::GameManager& gm = ctx.gameManager;

  GameObject& st = s.CreateObject("4 Spray", &ctx.stagesRoot);
  auto& stage = st.AddComponent<spray::SprayStage>();

  // The screen is the palette's parent: Begin shows it with the palette, Done hides it.
  GameObject& screen = ui::Canvas(s, "4 Spray Screen", &ctx.uiRoot, 0);
  ui::Banner(s, screen, "Spray paint");
  GameObject& peel = ui::Plate(s, "Peel", &screen, At({0.5f, 0.5f}, {0, 150}, {520, 64}), ui::kPanel);
  ui::Label(s, "Label", &peel, "<<  Drag left to peel the mould off", 26);
  peel.SetActive(false);

  GameObject* tools = s.Find("Tools");
  ENG_ASSERT(tools != nullptr, "the spray stage is built after the tools");
  SprayCan can = MakeSprayCan(ctx, d,
                              {.parent = tools,
                               .screen = &screen,
                               .hintText = "Hold and drag over the controller",
                               .onColour = [&stage](int i) { stage.SelectColor(i); }});
  GameObject& doneGroup = ui::Group(s, "Done Button", screen);
  ui::ButtonWithLabel(s, "Done", &doneGroup, At({1, 0.5f}, {-140, -40}, {220, 96}), "Done", ui::kAccept,
                      [&stage] { stage.ActivateSlots(); });
  BuildMoulds(ctx, d, st, stage);

  stage.stencilPicker =
      &StencilPicker(s, screen, "Stencils XBox", Controller::XBox, stage.xboxButtonTemplate, stage.xboxButtonParent);
  stage.stencilPickerP = &StencilPicker(s, screen, "Stencils Playstation", Controller::Playstation,
                                        stage.playstationButtonTemplate, stage.psButtonParent);
  stage.stencilPickerS = &StencilPicker(s, screen, "Stencils NintendoSwitch", Controller::NintendoSwitch,
                                        stage.switchButtonTemplate, stage.switchButtonParent);
  for (const Controller model : {Controller::XBox, Controller::Playstation, Controller::NintendoSwitch}) {
    PrepareWhenAccepted(gm, ShellOutlineTexture(model));
  }

  // Layer k of a stencil paints the shell's material k; the cloner gives each shell its own materials.
  for (GameObject* shell : {gm.xBox, gm.playStation, gm.nSwitch}) {
    ENG_ASSERT(shell != nullptr, "the spray stage is built after the controller shells");
    if (!shell->GetComponent<eng::MaterialCloner>()) shell->AddComponent<eng::MaterialCloner>();
  }
  stage.sprayCan = can.object;
  stage.spray = can.brush;
  stage.sprayParticles = can.particles;
  stage.colors = d.colors;
  stage.colorPicker = can.palette;
  stage.doneButton = &doneGroup;
  stage.slider = &peel;
  stage.xboxMats.assign(size_t(std::max(0, ctx.data.customers.colourLayers)), nullptr);
  stage.flyOffset = d.flyOffset;
  screen.SetActive(false);
  return st;
}

}  // namespace scene
