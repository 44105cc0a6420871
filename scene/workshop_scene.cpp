#include "scene/workshop_scene.h"

#include <future>

#include "content/catalog_manager.h"
#include "content/user_manager.h"
#include "customers/build/customer_rig.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/run_ahead.h"
#include "engine/paint/change_counter.h"
#include "engine/paint/paintable_texture.h"
#include "engine/platform/settings.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/screen_fit.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"
#include "gallery/build/gallery_scene.h"
#include "game/audio_manager.h"
#include "game/firework_manager.h"
#include "game/game_manager.h"
#include "game/platform_manager.h"
#include "game/stage_selector.h"
#include "scene/model_objects.h"
#include "scene/models/controllers.h"
#include "scene/models/palette.h"
#include "scene/models/props.h"
#include "scene/models/room.h"
#include "scene/scene_context.h"
#include "scene/ui_builder.h"
#include "services/analytics_startup.h"
#include "services/net_services.h"
#include "services/our_analytics.h"
#include "services/remote_config_manager.h"
#include "stages/clean/build/dirt_texture.h"
#include "stages/dip/build/dip_tools.h"
#include "ui/build/screens_scene.h"

namespace scene {
namespace {

using eng::GameObject;
using game::GameState;

GameObject& Place(eng::Scene& s, const char* name, GameObject* parent, const glm::vec3& pos) {
  GameObject& o = s.CreateObject(name, parent);
  o.transform().SetPosition(pos);
  return o;
}

// Models drawn at low detail while their bounding sphere spans less than this share of the screen's
// height (under about an eighth of the screen across).
constexpr float kLowDetailBelow = 0.25f;
constexpr float kLowestDetailBelow = 0.1f;  // a few dozen pixels across
// The shadows on the counter are seen close up: their outline keeps to a centimetre.
constexpr float kCounterShadowCell = 0.01f;

void Orient(GameObject& o, const Placement& p) {
  o.transform().SetPosition(p.position);
  o.transform().SetEulerAngles(p.euler);
}

// Lit per vertex: on flat faces and finely divided curves (the room, the furniture, the shells) it looks
// the same as lighting per pixel at a fraction of the fill.
constexpr const char* kPropShader = "vertexlit";

// The room, the counter the customers come to, the bench with the dip bowl, the couch, and the tools
// parked at their stations.
void BuildRoom(eng::Scene& s, const SceneData& data) {
  namespace m = models;
  const ModelObjectDesc kProp{.shader = kPropShader};
  GameObject& room = s.CreateObject("Room");
  AddModel(s, "Floor", &room, m::BuildFloor(), kProp);
  AddModel(s, "Walls", &room, m::BuildWalls(), kProp);
  AddModel(s, "Shelves", &room, m::BuildShelves(), kProp);
  AddModel(s, "Decorations", &room, m::BuildDecorations());  // round leaves and jars keep their highlights
  Orient(AddModel(s, "Counter", &room, m::BuildCounter(), {.shader = kPropShader, .collider = true}), data.counter);
  Orient(AddModel(s, "Couch", &room, m::BuildCouch(),
                  {.shader = kPropShader, .castShadow = true, .shadowPlaneY = 0.005f, .shadowCell = 0.05f}),
         data.couch);
  // A showcase shelf on the back wall with one finished controller of each model.
  m::ModelMesh shelf{"Showcase", {}, {m::palette::kCounterWood}};
  m::BeginSubMesh(shelf.mesh);
  m::Append(shelf.mesh, m::RoundedBox({2.3f, 0.07f, 0.34f}, 0.02f, 2), m::Place({0, 0, 0}));
  m::FinishMesh(shelf.mesh);
  Orient(AddModel(s, "Showcase", &room, shelf, kProp), data.showcase);

  GameObject& bench = AddModel(s, "Bench", &room, m::BuildCounter(), {.shader = kPropShader, .collider = true});
  Orient(bench, data.bench);
  const glm::vec3 benchTop = data.bench.position + glm::vec3(0, 1.05f, 0);
  GameObject& bowl = AddModel(s, "Bowl", &room, m::BuildBowl(), kProp);
  bowl.transform().SetPosition(benchTop);
  GameObject& liquid = AddModel(s, "Liquid", &bowl, m::BuildLiquid(), {.shader = "liquid", .collider = true});
  liquid.transform().SetLocalPosition({0, m::GetBowlLayout().liquidHeight, 0});

  // The dropper, the stirrer and the dipper work over the bowl (stages/dip/build/dip_tools.cpp).
  BuildDipTools(s, data, bowl, liquid);

  GameObject& tools = s.CreateObject("Tools");
  GameObject& scraper = AddModel(s, "Scraper", &tools, m::BuildScraper());
  scraper.transform().SetPosition({1.45f, 1.08f, -0.15f});
  scraper.transform().SetEulerAngles({90, 20, 0});
}

// Every mesh of one controller model, and the texels its change counter counts.
struct ControllerMeshes {
  models::ModelMesh shell, base;
  models::ModelMesh lowShell, lowBase;        // the shadows on the counter, and the copies shown small
  models::ModelMesh lowestShell, lowestBase;  // the copies shown smallest
  std::shared_ptr<eng::Texture> dirt;         // being drawn on a worker thread, when asked for
};

// With `drawDirt`, the model's dirt is drawn on a worker thread from the moment its shell is made.
ControllerMeshes BuildControllerMeshes(game::Controller model, bool drawDirt) {
  namespace m = models;
  ControllerMeshes c{.shell = m::BuildShell(model), .base = {}};
  DirtCountedTexels(model, c.shell.mesh);
  if (drawDirt) {
    c.dirt = DirtTexture(model);
    c.dirt->PrepareAhead();
  }
  c.base = m::BuildBase(model);
  c.lowShell = m::BuildShell(model, m::ModelDetail::Low);
  c.lowBase = m::BuildBase(model, m::ModelDetail::Low);
  c.lowestShell = m::BuildShell(model, m::ModelDetail::Lowest);
  c.lowestBase = m::BuildBase(model, m::ModelDetail::Lowest);
  return c;
}

// Shells, bases and finished models of the three controllers; only the current model's shell and base
// are shown. The base's first material carries the button colour and icon sheet.
void BuildControllers(eng::Scene& s, const SceneData& data, game::GameManager& gm) {
  namespace m = models;
  GameObject& controllers = s.CreateObject("Controllers");
  GameObject& finished = s.CreateObject("Finished");
  GameObject* shells[3];
  GameObject* bases[3];
  GameObject* ends[3];
  eng::MeshRenderer* endBases[3];
  // The models' meshes are built side by side: the other two on worker threads while this one builds
  // the model at the counter and, once its shell is made, has its dirt drawn on another.
  std::future<ControllerMeshes> meshesOf[3];
  const int start = int(data.startController);
  for (int i = 0; i < 3; ++i) {
    if (i != start) meshesOf[i] = eng::RunAhead(BuildControllerMeshes, game::Controller(i), false);
  }
  ControllerMeshes startMeshes = BuildControllerMeshes(data.startController, true);
  for (int i = 0; i < 3; ++i) {
    const auto model = game::Controller(i);
    const std::string name = game::ControllerName(model);
    const ControllerMeshes meshes = i == start ? std::move(startMeshes) : meshesOf[i].get();
    const m::ModelMesh& lowShell = meshes.lowShell;
    const m::ModelMesh& lowBase = meshes.lowBase;
    const m::ModelMesh &shell = meshes.shell, &base = meshes.base;
    // The shell is finely divided where it curves and flat on top: lit per vertex like the props.
    shells[i] = &AddModel(s, name, &controllers, shell,
                          {.shader = kPropShader,
                           .collider = true,
                           .castShadow = true,
                           .shadowPlaneY = 1.055f,
                           .shadowModel = &lowShell,
                           .shadowCell = kCounterShadowCell});
    shells[i]->transform().SetPosition(data.controllers[i].shell);
    // The shell's look is painted: it starts from the dirty texture on a fresh paint surface, and the
    // counter tells how much of that dirt is still untouched.
    auto& shellRenderer = *shells[i]->GetComponent<eng::MeshRenderer>();
    shellRenderer.sharedMaterialPtr(0)->SetMainTexture(CleanShellTexture());
    auto& paintable = shells[i]->AddComponent<eng::PaintableTexture>();
    paintable.SetSlot({0, "_MainTex"});
    paintable.SetSourceTexture(DirtTexture(model));
    paintable.activateOnStart = true;
    if (i == start) paintable.PrepareAhead();  // its texel map, on a worker while the scene is built
    auto& counter = shells[i]->AddComponent<eng::ChangeCounter>();
    counter.paintable = &paintable;
    counter.reference = DirtTexture(model);
    counter.counted = DirtCountedTexels(model, shell.mesh);
    // The others' dirt is drawn once a customer is accepted, so the next one who brings another
    // model finds it ready.
    PrepareWhenAccepted(gm, DirtTexture(model));
    bases[i] = &AddModel(
        s, name + " Base", &controllers, base,
        {.castShadow = true, .shadowPlaneY = 1.055f, .shadowModel = &lowBase, .shadowCell = kCounterShadowCell});
    bases[i]->transform().SetPosition(data.controllers[i].shell);
    bases[i]->GetComponent<eng::MeshRenderer>()->sharedMaterialPtr(m::kBaseButtons)->SetShader("base");
    // The finished model: shell and base as two children, so the base's material can be set alone.
    ends[i] = &s.CreateObject(name + " End", &finished);
    ends[i]->transform().SetPosition(data.controllers[i].end);
    ends[i]->transform().SetEulerAngles(data.controllers[i].endEuler);
    ends[i]->transform().SetLocalScale(glm::vec3(data.controllers[i].endScale));
    // Shown small (the showcase shelf, the hand copies): drawn at low detail at that size.
    const m::ModelMesh& lowestShell = meshes.lowestShell;
    const m::ModelMesh& lowestBase = meshes.lowestBase;
    AddModel(s, "Shell", ends[i], shell, {.lods = {{&lowShell, kLowDetailBelow}, {&lowestShell, kLowestDetailBelow}}});
    GameObject& endBase =
        AddModel(s, "Base", ends[i], base, {.lods = {{&lowBase, kLowDetailBelow}, {&lowestBase, kLowestDetailBelow}}});
    endBases[i] = endBase.GetComponent<eng::MeshRenderer>();
    endBases[i]->sharedMaterialPtr(m::kBaseButtons)->SetShader("base");
  }
  gm.xBox = shells[0];
  gm.playStation = shells[1];
  gm.nSwitch = shells[2];
  gm.xBoxBase = bases[0];
  gm.playStationBase = bases[1];
  gm.nSwitchBase = bases[2];
  gm.xboxEnd1 = ends[0];
  gm.playStationEnd1 = ends[1];
  gm.nSwitchEnd1 = ends[2];
  gm.xboxEndBaseMat = endBases[0];
  gm.playstationEndBaseMat = endBases[1];
  gm.nswitchEndBaseMat = endBases[2];
  gm.controller = data.startController;
  for (int i = 0; i < 3; ++i) {
    const bool on = int(data.startController) == i;
    shells[i]->SetActive(on);
    bases[i]->SetActive(on);
  }
}

}  // namespace

// The customer queue with its markers, and the camera rig with its viewpoints
// (customers/build/customers_scene.cpp).
eng::GameObject& BuildCustomers(eng::Scene& s, const SceneData& data);
void BuildCameraRig(eng::Scene& s, const SceneData& data, eng::GameObject& camera);

namespace {

// The shared screens: the coin balance and the decoration selector. Each stage adds its own screen;
// the pop-ups, pages and tips come after the stages (ui/build).
void BuildInterface(eng::Scene& s, UserManager& user) {
  using ui::At;
  GameObject& root = s.CreateObject("UI");

  GameObject& hud = ui::Canvas(s, "HUD", &root, 10);
  GameObject& coins = ui::Panel(s, "Coins", &hud, At({1, 1}, {-20, -16}, {180, 60}, {1, 1}));
  GameObject& coinIcon = ui::Panel(s, "Icon", &coins, At({0, 0.5f}, {38, 0}, {44, 44}), {1.0f, 0.8f, 0.2f, 1.0f});
  coinIcon.GetComponent<eng::UiImage>()->raycastTarget = false;
  eng::RectDesc amountRect = At({0, 0.5f}, {70, 0}, {130, 56}, {0, 0.5f});
  eng::Text& amount = ui::Label(s, "Amount", &coins, "0", 34, ui::kInk, &amountRect);
  amount.alignment = eng::TextAlign::MiddleLeft;
  user.onBalanceText = [&amount](const std::string& text) { amount.text = text; };

  GameObject& selector = ui::Canvas(s, "Stage Selector", &root, 20);
  auto& pick = selector.AddComponent<game::StageSelector>();
  GameObject& card = ui::Panel(s, "Card", &selector, At({0.5f, 0.5f}, {0, 0}, {760, 330}));
  card.AddComponent<eng::ScreenFit>();
  eng::RectDesc titleRect = At({0.5f, 1}, {0, -52}, {700, 60});
  ui::Label(s, "Title", &card, "How shall we decorate it?", 40, ui::kInk, &titleRect);
  struct Choice {
    const char* label;
    int stage;
    glm::vec4 colour;
  };
  const Choice choices[] = {{"Colour dip", game::kColourDipStage, ui::kInfo},
                            {"Pattern dip", game::kTextureDipStage, {0.62f, 0.44f, 0.92f, 1}},
                            {"Spray", game::kSprayStage, ui::kAction},
                            {"Stickers", game::kStickerStage, {0.95f, 0.42f, 0.62f, 1}}};
  std::vector<eng::Text*> labels;
  for (int i = 0; i < 4; ++i) {
    const Choice& c = choices[i];
    eng::Button& b =
        ui::ButtonWithLabel(s, c.label, &card, At({0.5f, 0}, {-270.0f + 180.0f * float(i), 110}, {160, 110}), c.label,
                            c.colour, [&pick, stage = c.stage] { pick.SelectStage(stage); });
    if (GameObject* label = b.gameObject().FindChild("Label")) labels.push_back(label->GetComponent<eng::Text>());
  }
  // One size for the four, the longest label's, so the row reads evenly.
  float size = 1e9f;
  for (const eng::Text* t : labels) size = t ? std::min(size, t->fontSize) : size;
  for (eng::Text* t : labels)
    if (t) t->fontSize = size;
  selector.SetActive(false);
}

}  // namespace

void PrepareWhenAccepted(game::GameManager& gm, std::shared_ptr<eng::Texture> texture) {
  gm.onAccept.push_back([texture = std::move(texture)] { texture->PrepareAhead(); });
}

void BuildWorkshop(eng::Scene& s, const WorkshopServices& services) {
  ENG_ASSERT(services.settings != nullptr, "BuildWorkshop needs the stored settings");
  const SceneData data = LoadSceneData(services.assetRoot + "/scene/data/workshop.json");
  if (services.audio) s.SetService(services.audio);

  // Managers first: their creation runs before everything that looks them up.
  GameObject& managers = s.CreateObject("Managers");
  auto& gm = managers.AddComponent<game::GameManager>();
  gm.settings = services.settings;
  managers.AddComponent<game::PlatformManager>().platform = data.platform;
  managers.AddComponent<CatalogManager>();
  auto& user = managers.AddComponent<UserManager>();
  user.settings = services.settings;
  if (services.net) {
    // The store build of a deployment overrides the scene's.
    const std::string& build = services.net->deploy.storeBuild;
    auto& platform = *managers.GetComponent<game::PlatformManager>();
    if (build == "Amazon")
      platform.platform = game::Platform::Amazon;
    else if (build == "Googleplay")
      platform.platform = game::Platform::Googleplay;
    else if (build == "iOS")
      platform.platform = game::Platform::iOS;
    // Each on its own object: a second instance of these removes its own object.
    auto& analytics = s.CreateObject("Analytics", &managers).AddComponent<OurAnalytics>();
    auto& config = s.CreateObject("Remote Config", &managers).AddComponent<RemoteConfigManager>();
    config.settings = services.settings;
    auto& startup = s.CreateObject("Analytics Startup", &managers).AddComponent<AnalyticsStartup>();
    services.net->Wire(&analytics, &config, &startup);
  }

  GameObject& audioObj = s.CreateObject("Audio", &managers);
  auto& audio = audioObj.AddComponent<game::AudioManager>();
  GameObject& click = s.CreateObject("Click", &audioObj);
  GameObject& done = s.CreateObject("Done", &audioObj);
  audio.clickSource = &click.AddComponent<eng::AudioSource>();
  audio.sfxSource = &done.AddComponent<eng::AudioSource>();
  if (services.audio) {
    audio.clickSource->clip = services.audio->Load(services.assetRoot + "/assets/sounds/click.wav");
    audio.sfxSource->clip = services.audio->Load(services.assetRoot + "/assets/sounds/done.wav");
  }

  GameObject& fireworks = s.CreateObject("Fireworks");
  auto& fm = fireworks.AddComponent<game::FireworkManager>();
  for (size_t i = 0; i < data.fireworkColors.size(); ++i) {
    GameObject& burst = s.CreateObject("Burst " + std::to_string(i + 1), &fireworks);
    // Side by side across the view (the cameras look along x) and stepping up, so the bursts do not
    // pile on one spot.
    static const glm::vec3 kSpots[] = {{0, 0.05f, -0.45f}, {0, 0.3f, 0.45f}, {0, 0.5f, 0}};
    burst.transform().SetLocalPosition(kSpots[i % 3]);
    auto& ps = burst.AddComponent<eng::ParticleSystem>();
    ps.startColor = data.fireworkColors[i];
    // One shot of sparks in every direction, then nothing until the next Play.
    const FireworksData& fw = data.fireworks;
    ps.settings = eng::ParticleSettings{.duration = 0.1f,
                                        .looping = false,
                                        .emissionRate = 0.0f,
                                        .bursts = {{.time = 0.0f, .count = fw.sparks}},
                                        .lifetimeMin = fw.lifetime.x,
                                        .lifetimeMax = fw.lifetime.y,
                                        .speedMin = fw.speed.x,
                                        .speedMax = fw.speed.y,
                                        .spreadAngle = 180.0f,
                                        .gravityModifier = 0.12f,
                                        .drag = 1.6f,
                                        .sizeMin = fw.size.x,
                                        .sizeMax = fw.size.y,
                                        .sizeEnd = 0.5f,
                                        .alphaEnd = 0.0f,
                                        .maxParticles = fw.sparks,
                                        .seed = 0xF1BE + i};
    fm.particles.push_back(&ps);
  }

  GameObject& lightObj = s.CreateObject("Directional Light");
  lightObj.transform().SetEulerAngles(data.lightEuler);
  auto& light = lightObj.AddComponent<eng::Light>();
  light.intensity = data.lightIntensity;
  gm.light = &lightObj.transform();

  GameObject& cam = Place(s, "Main Camera", nullptr, data.cameraPosition);
  cam.transform().SetEulerAngles(data.cameraEuler);
  auto& camera = cam.AddComponent<eng::Camera>();
  camera.fieldOfView = data.cameraFieldOfView;
  camera.minHorizontalFieldOfView = data.cameraMinHorizontalFieldOfView;
  BuildCameraRig(s, data, cam);

  BuildRoom(s, data);
  BuildControllers(s, data, gm);
  BuildCustomers(s, data);

  BuildInterface(s, user);

  // The stage list, in the order of the stage indexes in game/game_types.h.
  SceneContext ctx{s, data, services, gm, user, *s.Find("UI"), s.CreateObject("Stages"), *s.Find("UI/Stage Selector")};
  using Builder = GameObject& (*)(SceneContext&);
  Builder builders[game::kStageCount];
  builders[game::kCharacterStage] = BuildCharacterStage;
  builders[game::kCleanStage] = BuildCleanStage;
  builders[game::kColourDipStage] = BuildColourDipStage;
  builders[game::kTextureDipStage] = BuildTextureDipStage;
  builders[game::kSprayStage] = BuildSprayStage;
  builders[game::kStickerStage] = BuildStickerStage;
  builders[game::kButtonStage] = BuildButtonStage;
  for (Builder build : builders) gm.stagesGO.push_back(&build(ctx));
  BuildGallery(ctx);
  BuildScreens(ctx);

  s.FinishBuild();
}

}  // namespace scene
