#include "stages/dip/build/dip_tools.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/paint/hit_sources.h"
#include "engine/paint/paint_brushes.h"
#include "engine/paint/paintable_texture.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "scene/model_objects.h"
#include "scene/models/controllers.h"
#include "scene/models/props.h"
#include "scene/workshop_scene.h"
#include "stages/clean/build/dirt_texture.h"
#include "stages/dip/build/dip_masks.h"
#include "stages/dip/dip_tool.h"
#include "stages/dip/dipper.h"

namespace scene {
namespace {

using eng::GameObject;
namespace m = models;

// Heights over the liquid surface, in scene units.
constexpr float kDropRigBelowSurface = 0.35f;    // the dropper's lowest tip (local y 0.7) is this far above it
constexpr float kDropperRest = 1.4f;             // the dropper's resting local height: drops start at its tip
constexpr float kDropSink = 0.08f;               // a landed drop rests this far under the surface
constexpr float kStirBelowSurface = 0.12f;       // the stick's paddle reaches this far in at local y 0
constexpr glm::vec3 kStirTip{0.0f, 0.3f, 0.0f};  // the smear probe on the stick, pointing down across the surface
constexpr float kStirProbeLength = 0.35f;
constexpr glm::vec3 kFacingCamera{0.0f, 90.0f, 0.0f};  // the bench faces the dip view along +X

GameObject& Anchor(eng::Scene& s, const char* name, GameObject& parent, const glm::vec3& pos,
                   const glm::vec3& euler = {}) {
  GameObject& o = s.CreateObject(name, &parent);
  o.transform().SetLocalPosition(pos);
  o.transform().SetLocalEulerAngles(euler);
  return o;
}

uint32_t LiquidOnly() { return 1u << kLiquidLayer; }

}  // namespace

void BuildDipTools(eng::Scene& s, const SceneData& data, GameObject& bowl, GameObject& liquid) {
  const DipData& d = data.dip;
  const float surface = m::GetBowlLayout().liquidHeight;

  // The liquid paints from a clean texture of its own colour; its material's colour stays white so
  // the paint shows true.
  liquid.layer = kLiquidLayer;
  auto& liquidRenderer = *liquid.GetComponent<eng::MeshRenderer>();
  const std::shared_ptr<eng::Texture> clean = LiquidTexture(d.liquidColor, d.liquidTextureSize);
  liquidRenderer.sharedMaterialPtr(0)->SetColor(glm::vec4(1.0f));
  liquidRenderer.sharedMaterialPtr(0)->SetMainTexture(clean);
  liquidRenderer.sharedMaterialPtr(0)->SetInt("_Masked", 0);
  auto& paint = liquid.AddComponent<eng::PaintableTexture>();
  paint.SetSlot({0, "_MainTex"});
  paint.SetSourceTexture(clean);

  // The dropper hangs over the middle of the bowl. Each drop has an anchor scaled so that its fall, from
  // its start height to its landing height, runs from the dropper's tip to just under the surface.
  GameObject& dropRig = Anchor(s, "Drop Rig", bowl, {0.0f, surface - kDropRigBelowSurface, 0.0f});
  GameObject& dropper = AddModel(s, "Dropper", &dropRig, m::BuildDropper());
  dropper.transform().SetLocalPosition({0.0f, kDropperRest, 0.0f});
  dropper.SetActive(false);
  for (int i = 0; i < 3; ++i) {
    const float fall = dip::Dipper::kDropStart[i] - dip::Dipper::kDropLanding[i];
    const float scale = (kDropperRest - kDropRigBelowSurface + kDropSink) / fall;
    const float anchorY = kDropRigBelowSurface - kDropSink - scale * dip::Dipper::kDropLanding[i];
    GameObject& anchor = Anchor(s, ("Drop Anchor " + std::to_string(i + 1)).c_str(), dropRig, {0.0f, anchorY, 0.0f});
    anchor.transform().SetLocalScale(glm::vec3(scale));
    m::ModelMesh look{"Drop", {}, {glm::vec4(1.0f)}};
    m::Append(look.mesh, m::Sphere(d.dropSize / scale, 16, 10), m::Place({0, 0, 0}));
    m::FinishMesh(look.mesh);
    GameObject& drop = AddModel(s, "Drop " + std::to_string(i + 1), &anchor, look);
    drop.transform().SetLocalPosition({0.0f, dip::Dipper::kDropStart[i], 0.0f});
    auto& brush = drop.AddComponent<eng::SphereBrush>();
    brush.radius = d.spotRadii[i];
    brush.hardness = 0.85f;
    brush.targets = {&paint};
    // Fires once, where the drop's fall crosses the surface.
    auto& through = drop.AddComponent<eng::ThroughHitSource>();
    through.path = eng::ThroughPath::Motion;
    through.layerMask = LiquidOnly();
    through.brush = &brush;
    drop.SetActive(false);
  }

  // The stick stirs in a rectangle of its anchor's x/z, turned so the finger's right and up move it right
  // and away on screen. A probe on the stick smears where it crosses the surface.
  GameObject& stirArea = Anchor(s, "Stir Area", bowl, {0.0f, surface - kStirBelowSurface, 0.0f}, kFacingCamera);
  GameObject& stirrer = AddModel(s, "Stirrer", &stirArea, m::BuildStirrer());
  stirrer.transform().SetLocalPosition({0.0f, 0.5f, 0.0f});
  GameObject& tip = Anchor(s, "Tip", stirrer, kStirTip);
  auto& smear = tip.AddComponent<eng::SmearBrush>();
  smear.radius = d.smearRadius;
  smear.strength = d.smearStrength;
  smear.hardness = d.smearHardness;
  smear.targets = {&paint};
  auto& stirPainter = tip.AddComponent<eng::ThroughHitSource>();
  stirPainter.path = eng::ThroughPath::Segment;
  stirPainter.direction = {0.0f, -1.0f, 0.0f};
  stirPainter.length = kStirProbeLength;
  stirPainter.layerMask = LiquidOnly();
  stirPainter.brush = &smear;
  stirPainter.SetEnabled(false);
  stirrer.SetActive(false);

  // The dipper's anchor sits low enough that at the bottom of the dip (local y 1.676) the XBox shell's
  // face is dipDepth under the surface.
  const float xboxTop = m::GetShellLayout(game::Controller::XBox).shellTop;
  const float rigY = surface - d.dipDepth - (dip::DipMotion::kDown.y + d.attachPosition.y - xboxTop);
  GameObject& dipRig = Anchor(s, "Dip Rig", bowl, {0.0f, rigY, 0.0f}, kFacingCamera);
  GameObject& dipper = AddModel(s, "Dipper", &dipRig, m::BuildDipper());
  dipper.transform().SetLocalPosition(dip::DipMotion::kUp);
  Anchor(s, "Attach Point", dipper, d.attachPosition, d.attachEuler);
  // Where the shell's face goes through the surface, the film it takes up goes back to clean liquid.
  GameObject& takeUp = Anchor(s, "Take Up", dipper, {0.0f, d.attachPosition.y - xboxTop - 0.01f, 0.0f});
  auto& restore = takeUp.AddComponent<eng::SphereBrush>();
  restore.radius = d.takeUpRadius;
  restore.hardness = 0.5f;
  restore.blend.mode = eng::PaintBlend::Restore;
  restore.targets = {&paint};
  auto& dipPainter = takeUp.AddComponent<eng::ThroughHitSource>();
  dipPainter.path = eng::ThroughPath::Motion;
  dipPainter.layerMask = LiquidOnly();
  dipPainter.brush = &restore;
  dipPainter.SetEnabled(false);
  s.CreateObject("Dip Sound", &dipRig).AddComponent<eng::AudioSource>();
  dipper.SetActive(false);

  // The dip stages show the bowl when they begin and hide it when they end.
  bowl.SetActive(false);
}

DipProps FindDipProps(eng::Scene& s) {
  auto need = [&s](const char* path) {
    GameObject* o = s.Find(path);
    ENG_ASSERT(o != nullptr, "BuildDipTools must run before the dip stages are built");
    return o;
  };
  DipProps p;
  p.bowl = need("Room/Bowl");
  p.liquid = need("Room/Bowl/Liquid")->GetComponent<eng::MeshRenderer>();
  p.liquidPaint = need("Room/Bowl/Liquid")->GetComponent<eng::PaintableTexture>();
  p.dropper = &need("Room/Bowl/Drop Rig/Dropper")->transform();
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    p.drops[i] = need(("Room/Bowl/Drop Rig/Drop Anchor " + n + "/Drop " + n).c_str())->GetComponent<eng::SphereBrush>();
  }
  p.stirrer = &need("Room/Bowl/Stir Area/Stirrer")->transform();
  p.stirPainter = need("Room/Bowl/Stir Area/Stirrer/Tip")->GetComponent<eng::ThroughHitSource>();
  p.dipper = &need("Room/Bowl/Dip Rig/Dipper")->transform();
  p.attachPoint = &need("Room/Bowl/Dip Rig/Dipper/Attach Point")->transform();
  p.dipPainter = need("Room/Bowl/Dip Rig/Dipper/Take Up")->GetComponent<eng::ThroughHitSource>();
  p.dipAudio = need("Room/Bowl/Dip Rig/Dip Sound")->GetComponent<eng::AudioSource>();
  return p;
}

