/*
 * Runs the choice at the counter: an index into the cycle of models picks the bubble picture and
 * the model put out in its dirty starting state. Control enters through Begin, the accept and
 * refuse handlers, and two callbacks left in the queue's onDone, which bring the choices back
 * after a walk. A model change goes through PrepareCurrentModel, which looks up the renderers,
 * then ResetController, which restores place, angles and colours and starts ActivationRoutine for
 * the paint surface. That chain works on whatever controller the GameManager holds, so
 * SetController has to come first.
 */
#include "customers/character_stage.h"

#include <string>

#include "customers/character_queue.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/paint/paintable_texture.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "game/audio_manager.h"
#include "game/game_manager.h"

namespace customers {

using game::Controller;
using game::GameManager;

void CharacterStage::OnCreate() {
  GameManager* gm = GameManager::instance;
  ENG_ASSERT(gm != nullptr, "CharacterStage is created after the GameManager");
  ENG_ASSERT(meshRenderer && baseMeshRenderer, "CharacterStage needs the XBox shell's and base's renderers");
  ENG_ASSERT(gm->nSwitch && gm->nSwitchBase && gm->playStation && gm->playStationBase,
             "CharacterStage needs every model's shell and base");
  ENG_ASSERT(charQueue && canvas && bubbleIcon, "CharacterStage needs its queue, screen and bubble icon");
  ENG_ASSERT(!queuedControllers.empty(), "CharacterStage: queuedControllers must hold at least one model");
  ENG_ASSERT(startMat != nullptr, "CharacterStage needs its start material");
  // The scene's own placement serves as the start pose, so it is recorded here, before a reset or
  // the counter pose moves anything.
  startPos = meshRenderer->transform().position();
  startPosB = baseMeshRenderer->transform().position();
  startPosS = gm->nSwitch->transform().position();
  startPosSB = gm->nSwitchBase->transform().position();
  startPosP = gm->playStation->transform().position();
  startPosPB = gm->playStationBase->transform().position();
  // The XBox shell's angles serve all three models; a reset or the counter pose replaces only the
  // yaw.
  startEulers = meshRenderer->transform().eulerAngles();
  // Only while this stage runs: a walk still going when the stage ends (the customer accepted while
  // the line moves on, by the developer key) must not bring the choices back over the clean stage nor
  // turn the shell being cleaned to its counter pose.
  charQueue->onDone.push_back([this] {
    if (current_) canvas->SetActive(true);
  });
  charQueue->onDone.push_back([this] {
    // The queue calls this several times per walk; once the wanted model is out, a further call
    // just sets the same picture and pose again.
    if (current_) ChangeBubbleIcon();
  });
}

// The flag goes up first because the onDone callbacks do nothing without it. Enabling the queue
// puts everyone back in their place, so it has to come before MoveForward. The first time, the
// customer is already at the counter and only the bubble and model need setting.
void CharacterStage::Begin() {
  current_ = true;
  charQueue->SetEnabled(true);
  GameManager::ChangeState(game::GameState::SelectCharacter);
  canvas->SetActive(true);
  if (start) {
    // Back from a delivery: the served customer leaves and the next one comes up; the choices return
    // with the queue's onDone.
    AdvanceQueuePosition();
    charQueue->MoveForward();
    canvas->SetActive(false);
  } else {
    ChangeBubbleIcon();
  }
  start = true;
}

// Lowering the flag is what turns the onDone callbacks off; Begin raises it again.
void CharacterStage::Done() {
  current_ = false;
  canvas->SetActive(false);
  charQueue->SetEnabled(false);
}

// SetController comes before PrepareCurrentModel, which asks the manager for the current shell and
// base. The model is reset again although the counter already showed it, because that also turns
// it from counterYaw to the yaw ResetController gives it. The onAccept callbacks run last and so
// find the accepted model current.
void CharacterStage::SelectCharacter() {
  if (game::AudioManager::instance) game::AudioManager::instance->PlayClickSound();
  GameManager* gm = GameManager::instance;
  gm->SetController(queuedControllers[size_t(currentQueuePosition)]);
  gm->ClearChoices();
  gm->SelectStage(game::kCleanStage);
  PrepareCurrentModel();
  for (const auto& prepare : gm->onAccept) prepare();
}

// Points the three renderer and paintable members at the current model. Without both renderers it
// logs and stops, since ResetController dereferences them; a missing paintable is let through and
// handled in ActivationRoutine.
void CharacterStage::PrepareCurrentModel() {
  GameManager* gm = GameManager::instance;
  eng::Transform* shell = gm->GetCurrentControllerTransform();
  eng::Transform* base = gm->GetCurrentControllerTransformBase();
  meshRenderer = shell ? shell->gameObject().GetComponent<eng::MeshRenderer>() : nullptr;
  baseMeshRenderer = base ? base->gameObject().GetComponent<eng::MeshRenderer>() : nullptr;
  currentControllPaintable = shell ? shell->gameObject().GetComponent<eng::PaintableTexture>() : nullptr;
  if (!meshRenderer || !baseMeshRenderer) {
    eng::LogError("customers", std::string("the ") + game::ControllerName(gm->controller) +
                                   " shell or base has no mesh renderer; it is not reset");
    return;
  }
  ResetController();
}

void CharacterStage::RejectCharacter() {
  if (game::AudioManager::instance) game::AudioManager::instance->PlayClickSound();
  // The index moves before the walk starts, so the callbacks at its end already read the next
  // customer's model.
  AdvanceQueuePosition();
  charQueue->MoveForward();
  canvas->SetActive(false);
}

// Wraps at the end of the list: with three models the index runs 0, 1, 2, 0. An empty list would
// divide by zero, which is why OnCreate asserts against it.
void CharacterStage::AdvanceQueuePosition() {
  currentQueuePosition = (currentQueuePosition + 1) % int(queuedControllers.size());
}

void CharacterStage::ChangeBubbleIcon() {
  const Controller wanted = queuedControllers[size_t(currentQueuePosition)];
  switch (wanted) {
    case Controller::XBox: bubbleIcon->sprite = xIcon; break;
    case Controller::Playstation: bubbleIcon->sprite = pIcon; break;
    case Controller::NintendoSwitch: bubbleIcon->sprite = sIcon; break;
  }
  // The counter shows the model the customer asks for, fresh and dirty, not the last customer's: a
  // different model comes out, and one handed back (hidden since) comes back reset.
  GameManager* gm = GameManager::instance;
  const eng::Transform* shown = gm->GetCurrentControllerTransform();
  if (gm->controller != wanted || !shown || !shown->gameObject().activeSelf()) {
    gm->SetController(wanted);
    PrepareCurrentModel();
  }
  // Has to follow PrepareCurrentModel, whose reset leaves the model at its own yaw, such as -90
  // for the Playstation.
  PoseOnCounter();
}

void CharacterStage::PoseOnCounter() {
  GameManager* gm = GameManager::instance;
  glm::vec3 eulers = startEulers;
  eulers.y = counterYaw;
  for (eng::Transform* t : {gm->GetCurrentControllerTransform(), gm->GetCurrentControllerTransformBase()}) {
    if (t) t->SetEulerAngles(eulers);
  }
}

// Needs both renderer members set and the manager's controller matching them, because the switch
// picks position, yaw and dirty texture by that controller.
void CharacterStage::ResetController() {
  eng::Material& buttons = baseMeshRenderer->material(0);
  buttons.SetColor("_Color", startColor);
  buttons.SetTexture("_Icon", startIcon);

  eng::Transform& shell = meshRenderer->transform();
  eng::Transform& base = baseMeshRenderer->transform();
  glm::vec3 eulers = startEulers;
  std::shared_ptr<eng::Texture> startTexture;
  switch (GameManager::instance->controller) {
    case Controller::XBox:
      shell.SetPosition(startPos);
      base.SetPosition(startPosB);
      eulers.y = 0.0f;
      startTexture = xboxStartMat;
      break;
    case Controller::Playstation:
      shell.SetPosition(startPosP);
      base.SetPosition(startPosPB);
      eulers.y = -90.0f;
      startTexture = playstationtartMat;
      break;
    case Controller::NintendoSwitch:
      shell.SetPosition(startPosS);
      base.SetPosition(startPosSB);
      eulers.y = -90.0f;
      startTexture = nintendoStartMat;
      break;
  }
  shell.SetEulerAngles(eulers);
  base.SetEulerAngles(eulers);

  // Material 0 is the shell's surface, so layer k lives in material k + 1. With three materials
  // and four entries, k = 0 and 1 use materials 1 and 2, while k = 2 and 3 are logged and set to
  // null.
  for (size_t k = 0; k < xboxMats.size(); ++k) {
    if (k + 1 >= meshRenderer->materialCount()) {
      eng::LogError("customers", "the shell has " + std::to_string(meshRenderer->materialCount()) +
                                     " materials; colour layer " + std::to_string(k + 1) + " is missing and left out");
      xboxMats[k] = nullptr;
      continue;
    }
    meshRenderer->material(k + 1).SetColor(glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
    xboxMats[k] = meshRenderer->sharedMaterialPtr(k + 1);
  }
  // A model prepared again (shown on the counter, then accepted) gets one fresh surface, not two racing.
  if (activation_) StopRoutine(activation_);
  // The renderer and paintable go in as arguments, so the routine keeps working on this model even
  // if the members are pointed at another during its wait.
  activation_ = StartRoutine(ActivationRoutine(meshRenderer, currentControllPaintable, std::move(startTexture)));
}

// Gives the shell its dirty material, then restarts painting on it. The old surface is deactivated
// before material and source texture change, and activated again only after the wait. If the
// routine is stopped during the wait, Activate is not reached, and its replacement starts over
// from Deactivate.
eng::Routine CharacterStage::ActivationRoutine(eng::MeshRenderer* shell, eng::PaintableTexture* paintable,
                                               std::shared_ptr<eng::Texture> startTexture) {
  if (!paintable) {
    eng::LogError("customers", "the current shell has no paintable texture; it keeps its old paint surface");
  }
  if (!startTexture) eng::LogError("customers", "no dirty start texture for the current model");
  if (paintable) paintable->Deactivate();
  // A copy, so that setting the texture and colour leaves the shared start material as it was.
  auto fresh = std::make_shared<eng::Material>(*startMat);
  fresh->SetMainTexture(startTexture);
  fresh->SetColor(glm::vec4(1.0f));
  shell->SetSharedMaterial(0, fresh);
  // Without a paintable the shell still gets its dirty look; only the paint surface is skipped.
  if (!paintable) co_return;
  paintable->SetSourceTexture(startTexture);
  // The slot is read, changed and written back to keep its other settings; index 0 is the material
  // just replaced.
  eng::MaterialSlot slot = paintable->slot();
  slot.index = 0;
  paintable->SetSlot(slot);
  paintable->PrepareAhead();  // the surface's texel map, made on a worker while the routine waits
  co_await eng::WaitSeconds{0.1};
  paintable->Activate();
}

}  // namespace customers
