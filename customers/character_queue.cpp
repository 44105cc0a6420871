/*
 * Runs the line of customers at the counter and the couch shot with its copies of the finished
 * controller. Index 0 of the parallel lists is whoever stands at the counter; the places stay
 * fixed while Shift rotates the lists. MoveForward starts a chain of tweens: the leaver walks off,
 * the rest step up, Shift reorders the lists and the onDone listeners run. SetFirstAndLastToCouch
 * seats both ends of the line, and needs the GameManager to tell which controller to copy.
 */
#include "customers/character_queue.h"

#include <algorithm>
#include <memory>

#include "engine/core/animator.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/game_manager.h"

namespace customers {
namespace {

// Standing in line the characters face the counter.
const glm::vec3 kInLine{0.0f, 90.0f, 0.0f};
// The turn towards the leaving point before walking off.
const glm::vec3 kTurnAway{0.0f, 25.0f, 0.0f};

}  // namespace

// OnEnable, MoveForward and SetFirstAndLastToCouch run this first, since the steps after it index
// the lists and follow the markers without further checks.
void CharacterQueue::CheckWiring() const {
  ENG_ASSERT(!characters.empty(), "CharacterQueue needs its characters");
  ENG_ASSERT(animators.size() == characters.size() && handPositions.size() == characters.size(),
             "CharacterQueue: characters, animators and handPositions must be parallel lists");
  ENG_ASSERT(positions.size() >= 4 && positions.size() >= characters.size(),
             "CharacterQueue needs a place per character and at least four places (place 3 is the back)");
  for (size_t k = 0; k < characters.size(); ++k) {
    ENG_ASSERT(characters[k] && animators[k] && handPositions[k], "CharacterQueue: a null entry in the lists");
  }
  ENG_ASSERT(offPosition && couchPosition1 && couchPosition2 && camPos1 && camPos2,
             "CharacterQueue needs its leaving point, couch seats and camera markers");
}

void CharacterQueue::OnEnable() {
  CheckWiring();
  // Character k goes to place k in the lists' present order, so earlier shifts are not undone
  // here.
  for (size_t k = 0; k < characters.size(); ++k) {
    characters[k]->SetPosition(positions[k]->position());
    characters[k]->SetLocalEulerAngles(kInLine);
  }
  DestroyCopies();
}

void CharacterQueue::OnUpdate() {
  eng::Input& in = scene().input();
  if (in.GetDebugKeyDown("Space")) SetFirstAndLastToCouch();
  if (in.GetDebugKeyDown("N")) MoveForward();
}

void CharacterQueue::DestroyCopies() {
  for (eng::ObjectHandle* h : {&controller2, &controller1}) {
    // A copy may already be gone, so the handle is looked up before destroying. Clearing it makes
    // a repeated call do nothing.
    if (eng::GameObject* o = scene().Get(*h)) scene().Destroy(*o);
    *h = {};
  }
}

void CharacterQueue::MoveForward() {
  CheckWiring();
  // Snapping everyone to their place brings the couch customers back into line, so the walk starts
  // from known spots.
  for (size_t k = 0; k < animators.size(); ++k) {
    characters[k]->SetPosition(positions[k]->position());
    characters[k]->SetLocalEulerAngles(kInLine);
    animators[k]->SetTrigger("Done");
  }
  StartRoutine(WalkRoutine());
}

eng::Routine CharacterQueue::WalkRoutine() {
  // Leaves time for the "Done" wave before anyone turns. The chain reaches Shift about 3.8 s after
  // MoveForward: 1.0 wait, 0.4 delay, 0.4 turn, 1.0 walking off and 1.0 stepping up.
  co_await eng::WaitSeconds{1.0};
  eng::TweenManager& tw = scene().tweens();
  // The leaver is whoever stands at the counter now; the callbacks keep to that customer even if the
  // lists rotate in between.
  eng::Transform* leaver = characters[0];
  eng::Animator* leaverAnim = animators[0];
  tw.Rotate(this, *leaver, kTurnAway, 0.4f).Delay(0.4f).OnComplete([this, leaver, leaverAnim] {
    leaverAnim->SetBool("Walking", true);
    scene().tweens().Move(this, *leaver, offPosition->position(), 1.0f).OnComplete([this, leaverAnim] {
      leaverAnim->SetBool("Walking", false);
      eng::TweenManager& t = scene().tweens();
      // The others start once the leaver has arrived, and each takes the place in front: k = 3
      // walks from place 3 to place 2.
      for (size_t k = 1; k < characters.size(); ++k) {
        animators[k]->SetBool("Walking", true);
        // All these tweens start together and last equally long, so the shift (character 1) runs before
        // the onDone calls of the others.
        t.Move(this, *characters[k], positions[k - 1]->position(), 1.0f).OnComplete([this, k] {
          // With four customers, k = 2 and k = 3 each run the whole listener list, so a listener
          // gets two calls per advance, both after the lists have rotated.
          if (k == 1) {
            Shift();
            return;
          }
          // Index loop over a copy: a listener may subscribe another.
          const std::vector<std::function<void()>> listeners = onDone;
          for (const auto& fn : listeners) {
            if (fn) fn();
          }
        });
      }
    });
  });
}

void CharacterQueue::Shift() {
  DestroyCopies();
  // Must run before the rotation, while index 0 is still the leaver, who is no longer walking and
  // is placed separately below.
  for (size_t k = 1; k < characters.size(); ++k) {
    scene().tweens().Rotate(this, *characters[k], kInLine, 0.2f);
    animators[k]->SetBool("Walking", false);
  }
  // The three lists rotate together so that one index keeps meaning one customer: A B C D becomes
  // B C D A, which matches B now standing at place 0.
  std::rotate(characters.begin(), characters.begin() + 1, characters.end());
  std::rotate(animators.begin(), animators.begin() + 1, animators.end());
  std::rotate(handPositions.begin(), handPositions.begin() + 1, handPositions.end());
  eng::Transform* left = characters.back();
  left->SetPosition(positions[3]->position());
  left->SetEulerAngles(kInLine);
}

void CharacterQueue::SetFirstAndLastToCouch() {
  CheckWiring();
  // The copies are made first because the fitting below finds them through their handles.
  MakeControllersAndSetThem();
  eng::Transform* first = characters.front();
  eng::Transform* last = characters.back();
  first->SetPosition(couchPosition1->position());
  last->SetPosition(couchPosition2->position());
  first->SetLocalEulerAngles({0.0f, -40.0f, 0.0f});
  last->SetLocalEulerAngles({0.0f, 40.0f, 0.0f});
  last->SetLocalScale({-1.0f, 1.0f, 1.0f});  // a mirror image of the one beside it
  eng::Animator* firstAnim = animators.front();
  eng::Animator* lastAnim = animators.back();
  firstAnim->SetTrigger("Sit");
  lastAnim->SetTrigger("Sit");

  const game::GameManager* gm = game::GameManager::instance;
  const int model = gm ? int(gm->controller) : -1;
  // The fit is chosen by controller model and set in the hand anchor's local space, so the copy
  // follows the hand as the customer moves.
  if (model >= 0 && model < int(handFits.size())) {
    const HandFit& fit = handFits[size_t(model)];
    for (eng::ObjectHandle h : {controller1, controller2}) {
      if (eng::GameObject* copy = scene().Get(h)) {
        copy->transform().SetLocalScale(fit.localScale);
        copy->transform().SetLocalEulerAngles(fit.localEuler);
        copy->transform().SetLocalPosition(fit.localPosition);
      }
    }
  }

  eng::Camera* cam = eng::Camera::Main(scene());
  if (!cam) {
    eng::LogError("customers", "no main camera for the couch shot; the customers sit without the camera flight");
    return;
  }
  eng::TweenManager& tw = scene().tweens();
  // Move and turn share the same delay and length, so they end together and the thumbs-up comes
  // about 3 s after sitting down. The callback holds the animators themselves, so a later rotation
  // of the lists cannot change who gives it.
  tw.Move(this, cam->transform(), camPos2->position(), 1.0f).Delay(2.0f);
  tw.Rotate(this, cam->transform(), camPos2->eulerAngles(), 1.0f).Delay(2.0f).OnComplete([firstAnim, lastAnim] {
    firstAnim->SetTrigger("Thumb");
    lastAnim->SetTrigger("Thumb");
  });
}

// Jumps straight to the first delivery marker. The couch flight starts from wherever the camera
// is, so calling this beforehand gives it a fixed start.
void CharacterQueue::FixCam() {
  ENG_ASSERT(camPos1 != nullptr, "CharacterQueue needs camPos1 for FixCam");
  eng::Camera* cam = eng::Camera::Main(scene());
  if (!cam) {
    eng::LogError("customers", "FixCam: there is no main camera");
    return;
  }
  cam->transform().SetPosition(camPos1->position());
  cam->transform().SetEulerAngles(camPos1->eulerAngles());
}

// Dresses two instances of the finished model in the player's work: button colour and icons come
// from the base, textures and layer colours from the shell.
void CharacterQueue::MakeControllersAndSetThem() {
  const game::GameManager* gm = game::GameManager::instance;
  ENG_ASSERT(gm != nullptr, "CharacterQueue needs the GameManager");
  eng::Transform* shell = gm->GetCurrentControllerTransform();
  eng::Transform* base = gm->GetCurrentControllerTransformBase();
  eng::Transform* end = gm->GetCurrentControllerTransformEnd1();
  eng::MeshRenderer* endBase = gm->GetCurrentControllerBaseMaterialmEnd1();
  eng::MeshRenderer* shellMr = shell ? shell->gameObject().GetComponent<eng::MeshRenderer>() : nullptr;
  eng::MeshRenderer* baseMr = base ? base->gameObject().GetComponent<eng::MeshRenderer>() : nullptr;
  if (!shellMr || !baseMr || !end || !endBase) {
    eng::LogError("customers", std::string("no shell, base or finished model for controller ") +
                                   game::ControllerName(gm->controller) + "; the customers get no copies");
    return;
  }
  // The finished model shows the buttons the player chose; the copies share its base material.
  const eng::Material& chosen = baseMr->sharedMaterial(0);
  eng::Material& endButtons = endBase->material(0);
  // Set before the model is instantiated below, so that both copies come out with the chosen
  // buttons.
  endButtons.SetColor("_Color", chosen.GetColor("_Color"));
  endButtons.SetTexture("_Icon", chosen.GetTexture("_Icon"));

  DestroyCopies();  // a second couch scene replaces the copies rather than leaking them
  eng::GameObject& c1 = scene().Instantiate(end->gameObject(), &handPositions.front()->gameObject());
  eng::GameObject& c2 = scene().Instantiate(end->gameObject(), &handPositions.back()->gameObject());
  controller1 = c1.handle();
  controller2 = c2.handle();

  eng::MeshRenderer* r1 = c1.GetComponentInChildren<eng::MeshRenderer>();
  eng::MeshRenderer* r2 = c2.GetComponentInChildren<eng::MeshRenderer>();
  for (size_t i = 0; i < shellMr->materialCount(); ++i) {
    const eng::Material& src = shellMr->sharedMaterial(i);
    for (eng::MeshRenderer* r : {r1, r2}) {
      // Slots are visited in rising order, so a missing one is added right after the last. With
      // three shell materials and a one-slot model, i = 1 and i = 2 each add one, and each copy
      // gets its own Material.
      if (!r) continue;
      // The shell may carry colour layers the finished model's mesh has no slot for yet.
      if (i >= r->materialCount()) r->SetSharedMaterial(i, std::make_shared<eng::Material>(src));
      r->material(i).SetMainTexture(src.mainTexture());
    }
    for (eng::MeshRenderer* r : {r1, r2}) {
      if (r) r->material(i).SetColor(src.color());
    }
  }
  // Switched on explicitly, so the copies show even when the finished model they come from is
  // inactive.
  c1.SetActive(true);
  c2.SetActive(true);
}

}  // namespace customers