void WireDipTool(const SceneData& data, const WorkshopServices& services, const DipProps& props, dip::DipTool& tool) {
  tool.liquid = props.liquid;
  tool.dipper = props.dipper;
  tool.dipAttachPoint = props.attachPoint;
  tool.hitThrough2 = props.dipPainter;
  tool.defaultTexture = props.liquidPaint->sourceTexture();
  tool.dipAudio = props.dipAudio;
  if (services.audio && !props.dipAudio->clip) {
    props.dipAudio->clip = services.audio->Load(services.assetRoot + "/assets/sounds/splash.wav");
  }
  // The shell wears clean white plastic from start-up until the dip gives it its new look.
  auto after = std::make_shared<eng::Material>("standard");
  after->name = "After Dip";
  after->SetColor(glm::vec4(1.0f));
  after->SetMainTexture(CleanShellTexture());
  tool.afterDipMat = after;
  // Each model's hole: its shell placed as it hangs at the bottom of the dip, seen on the liquid.
  const glm::mat4 bottom =
      props.dipper->parent()->localToWorld() * glm::translate(glm::mat4(1.0f), dip::DipMotion::kDown);
  const glm::mat4 toLiquid = props.liquid->transform().worldToLocal();
  const float radius = m::GetBowlLayout().liquidRadius;
  std::shared_ptr<eng::Texture>* holes[3] = {&tool.holeTextureX, &tool.holeTextureP, &tool.holeTextureS};
  for (int i = 0; i < 3; ++i) {
    const auto model = game::Controller(i);
    const glm::mat4 attach = eng::ComposeTRS(
        data.dip.attachPosition, eng::EulerToQuat(dip::AttachEuler(model, data.dip.attachEuler)), glm::vec3(1.0f));
    *holes[i] = HoleMaskTexture([model] { return m::BuildShell(model).mesh; }, toLiquid * bottom * attach, radius,
                                data.dip.holeMaskSize);
  }
}

}  // namespace scene
