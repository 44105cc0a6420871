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

  // Controller shells and bases (the current model's are shown by SetController) and finished models.
  GameObject& controllers = s.CreateObject("Controllers");
  GameObject& finished = s.CreateObject("Finished");
  const char* names[3] = {"XBox", "Playstation", "NintendoSwitch"};
  GameObject* shells[3];
  GameObject* bases[3];
  GameObject* ends[3];
  for (int i = 0; i < 3; ++i) {
    shells[i] = &Place(s, names[i], &controllers, data.controllers[i].shell);
    bases[i] = &Place(s, (std::string(names[i]) + " Base").c_str(), &controllers, data.controllers[i].base);
    ends[i] = &Place(s, (std::string(names[i]) + " End").c_str(), &finished, data.controllers[i].end);
    Place(s, "Base", ends[i], data.controllers[i].end + (data.controllers[i].base - data.controllers[i].shell));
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
  gm.controller = data.startController;
  for (int i = 0; i < 3; ++i) {
    const bool on = int(data.startController) == i;
    shells[i]->SetActive(on);
    bases[i]->SetActive(on);
  }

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
