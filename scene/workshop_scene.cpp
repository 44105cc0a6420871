#include "scene/workshop_scene.h"

#include "content/user_manager.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/platform/settings.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/particle_system.h"
#include "game/audio_manager.h"
#include "game/firework_manager.h"
#include "game/game_manager.h"
#include "game/placeholder_stage.h"
#include "game/platform_manager.h"
#include "game/stage_selector.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "scene/customer_rig.h"
#include "scene/model_objects.h"
#include "scene/models/controllers.h"
#include "scene/models/props.h"
#include "scene/models/room.h"

namespace scene {
namespace {

using eng::GameObject;
using game::GameState;

struct StageSpec {
  const char* name;
  std::optional<GameState> broadcast;
};

// The stage list, by index: 0 customer, 1 cleaning, 2-5 the decorations, 6 buttons and delivery.
const StageSpec kStages[] = {
    {"0 Character", GameState::SelectCharacter}, {"1 Clean", GameState::CleanController},
    {"2 Colour Dip", GameState::DipColors},      {"3 Texture Dip", GameState::TextureLiquid},
    {"4 Spray", std::nullopt},                   {"5 Stickers", std::nullopt},
    {"6 Buttons", std::nullopt},
};

GameObject& Place(eng::Scene& s, const char* name, GameObject* parent, const glm::vec3& pos) {
  GameObject& o = s.CreateObject(name, parent);
  o.transform().SetPosition(pos);
  return o;
}


void Orient(GameObject& o, const Placement& p) {
  o.transform().SetPosition(p.position);
  o.transform().SetEulerAngles(p.euler);
}

// The room, the counter the customers come to, the bench with the dip bowl, the couch, and the tools
// parked at their stations.
void BuildRoom(eng::Scene& s, const SceneData& data) {
  namespace m = models;
  GameObject& room = s.CreateObject("Room");
  AddModel(s, "Floor", &room, m::BuildFloor());
  AddModel(s, "Walls", &room, m::BuildWalls());
  AddModel(s, "Shelves", &room, m::BuildShelves());
  AddModel(s, "Decorations", &room, m::BuildDecorations());
  Orient(AddModel(s, "Counter", &room, m::BuildCounter(), {.collider = true}), data.counter);
  Orient(AddModel(s, "Couch", &room, m::BuildCouch(), {.castShadow = true, .shadowPlaneY = 0.005f}), data.couch);

  GameObject& bench = AddModel(s, "Bench", &room, m::BuildCounter(), {.collider = true});
  Orient(bench, data.bench);
  const glm::vec3 benchTop = data.bench.position + glm::vec3(0, 1.05f, 0);
  GameObject& bowl = AddModel(s, "Bowl", &room, m::BuildBowl());
  bowl.transform().SetPosition(benchTop);
  GameObject& liquid = AddModel(s, "Liquid", &bowl, m::BuildLiquid(), {.shader = "liquid", .collider = true});
  liquid.transform().SetLocalPosition({0, m::GetBowlLayout().liquidHeight, 0});

  GameObject& tools = s.CreateObject("Tools");
  AddModel(s, "Dropper", &tools, m::BuildDropper()).transform().SetPosition(benchTop + glm::vec3(-0.2f, 1.4f, -1.8f));
  GameObject& stirrer = AddModel(s, "Stirrer", &tools, m::BuildStirrer());
  stirrer.transform().SetPosition(benchTop + glm::vec3(-0.35f, 0.0f, 1.75f));
  stirrer.transform().SetEulerAngles({0, 0, 70});
  AddModel(s, "Dipper", &tools, m::BuildDipper()).transform().SetPosition(benchTop + glm::vec3(0, 2.2f, 0));
  AddModel(s, "Spray Can", &tools, m::BuildSprayCan()).transform().SetPosition({-1.75f, 1.05f, 0.1f});
  GameObject& scraper = AddModel(s, "Scraper", &tools, m::BuildScraper());
  scraper.transform().SetPosition({1.45f, 1.08f, -0.15f});
  scraper.transform().SetEulerAngles({90, 20, 0});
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
  for (int i = 0; i < 3; ++i) {
    const auto model = m::ControllerModel(i);
    const std::string name = m::ControllerModelName(model);
    shells[i] = &AddModel(s, name, &controllers, m::BuildShell(model),
                          {.collider = true, .castShadow = true, .shadowPlaneY = 1.055f});
    shells[i]->transform().SetPosition(data.controllers[i].shell);
    bases[i] = &AddModel(s, name + " Base", &controllers, m::BuildBase(model), {.castShadow = true, .shadowPlaneY = 1.055f});
    bases[i]->transform().SetPosition(data.controllers[i].shell);
    bases[i]->GetComponent<eng::MeshRenderer>()->sharedMaterialPtr(m::kBaseButtons)->SetShader("base");
    // The finished model: shell and base as two children, so the base's material can be set alone.
    ends[i] = &s.CreateObject(name + " End", &finished);
    ends[i]->transform().SetPosition(data.controllers[i].end);
    AddModel(s, "Shell", ends[i], m::BuildShell(model));
    GameObject& endBase = AddModel(s, "Base", ends[i], m::BuildBase(model));
    endBases[i] = endBase.GetComponent<eng::MeshRenderer>();
    endBases[i]->sharedMaterialPtr(m::kBaseButtons)->SetShader("base");
    ends[i]->SetActive(false);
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

// The four customers in their queue places.
void BuildCustomers(eng::Scene& s, const SceneData& data) {
  GameObject& customers = s.CreateObject("Customers");
  for (int i = 0; i < models::kCustomerCount; ++i) {
    GameObject& c = AddCustomer(s, "Customer " + std::to_string(i + 1), &customers, i);
    c.transform().SetPosition(data.customerPositions[size_t(i)]);
    c.transform().SetEulerAngles(data.customerEuler);
  }
}

}  // namespace

void BuildWorkshop(eng::Scene& s, const WorkshopServices& services) {
  ENG_ASSERT(services.settings != nullptr, "BuildWorkshop needs the stored settings");
  const SceneData data = LoadSceneData(services.assetRoot + "/scene/data/workshop.json");
  if (services.audio) s.SetService(services.audio);

  // Managers first: their creation runs before everything that looks them up.
  GameObject& managers = s.CreateObject("Managers");
  auto& gm = managers.AddComponent<game::GameManager>();
  gm.settings = services.settings;
  managers.AddComponent<game::PlatformManager>().platform = data.platform;
  auto& user = managers.AddComponent<UserManager>();
  user.settings = services.settings;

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
    auto& ps = burst.AddComponent<eng::ParticleSystem>();
    ps.startColor = data.fireworkColors[i];
    fm.particles.push_back(&ps);
  }

  GameObject& lightObj = s.CreateObject("Directional Light");
  lightObj.transform().SetEulerAngles(data.lightEuler);
  auto& light = lightObj.AddComponent<eng::Light>();
  light.intensity = data.lightIntensity;
  gm.light = &lightObj.transform();

  GameObject& cam = Place(s, "Main Camera", nullptr, data.cameraPosition);
  cam.transform().SetEulerAngles(data.cameraEuler);
  cam.AddComponent<eng::Camera>().fieldOfView = data.cameraFieldOfView;

  BuildRoom(s, data);
  BuildControllers(s, data, gm);
  BuildCustomers(s, data);

  // Interface: the rating pop-up (opened after the first delivery) and the decoration selector.
  GameObject& ui = s.CreateObject("UI");
  GameObject& rate = s.CreateObject("Rate Panel", &ui);
  rate.SetActive(false);
  gm.ratePanel = &rate;
  GameObject& selector = s.CreateObject("Stage Selector", &ui);
  selector.AddComponent<game::StageSelector>();
  selector.SetActive(false);

  GameObject& stages = s.CreateObject("Stages");
  for (const StageSpec& spec : kStages) {
    GameObject& st = s.CreateObject(spec.name, &stages);
    GameObject& screen = s.CreateObject(std::string(spec.name) + " Screen", &ui);
    screen.SetActive(false);
    auto& stage = st.AddComponent<game::PlaceholderStage>();
    stage.screen = &screen;
    stage.broadcast = spec.broadcast;
    gm.stagesGO.push_back(&st);
  }

  s.FinishBuild();
}

}  // namespace scene
