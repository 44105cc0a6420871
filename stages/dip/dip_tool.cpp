/*
 * Carries a shell through the dip as a chain in which each finished tween or routine starts the
 * next. RunDip hangs the shell in the dipper and starts MaskRoutine beside the descent; AtBottom
 * shakes, calls the tool's SetTexture and lifts; CompleteDip lets go and turns the shell, and
 * StageChangeRoutine ends the chain. TakeShell has to run first, as it finds the renderer the
 * later steps work on. dipping_ stays set after the chain ends, so a tool dips once per start-up.
 */
#include "stages/dip/dip_tool.h"

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/paint/hit_sources.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/game_manager.h"

namespace dip {

// XBox takes the attach point's angles as they stand, Playstation ignores them, and NintendoSwitch
// adds a quarter turn about y: {10, 20, 0} becomes {10, 110, 0}. WireDipTool places the shells for
// the hole masks with the same function, so a change here turns the shell and its hole together.
glm::vec3 AttachEuler(game::Controller model, const glm::vec3& attachPointEuler) {
  switch (model) {
    case game::Controller::XBox: return attachPointEuler;
    case game::Controller::Playstation: return {180.0f, 0.0f, 0.0f};
    case game::Controller::NintendoSwitch: return attachPointEuler + glm::vec3(0.0f, 90.0f, 0.0f);
  }
  // Reached only by a value outside the three models, which then hangs like XBox.
  return attachPointEuler;
}

glm::vec3 RestingEuler(game::Controller model) {
  return model == game::Controller::XBox ? glm::vec3(0.0f) : glm::vec3(0.0f, -90.0f, 0.0f);
}

// Null without a liquid or a material slot, so callers test the result. The pointer is borrowed,
// not owned.
eng::Material* DipTool::LiquidMaterial() const {
  if (!liquid || liquid->materialCount() == 0) return nullptr;
  return liquid->sharedMaterialPtr(0).get();
}

void DipTool::SetMasked(int value) {
  if (eng::Material* m = LiquidMaterial()) m->SetInt("_Masked", value);
}

// Both fields are cleared before the lookup, so when it fails no shell of an earlier visit is left
// and RunDip refuses.
void DipTool::TakeShell() {
  dipping_ = false;
  controller = nullptr;
  game::GameManager* gm = game::GameManager::instance;
  eng::Transform* shell = gm ? gm->GetCurrentControllerTransform() : nullptr;
  if (shell) controller = shell->gameObject().GetComponent<eng::MeshRenderer>();
  if (!controller) {
    eng::LogError("dip", "no shell renderer for the current controller model; the dip has nothing to carry");
    return;
  }
  if (afterDipMat) controller->SetSharedMaterial(0, afterDipMat);
}

// Uses the model the game manager holds at the moment of the call, so it has to run before
// MaskRoutine switches the mask on.
void DipTool::SetHoleMask() {
  game::GameManager* gm = game::GameManager::instance;
  eng::Material* m = LiquidMaterial();
  if (!gm || !m) return;
  switch (gm->controller) {
    case game::Controller::XBox: m->SetTexture("_MainTex_2", holeTextureX); break;
    case game::Controller::Playstation: m->SetTexture("_MainTex_2", holeTextureP); break;
    case game::Controller::NintendoSwitch: m->SetTexture("_MainTex_2", holeTextureS); break;
  }
}

bool DipTool::RunDip() {
  if (dipping_) {
    // A second dip while one runs (the J key) would hang the shell twice and change stage twice.
    eng::LogInfo("dip", "a dip is already running; this one is ignored");
    return false;
  }
  if (!controller || !dipper || !dipAttachPoint) {
    eng::LogError("dip", "cannot dip: the tool has no shell, dipper or attach point");
    return false;
  }
  dipping_ = true;
  const game::Controller model = game::GameManager::instance ? game::GameManager::instance->controller
                                                             : game::Controller::XBox;
  eng::Transform& shell = controller->transform();
  // Read before SetParent replaces it; CompleteDip hands the shell back to this parent.
  shellHome_ = shell.parent();
  shell.SetParent(dipper);
  // The attach point is a child of the dipper too, so its local pose fits the shell once both have
  // the same parent.
  shell.SetLocalPosition(dipAttachPoint->localPosition());
  shell.SetLocalEulerAngles(AttachEuler(model, dipAttachPoint->localEulerAngles()));
  // Mask and descent start together, so the mask comes on 0.4 s into the 1 s descent. Counted from
  // here, the shake ends at 2.5 s, the rise at 3.5 s, the turn at 4.5 s, and the stage changes at
  // 5.5 s.
  StartRoutine(MaskRoutine());
  scene().tweens().MoveLocal(this, *dipper, DipMotion::kDown, DipMotion::kDescent).OnComplete([this] { AtBottom(); });
  return true;
}

void DipTool::AtBottom() {
  // Off before the shake, so the dipper's trembling is not painted into the liquid.
  if (hitThrough2) hitThrough2->SetEnabled(false);
  const eng::ShakeDesc shake{.duration = DipMotion::kShake,
                             .strength = DipMotion::kShakeStrength,
                             .vibrato = DipMotion::kShakeVibrato,
                             .randomness = DipMotion::kShakeRandomness,
                             .snapping = false,
                             .fadeOut = true};
  scene().tweens().ShakePosition(this, *dipper, shake).OnComplete([this] {
    // Done while the shell is still down, so it rises already wearing the new texture.
    SetTexture();
    scene().tweens().MoveLocal(this, *dipper, DipMotion::kUp, DipMotion::kRise).OnComplete([this] { CompleteDip(); });
  });
}

eng::Routine DipTool::MaskRoutine() {
  co_await eng::WaitSeconds{DipMotion::kMaskDelay};
  SetMasked(1);
  if (dipAudio) dipAudio->Play();
}

void DipTool::CompleteDip() {
  // Without a shell the chain ends here: no turn and no change of stage.
  if (!controller) {
    if (dipper) dipper->gameObject().SetActive(false);
    return;
  }
  // The shell is let go before the dipper hides, so it never drops out of the hierarchy for a moment
  // (its components would see a disable and an enable). It goes back under the object it came from,
  // which sits at the origin: the world placement is kept and its path stays the documented one.
  eng::Transform& shell = controller->transform();
  if (shell.parent() == dipper) shell.SetParent(shellHome_);
  if (dipper) dipper->gameObject().SetActive(false);
  const game::Controller model = game::GameManager::instance ? game::GameManager::instance->controller
                                                             : game::Controller::XBox;
  scene().tweens().Rotate(this, shell, RestingEuler(model), DipMotion::kTurn).OnComplete([this] {
    StartRoutine(StageChangeRoutine());
  });
}

eng::Routine DipTool::StageChangeRoutine() {
  co_await eng::WaitSeconds{DipMotion::kStageChangeDelay};
  if (game::GameManager::instance) game::GameManager::instance->SelectStage(DipMotion::kNextStage);
}

}  // namespace dip
