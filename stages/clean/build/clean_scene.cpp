// Stage 1, cleaning: the stage object with its progress reading, the screen with the progress bar, the
// "all clean" banner, and the scraping tool over the shells with its painter, dust and sound.
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/paint/change_counter.h"
#include "engine/paint/hit_sources.h"
#include "engine/paint/paint_brushes.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/ui/screen_fit.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"
#include "game/game_manager.h"
#include "scene/scene_context.h"
#include "scene/ui_builder.h"
#include "stages/clean/clean_stage.h"
#include "stages/clean/painter_amount.h"
#include "stages/clean/raycast_normal.h"

namespace scene {
namespace {

using eng::GameObject;

// The stage's screen: a title, the hint the tool shows, the finger marker and the progress bar, whose
// fill grows from 100 to 1000 units wide from its left end.
GameObject& BuildScreen(SceneContext& ctx, eng::UiImage*& fill, eng::RectTransform*& marker, GameObject*& hint) {
  eng::Scene& s = ctx.scene;
  GameObject& screen = ui::Canvas(s, "1 Clean Screen", &ctx.uiRoot, 0);
  ui::Banner(s, screen, "Scrape off the dirt");
  GameObject& hintPlate =
      ui::Plate(s, "Hint", &screen, ui::At({0.5f, 1}, {0, -166}, {560, 44}, {0.5f, 1}), {1, 1, 1, 0.7f});
  ui::Label(s, "Label", &hintPlate, "Hold and drag over the controller", 24);
  hintPlate.SetActive(false);
  hint = &hintPlate;

  GameObject& bar = ui::Plate(s, "Progress", &screen, ui::At({0.5f, 0}, {0, 56}, {1024, 44}), ui::kPanel);
  bar.AddComponent<eng::ScreenFit>();  // narrower screens (portrait phones) get the whole bar, smaller
  GameObject& fillObj =
      ui::Plate(s, "Fill", &bar, ui::At({0, 0.5f}, {12, 0}, {1000, 28}, {0, 0.5f}), ctx.data.clean.barColor);
  fill = fillObj.GetComponent<eng::UiImage>();
  fillObj.GetComponent<eng::RectTransform>()->SetWidth(stages::PainterAmount::kEmptyWidth);

  GameObject& m = ui::Plate(s, "Marker", &screen, ui::At({0, 0}, {640, 360}, {36, 36}), {1, 1, 1, 0.55f});
  marker = m.GetComponent<eng::RectTransform>();
  screen.SetActive(false);
  return screen;
}

// The filler: a banner over the room while the decoration choice comes up.
GameObject& BuildFiller(SceneContext& ctx) {
  eng::Scene& s = ctx.scene;
  GameObject& filler = ui::Canvas(s, "1 Clean Filler", &ctx.uiRoot, 5);
  ui::Banner(s, filler, "Sparkling clean!", ui::kAccept, glm::vec4(1.0f), 34.0f);
  filler.SetActive(false);
  return filler;
}

// The scraping tool: the tool object (inactive until the stage is ready) holds the aim point and the
// scrape sound; the visible scraper model carries the painter at its blade edge and the dust.
stages::RaycastNormal& BuildTool(SceneContext& ctx, GameObject& stageObj, eng::RectTransform* marker,
                                 GameObject* hint) {
  eng::Scene& s = ctx.scene;
  const CleanStageData& d = ctx.data.clean;
  GameObject& tool = s.CreateObject("Tool", &stageObj);
  tool.transform().SetPosition(d.aimOrigin);
  GameObject& aim = s.CreateObject("Aim", &tool);
  aim.transform().SetLocalEulerAngles({90, 0, 0});  // forward straight down

  GameObject& sound = s.CreateObject("Scrape Sound", &tool);
  auto& scrape = sound.AddComponent<eng::AudioSource>();
  scrape.loop = true;
  if (ctx.services.audio) scrape.clip = ctx.services.audio->Load(ctx.services.assetRoot + "/assets/sounds/scrape.wav");

  GameObject* model = s.Find("Tools/Scraper");
  ENG_ASSERT(model != nullptr, "the clean stage needs the scraper model at Tools/Scraper");
  // The blade about as wide as the dirt it takes off, so the player sees what cleans where.
  model->transform().SetLocalScale(glm::vec3(d.toolScale));
  // The model's origin is the blade's edge; the painter sits there and takes the dirt back to the
  // clean plastic (white, tinted by the shell material) inside its sphere.
  GameObject& painterObj = s.CreateObject("Painter", model);
  auto& brush = painterObj.AddComponent<eng::SphereBrush>();
  brush.radius = d.brushRadius;
  brush.color = glm::vec4(1.0f);
  brush.hardness = 1.0f;
  brush.blend.mode = eng::PaintBlend::Replace;
  auto& painter = painterObj.AddComponent<eng::NearbyHitSource>();
  painter.brush = &brush;
  painter.SetEnabled(false);

  GameObject& dustObj = s.CreateObject("Dust", model);
  dustObj.transform().SetLocalEulerAngles({180, 0, 0});  // the model faces into the surface; dust flies out
  auto& dust = dustObj.AddComponent<eng::ParticleSystem>();
  dust.startColor = d.dustColor;
  dust.settings = eng::ParticleSettings{.emissionRate = 45.0f,
                                        .lifetimeMin = 0.35f,
                                        .lifetimeMax = 0.8f,
                                        .speedMin = 0.3f,
                                        .speedMax = 0.9f,
                                        .spreadAngle = 70.0f,
                                        .shapeRadius = 0.06f,
                                        .gravityModifier = 0.25f,
                                        .drag = 1.5f,
                                        .sizeMin = 0.02f,
                                        .sizeMax = 0.05f,
                                        .sizeEnd = 1.6f,
                                        .alphaEnd = 0.0f,
                                        .maxParticles = 200};
  dustObj.SetActive(false);

  auto& rn = tool.AddComponent<stages::RaycastNormal>();
  rn.toIgnore = ~(1u << uint32_t(d.shellLayer));
  rn.cube = &model->transform();
  rn.moveSpeed = d.moveSpeed;
  rn.offsetValue = d.offset;
  rn.hoverHeight = d.hoverHeight;
  rn.tilt = d.tilt;
  rn.handleSide = d.handleSide;
  rn.raycastPoint = marker;
  rn.sphere = &aim.transform();
  rn.loop = hint;
  rn.corner1 = d.corner1;
  rn.corner2 = d.corner2;
  rn.clmap = d.clamp;
  // The current shell's box, seen from above in the tool's frame.
  game::GameManager* gm = &ctx.gameManager;
  eng::Transform* toolFrame = &tool.transform();
  rn.footprint = [gm, toolFrame](glm::vec2& lo, glm::vec2& hi) {
    eng::Transform* shell = gm->GetCurrentControllerTransform();
    const eng::MeshRenderer* r = shell ? shell->gameObject().GetComponent<eng::MeshRenderer>() : nullptr;
    if (!r || !r->mesh()) return false;
    const glm::vec3 a = r->mesh()->boundsMin(), b = r->mesh()->boundsMax();
    lo = glm::vec2(1e30f);
    hi = glm::vec2(-1e30f);
    for (int i = 0; i < 8; ++i) {
      const glm::vec3 corner(i & 1 ? b.x : a.x, i & 2 ? b.y : a.y, i & 4 ? b.z : a.z);
      const glm::vec3 p = toolFrame->InverseTransformPoint(shell->TransformPoint(corner));
      lo = glm::min(lo, glm::vec2(p.x, p.z));
      hi = glm::max(hi, glm::vec2(p.x, p.z));
    }
    return true;
  };
  rn.painter = &painter;
  rn.particles = &dust;
  rn.sensitivity = d.sensitivity;
  rn.scrape = &scrape;
  tool.SetActive(false);
  return rn;
}

}  // namespace

eng::GameObject& BuildCleanStage(SceneContext& ctx) {
  eng::Scene& s = ctx.scene;
  game::GameManager& gm = ctx.gameManager;
  GameObject& st = s.CreateObject("1 Clean", &ctx.stagesRoot);
  auto& stage = st.AddComponent<stages::CleanStage>();
  auto& amount = st.AddComponent<stages::PainterAmount>();
  // Always active, so readings arrive during the opening motion too (the stage ignores them then).
  auto& text = st.AddComponent<eng::ChangeCounterText>();

  eng::UiImage* fill = nullptr;
  eng::RectTransform* marker = nullptr;
  GameObject* hint = nullptr;
  GameObject& screen = BuildScreen(ctx, fill, marker, hint);
  stages::RaycastNormal& tool = BuildTool(ctx, st, marker, hint);

  // The tool's ray sees only the shells, so off the shell it waits at the aim point instead of diving to
  // the counter below.
  for (GameObject* shell : {gm.xBox, gm.playStation, gm.nSwitch}) {
    ENG_ASSERT(shell != nullptr, "the clean stage is built after the controller shells");
    shell->layer = ctx.data.clean.shellLayer;
  }
  text.counters = {gm.xBox->GetComponent<eng::ChangeCounter>()};
  text.onChange = [&amount](const std::string& reading) { amount.OnChangeCounter(reading); };
  amount.cleanStage = &stage;
  amount.fillImage = fill;

  stage.cleaner = &tool.gameObject();
  stage.filler = &BuildFiller(ctx);
  stage.canvas = &screen;
  stage.selectionCanvas = &ctx.selector;
  stage.changeText = &text;
  stage.fireworksTowardCamera = ctx.data.fireworks.towardCamera;
  return st;
}

}  // namespace scene
