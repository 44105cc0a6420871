/*
 * Runs a spray-painting visit on the current controller model: one free pass over the body, then
 * one pass per layer of a chosen stencil. Begin binds the shell and mould and opens the free pass.
 * ActivateSlots closes a pass by baking the paint into a material, after which the player picks a
 * stencil (SelectDecal) or peels the mould off (Peel). Both ways lead to WaitForActivation, which
 * prepares the next layer while the mould flies in, or leaves the stage after the last one.
 * currentPart counts the passes, and passOpen_ bars ending one during a bake, a flight or a peel.
 * Done tears the visit down.
 */
#include "stages/spray/spray_stage.h"

#include <algorithm>
#include <string>

#include "content/decal_data.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/tween.h"
#include "engine/input/gestures.h"
#include "engine/paint/material_cloner.h"
#include "engine/paint/paint_brushes.h"
#include "engine/paint/paint_world.h"
#include "engine/paint/paintable_texture.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/texture.h"
#include "game/audio_manager.h"
#include "game/firework_manager.h"
#include "game/game_manager.h"
#include "stages/spray/spray_controller.h"
#include "stages/spray/stencil_button.h"

namespace spray {
namespace {

using game::Controller;

// Seconds between taking both paint surfaces down and giving them the next layer's slot and
// texture.
constexpr double kLayerSetupWait = 0.1;
// Seconds left for the done sound and the firework before the stage changes.
constexpr double kFinishWait = 1.0;

// Takes null, so scene references that are not set need no check at the call.
void Show(eng::GameObject* o, bool on) {
  if (o) o->SetActive(on);
}

void PlayClick() {
  if (game::AudioManager::instance) game::AudioManager::instance->PlayClickSound();
}

// Asked afresh at each call, not stored; without a game manager the answer is XBox.
Controller CurrentModel() {
  return game::GameManager::instance ? game::GameManager::instance->controller : Controller::XBox;
}

// Replaces the brush's whole blend setting, with a weight of one on all four channels.
void SetBlend(eng::DecalBrush* brush, eng::PaintBlend mode) {
  if (brush) brush->blend = eng::PaintBlendSettings{.mode = mode, .weights = glm::vec4(1.0f)};
}

}  // namespace

SprayStage::SprayStage() = default;
SprayStage::~SprayStage() = default;

void SprayStage::OnStart() {
  panGesture = std::make_unique<eng::PanGesture>(eng::GestureDesc{.minTouches = 1});
  panGesture->SetStateUpdateHandler(
      [this](eng::Gesture& g) { Peel(static_cast<eng::PanGesture&>(g).deltaPosition().x); });
  // Begin may run before OnStart, when there is no gesture yet for it to enable; taking the state
  // from running_ covers that order.
  panGesture->SetEnabled(running_);
  scene().gestures().Add(*panGesture);
}

// Starts a visit from scratch, so state left by an earlier one must be reset here. passOpen_ stays
// false until the last line: an early return for a missing shell leaves no pass that ActivateSlots
// could end.
void SprayStage::Begin() {
  currentPart = 0;
  running_ = true;
  passOpen_ = false;
  peeling = false;
  mouldSettled_ = false;
  selectedData.reset();
  reportedLimit_ = false;
  game::GameManager* gm = game::GameManager::instance;
  ENG_ASSERT(gm != nullptr, "SprayStage needs a GameManager in the scene");
  eng::Transform* shell = gm->GetCurrentControllerTransform();
  if (!shell) {
    eng::LogError("spray", "no shell for the current controller model; the spray stage stays idle");
    // Cleared so that a later Bake does not reach the shell of an earlier visit.
    meshRenderer = nullptr;
    currentControllPaintable = nullptr;
    currentMatCloner = nullptr;
    return;
  }
  meshRenderer = shell->gameObject().GetComponent<eng::MeshRenderer>();
  currentControllPaintable = shell->gameObject().GetComponent<eng::PaintableTexture>();
  currentMatCloner = shell->gameObject().GetComponent<eng::MaterialCloner>();
  if (!meshRenderer || !currentControllPaintable) {
    eng::LogError("spray", "shell '" + shell->gameObject().Path() +
                               "' has no mesh renderer or paintable texture; nothing can be sprayed");
  } else if (!currentControllPaintable->active() || currentControllPaintable->activeSlot().index != 0) {
    // The customer's start leaves the body's surface active; a visit that finds it otherwise paints
    // over what the body shows now.
    eng::LogInfo("spray", "the shell's paint surface was not on its body; it starts again from the body's texture");
    // The surface is taken down before its slot and source change and brought up again after, the
    // same order as in WaitForActivation.
    currentControllPaintable->Deactivate();
    eng::MaterialSlot slot = currentControllPaintable->slot();
    slot.index = 0;
    currentControllPaintable->SetSlot(slot);
    currentControllPaintable->SetSourceTexture(nullptr);
    currentControllPaintable->Activate();
  }
  // Material 0 is the body, so stencil layer i sits on material i + 1: a shell with 4 materials
  // fills entries 0 to 2. Entries without a material become null, which SelectColor checks for.
  // The array serves all three models.
  for (size_t i = 0; i < xboxMats.size(); ++i) {
    const bool present = meshRenderer && i + 1 < meshRenderer->materialCount();
    xboxMats[i] = present ? &meshRenderer->material(i + 1) : nullptr;
    if (!present) {
      eng::LogError("spray", "the shell has no material " + std::to_string(i + 1) + " for stencil layer " +
                                 std::to_string(i + 1));
    }
  }
  Show(sprayCan, true);
  if (panGesture) {
    panGesture->SetEnabled(true);
    // The can follows the same finger that peels, so the two drags may run together.
    auto* can = sprayCan ? sprayCan->GetComponent<SprayController>() : nullptr;
    if (can && can->panGesture) scene().gestures().AllowTogether(*panGesture, *can->panGesture);
  }
  Show(colorPicker, true);
  // SelectDecal and ActivateSlots leave the brush on Restore, so the free pass has to set it back.
  SetBlend(spray, eng::PaintBlend::AlphaBlend);
  // Done hides the picker's parent, while the passes hide the picker itself; both must be on for
  // it to be seen.
  if (colorPicker) Show(colorPicker->parent(), true);

  for (eng::MeshRenderer* m : {xMoldMesh, pMoldMesh, sMoldMesh}) {
    if (m) m->gameObject().SetActive(false);
  }
  const Controller model = gm->controller;
  StencilList* list = nullptr;
  int index = -1;
  // Picks the stencil list, the mould and the loading_ entry that belong together for this model.
  switch (model) {
    case Controller::XBox:
      list = &data;
      moldMesh = xMoldMesh;
      index = 0;
      break;
    case Controller::Playstation:
      list = &dataP;
      moldMesh = pMoldMesh;
      index = 1;
      break;
    case Controller::NintendoSwitch:
      list = &dataS;
      moldMesh = sMoldMesh;
      index = 2;
      break;
  }
  if (list) {
    // A load still under way for this model fills the list and makes the buttons when it completes;
    // starting another would deliver every stencil twice.
    if (!loading_[index]) {
      *list = {};
      if (CatalogManager* catalog = CatalogManager::instance) {
        // Raised before the load is started, so a callback that arrives during the call itself
        // still leaves the flag lowered.
        loading_[index] = true;
        auto done = [this, index](const DecalData* ignored) {
          loading_[index] = false;
          CreateButton(ignored);
        };
        if (model == Controller::XBox)
          catalog->LoadXboxStencils(*list, done);
        else if (model == Controller::Playstation)
          catalog->LoadPsStencils(*list, done);
        else
          catalog->LoadSwitchStencils(*list, done);
      } else {
        eng::LogError("spray", "no catalogue manager in the scene; the stencil picker stays empty");
      }
    }
  }
  currentMeshPaintable = moldMesh ? moldMesh->gameObject().GetComponent<eng::PaintableTexture>() : nullptr;
  Show(doneButton, true);
  moldPaintable = currentMeshPaintable;
  if (moldMesh) moldMesh->gameObject().SetActive(true);
  // Only this controller and its mould take the spray: the other models' shells share its place.
  if (spray) {
    spray->targets.clear();
    if (currentControllPaintable) spray->targets.push_back(currentControllPaintable);
    if (moldPaintable) spray->targets.push_back(moldPaintable);
  }
  // Opens the free pass, part 0, now that the shell, the mould and the brush targets are in place.
  passOpen_ = true;
}

// Points at the member list itself, so a caller sees a later refill. Null comes back just for a
// model outside the three cases.
const StencilList* SprayStage::CurrentStencils() const {
  switch (CurrentModel()) {
    case Controller::XBox: return &data;
    case Controller::Playstation: return &dataP;
    case Controller::NintendoSwitch: return &dataS;
  }
  return nullptr;
}

void SprayStage::CreateButton(const DecalData*) {
  // A load that completes after the stage has ended makes no buttons; the next Begin loads again.
  if (!running_) return;
  StencilButton* templ = nullptr;
  eng::Transform* parent = nullptr;
  switch (CurrentModel()) {
    case Controller::XBox:
      templ = xboxButtonTemplate;
      parent = xboxButtonParent;
      break;
    case Controller::Playstation:
      templ = playstationButtonTemplate;
      parent = psButtonParent;
      break;
    case Controller::NintendoSwitch:
      templ = switchButtonTemplate;
      parent = switchButtonParent;
      break;
  }
  const StencilList* list = CurrentStencils();
  if (!templ || !parent || !list) {
    eng::LogError("spray", "the stencil picker of this model has no button template or parent; no buttons made");
    return;
  }
  // Stops an earlier run that is still adding buttons, so that two runs do not fill the picker
  // side by side.
  if (spawning_) StopRoutine(spawning_);
  spawning_ = StartRoutine(SpawnButtons(templ, parent, list));
}

// Makes one button per frame to spread the cost: with 12 stencils the last appears 11 frames after
// the first. The index given to Init is the stencil's place in the list, which is the number
// SelectDecal expects.
eng::Routine SprayStage::SpawnButtons(StencilButton* templ, eng::Transform* parent, const StencilList* list) {
  for (size_t i = 0; i < list->size(); ++i) {
    eng::GameObject& copy = scene().Instantiate(templ->gameObject(), &parent->gameObject());
    copy.SetActive(true);
    StencilButton* button = copy.GetComponent<StencilButton>();
    if (!button) {
      eng::LogError("spray", "the stencil button template carries no StencilButton; no buttons made");
      scene().Destroy(copy);
      co_return;
    }
    button->Init(int(i), this, *(*list)[i]);
    buttons_.push_back(button);
    co_await eng::NextFrame{};
  }
}

void SprayStage::ShowCurrentPicker(bool on) {
  switch (CurrentModel()) {
    case Controller::XBox: Show(stencilPicker, on); break;
    case Controller::Playstation: Show(stencilPickerP, on); break;
    case Controller::NintendoSwitch: Show(stencilPickerS, on); break;
  }
}

// Ends the open pass. The free pass goes on to the stencil choice, a layer pass to the peel;
// neither reopens a pass here, that is left to OpenLayerPass.
void SprayStage::ActivateSlots() {
  if (!running_ || !passOpen_) {
    eng::LogInfo("spray", "no pass to end now (a bake, the mould's motion, a peel or the stencil choice is under way)");
    return;
  }
  // Closed before anything else, so a second press during the bake, the choice or the peel is
  // turned away above.
  passOpen_ = false;
  Show(sprayCan, false);
  Show(doneButton, false);
  if (currentPart == 0) {
    Bake(0);
    ShowCurrentPicker(true);
    Show(colorPicker, false);
    return;
  }
  // WaitForActivation put the shell's slot on this same index, so the paint goes back to the
  // material it was sprayed on.
  Bake(currentPart);
  if (startMoldPoint) {
    startMoldPoint->gameObject().SetActive(true);
    // The peel turns the mould but does not move it; PeelDone measures its flight away and back
    // from this resting place.
    startPoint = restPoint_;
  }
  SetBlend(spray, eng::PaintBlend::Restore);
  // From here drags turn the mould. The can was hidden above, which also disables its own drag.
  peeling = true;
  Show(slider, true);
}

// Moves the paint from the live surface into a material's main texture: save under kBakeKey, load
// it back, take the surface down, assign the result. The key is shared by all bakes, so the image
// must be read back before the next one overwrites it.
void SprayStage::Bake(int materialIndex) {
  eng::PaintableTexture* paintable = currentControllPaintable;
  if (!paintable || !meshRenderer) return;
  if (size_t(materialIndex) >= meshRenderer->materialCount()) {
    eng::LogError("spray", "the shell has no material " + std::to_string(materialIndex) + " to bake into");
    // The surface comes down here too, as on the normal path, so a pass does not end with it still
    // live.
    paintable->Deactivate();
    return;
  }
  // The image goes to the kit's encoder thread; the store hands the same pixels straight back, so this
  // frame neither encodes nor decodes a PNG.
  const bool saved = paintable->SaveToSettings(kBakeKey);
  eng::PaintWorld* world = scene().GetService<eng::PaintWorld>();
  eng::StoredTextureResult baked;
  if (saved && world) baked = world->LoadTexture(kBakeKey);
  // Must follow the save, which needs an active surface.
  paintable->Deactivate();
  if (!saved || !baked.ok) {
    // Whatever an earlier bake left under the key is not this controller's paint.
    eng::LogError("spray", "nothing baked into material " + std::to_string(materialIndex) +
                               ": the shell's paint surface was not active or could not be read back");
    // The material keeps the texture it had, and the visit goes on: ActivateSlots does not look at
    // the outcome.
    return;
  }
  baked.texture->name = "baked:" + std::string(kBakeKey) + ":" + std::to_string(materialIndex);
  meshRenderer->material(size_t(materialIndex)).SetMainTexture(baked.texture);
}

void SprayStage::SelectDecal(int i) {
  PlayClick();
  // passOpen_ is still true while the free pass runs, and selectedData is set from the first
  // choice until the next Begin, so a second press changes nothing.
  if (!running_ || currentPart != 0 || selectedData || passOpen_) {
    eng::LogInfo("spray", "a stencil is chosen only once a visit, after the free pass");
    return;
  }
  const StencilList* list = CurrentStencils();
  if (!list || i < 0 || size_t(i) >= list->size() || !(*list)[size_t(i)]) {
    eng::LogError("spray", "stencil " + std::to_string(i) + " is not one of the " +
                               std::to_string(list ? list->size() : 0) + " loaded; the choice is unchanged");
    return;
  }
  selectedData = (*list)[size_t(i)];
  if (game::GameManager* gm = game::GameManager::instance) gm->NoteChoice("stencil " + std::to_string(i));
  Show(stencilPicker, false);
  Show(stencilPickerP, false);
  Show(stencilPickerS, false);
  if (!startMoldPoint) {
    eng::LogError("spray", "no mould point in the scene; the layers are set up without a mould");
    // With no mould there is no flight to set this, and OpenLayerPass would wait for it without
    // end.
    mouldSettled_ = true;
    StartRoutine(WaitForActivation());
    return;
  }
  startMoldPoint->gameObject().SetActive(true);
  SetBlend(spray, eng::PaintBlend::Restore);
  const glm::vec3 p = startMoldPoint->position();
  // Read before the mould is shifted by flyOffset: it starts away from the controller and flies
  // back to this point.
  restPoint_ = p;
  startMoldPoint->SetPosition(p + flyOffset);
  StartRoutine(WaitForActivation());
  mouldSettled_ = false;
  FlyTo(p);
}

// Moves the mould to its place, then turns it level, which undoes the tilt of a peel; it settles
// after twice flyTime. startMoldPoint must not be null, which SelectDecal and Peel check
// beforehand.
void SprayStage::FlyTo(glm::vec3 place) {
  eng::TweenManager& tw = scene().tweens();
  tw.Move(this, *startMoldPoint, place, flyTime).OnComplete([this] {
    scene().tweens().Rotate(this, *startMoldPoint, glm::vec3(0.0f), flyTime).OnComplete([this] {
      mouldSettled_ = true;
      OpenLayerPass();
    });
  });
}

// Called at the end of the layer setup and at the end of the flight, which run side by side. The
// first to finish finds the other's flag still false, and the second opens the pass. Testing
// running_ keeps a flight that lands after Done from opening one.
void SprayStage::OpenLayerPass() {
  // A layer pass can end once it is set up and the mould lies still on the controller.
  if (running_ && layerReady_ && mouldSettled_) passOpen_ = true;
}

// The smallest of three limits: layers in the stencil, entries in xboxMats, and shell materials
// besides the body. A stencil of 5 layers on a shell with 4 materials gives 3, if xboxMats has
// room for them.
int SprayStage::LayerCount() const {
  if (!selectedData) return 0;
  size_t n = selectedData->decals.size();
  n = std::min(n, xboxMats.size());
  // The count is unsigned, so taking one from zero would wrap to a huge number; the test gives 0
  // instead.
  if (meshRenderer) n = std::min(n, meshRenderer->materialCount() > 0 ? meshRenderer->materialCount() - 1 : size_t(0));
  return int(n);
}

// Steps to the next layer, or finishes the visit when none is left. It starts after the stencil
// choice and after each peeled mould has flown off.
eng::Routine SprayStage::WaitForActivation() {
  layerReady_ = false;
  currentPart += 1;
  // Kept in a local because Done resets currentPart, which can happen during the waits below.
  const int k = currentPart;
  if (currentControllPaintable) currentControllPaintable->Deactivate();
  if (moldPaintable) moldPaintable->Deactivate();
  const int layers = LayerCount();
  if (selectedData && layers < int(selectedData->decals.size()) && !reportedLimit_) {
    reportedLimit_ = true;
    eng::LogError("spray", "the stencil has " + std::to_string(selectedData->decals.size()) +
                               " layers but the shell only " + std::to_string(layers) +
                               " layer materials; the layers beyond are left out");
  }
  // With 3 layers this is reached on the fourth call, after the third peel; a stencil with no
  // usable layer gets here at once. layerReady_ stays false, so the mould's flight that is still
  // running cannot open a pass.
  if (k > layers) {
    if (game::AudioManager::instance) game::AudioManager::instance->PlayDoneSound();
    if (game::FireworkManager::instance && currentControllPaintable) {
      game::FireworkManager::instance->PlayAtPosition(currentControllPaintable->transform());
    }
    if (startMoldPoint) startMoldPoint->gameObject().SetActive(false);
    co_await eng::WaitSeconds{kFinishWait};
    if (game::GameManager::instance) game::GameManager::instance->SelectStage(6);
    co_return;
  }
  co_await eng::WaitSeconds{kLayerSetupWait};
  // Parts count from 1 because part 0 is the body, so layer k is decal k - 1. The test against
  // layers above keeps the index in range.
  const Decal& layer = selectedData->decals[size_t(k - 1)];
  std::shared_ptr<eng::Texture> shape = LayerTexture(layer.texture.image);
  if (eng::PaintableTexture* p = currentControllPaintable) {
    eng::MaterialSlot slot = p->slot();
    slot.index = k;
    p->SetSlot(slot);
    p->SetSourceTexture(shape);
  }
  if (moldMesh) moldMesh->material(0).SetTexture("_TextA", shape);
  // The shell's colour has zero alpha while Activate runs and is set from the HTML string only
  // after it; the mould is opaque white from the start.
  if (currentControllPaintable) currentControllPaintable->SetColor({1.0f, 1.0f, 1.0f, 0.0f});
  if (moldPaintable) moldPaintable->SetColor(glm::vec4(1.0f));
  if (currentControllPaintable) currentControllPaintable->Activate();
  if (moldPaintable) moldPaintable->Activate();
  if (currentMatCloner) currentMatCloner->Activate();
  if (currentControllPaintable) currentControllPaintable->SetColorFromHtml("#FFFF");
  // The can stays hidden until a colour is picked: SelectColor brings it out and puts the picker
  // away.
  Show(colorPicker, true);
  layerReady_ = true;
  OpenLayerPass();
}

// In the free pass a colour tints the brush and the picker stays open. In a layer pass it tints
// the layer's material and the mould, and the brush's colour is left alone.
void SprayStage::SelectColor(int i) {
  PlayClick();
  if (i < 0 || size_t(i) >= colors.size()) {
    eng::LogError("spray",
                  "colour " + std::to_string(i) + " is not in the palette of " + std::to_string(colors.size()));
    return;
  }
  const glm::vec4 c = colors[size_t(i)];
  if (game::GameManager* gm = game::GameManager::instance) gm->NoteChoice("colour " + game::GameManager::ColourName(c));
  if (currentPart != 0) {
    const size_t k = size_t(currentPart);
    // Part 2 uses entry 1, which is shell material 2. Alpha is forced to 1 here, while the mould
    // takes the palette's own alpha.
    if (k - 1 < xboxMats.size() && xboxMats[k - 1]) xboxMats[k - 1]->SetColor({c.r, c.g, c.b, 1.0f});
    Show(colorPicker, false);
    Show(sprayCan, true);
    if (moldPaintable) moldPaintable->SetColor(c);
  } else if (spray) {
    spray->color = c;
  }
  if (sprayParticles) sprayParticles->startColor = c;
}

// Turns a horizontal drag into the mould's tilt about X; dragging left raises it. At 10 pixels per
// degree, a move of -50 takes a mould from 20 to 25 degrees.
void SprayStage::Peel(float deltaX) {
  if (!peeling || !startMoldPoint) return;
  const glm::vec3 e = startMoldPoint->eulerAngles();
  // Angles read back in [0, 360): a mould a hair below level reads 359.9, which is -0.1 here.
  const float x = e.x > 180.0f ? e.x - 360.0f : e.x;
  const float a = std::clamp(x - deltaX / peelPixelsPerDegree, 0.0f, peelMaxAngle);
  startMoldPoint->SetEulerAngles({a, e.y, e.z});
  // peelDoneAngle must not exceed peelMaxAngle, or the clamp above keeps the peel from ending.
  if (a >= peelDoneAngle) PeelDone();
}

// Flies the peeled mould away, then starts the next layer's setup and the flight back together, so
// the new shape goes on while the mould is off the controller. Clearing peeling first makes
// further drags do nothing.
void SprayStage::PeelDone() {
  Show(slider, false);
  peeling = false;
  mouldSettled_ = false;
  scene().tweens().Move(this, *startMoldPoint, startPoint + flyOffset, flyTime).OnComplete([this] {
    StartRoutine(WaitForActivation());
    FlyTo(startPoint);
  });
}

// Undoes what Begin and the passes switched on. running_ falls first, so a stencil load that
// completes later makes no buttons. The model must still be the one the visit began with, or the
// buttons are looked for under the wrong parent.
void SprayStage::Done() {
  running_ = false;
  if (panGesture) panGesture->SetEnabled(false);
  passOpen_ = false;
  peeling = false;
  Show(sprayCan, false);
  if (colorPicker) Show(colorPicker->parent(), false);
  if (moldMesh) moldMesh->gameObject().SetActive(false);
  currentPart = 0;
  eng::Transform* parent = nullptr;
  switch (CurrentModel()) {
    case Controller::XBox: parent = xboxButtonParent; break;
    case Controller::Playstation: parent = psButtonParent; break;
    case Controller::NintendoSwitch: parent = switchButtonParent; break;
  }
  if (parent) {
    for (eng::GameObject* child : parent->gameObject().children()) scene().Destroy(*child);
  }
  // No frame passes between removing the buttons and this stop, so the routine cannot add one in
  // between.
  if (spawning_) StopRoutine(spawning_);
  spawning_ = {};
  buttons_.clear();
  Show(slider, false);
  if (startMoldPoint) startMoldPoint->gameObject().SetActive(false);
  Show(stencilPicker, false);
  Show(stencilPickerP, false);
  Show(stencilPickerS, false);
  if (spray) spray->targets.clear();
  // Lets go of the images and textures held for this visit's stencil.
  layerTextures_.clear();
}

// Makes a layer's texture once per image and visit, and hands the same one out again after that.
// No image gives no texture.
std::shared_ptr<eng::Texture> SprayStage::LayerTexture(const std::shared_ptr<eng::Image>& image) {
  if (!image) return nullptr;
  auto it = layerTextures_.find(image.get());
  if (it != layerTextures_.end()) return it->second.second;
  auto texture = eng::Texture::FromImage(*image, {.wrap = eng::TextureWrap::Clamp});
  texture->name = "stencil layer";
  // The key is a bare address. Holding the image beside the texture keeps it alive, so another
  // image cannot turn up at that address and be given the wrong texture.
  layerTextures_[image.get()] = {image, texture};
  return texture;
}

void SprayStage::OnUpdate() {
  if (!running_) return;
  eng::Input& in = scene().input();
  // The debug key goes through the same checks as any other call, so it cannot end a pass that is
  // not open.
  if (in.GetDebugKeyDown("N")) ActivateSlots();
  // ActivateSlots hides the button and the layer setup does not bring it back; it returns with the
  // first press while the can is out, that is, once a colour is chosen.
  if (in.GetMouseButtonDown(0) && sprayCan && sprayCan->activeSelf()) Show(doneButton, true);
}

}  // namespace spray
