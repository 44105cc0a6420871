#pragma once
// CharacterStage: stage 0. A speech bubble shows which controller model the customer at the counter
// brings; the player accepts (the model becomes current, the clean stage begins, and the shell and base
// are reset to their dirty starting look on a fresh paint surface) or refuses (the queue moves on and
// the next model in the cycle comes up).
#include <memory>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/ui/ui_image.h"
#include "game/game_types.h"

namespace eng {
class Material;
class MeshRenderer;
class PaintableTexture;
class Texture;
}  // namespace eng

namespace customers {

class CharacterQueue;

class CharacterStage : public eng::Component, public game::IGameStage {
 public:
  // --- scene settings ---
  eng::GameObject* canvas = nullptr;   // the screen with the accept and refuse choices
  eng::UiImage* bubbleIcon = nullptr;  // the picture in the customer's speech bubble
  eng::Sprite xIcon, pIcon, sIcon;     // bubble pictures for XBox, Playstation, NintendoSwitch
  // The model each successive customer brings, used in a cycle; never empty.
  std::vector<game::Controller> queuedControllers;
  CharacterQueue* charQueue = nullptr;
  std::shared_ptr<eng::Material> startMat;  // the material a shell starts from
  // The dirty start texture of each model's shell.
  std::shared_ptr<eng::Texture> xboxStartMat, playstationtartMat, nintendoStartMat;
  // The yaw every model lies at while it waits on the counter, before it is accepted: grips toward the
  // player, as the bubble pictures show the models. (Turned as the clean stage wants it, the
  // Playstation's U shape reads from the counter as two controllers, one behind the other.)
  float counterYaw = 0.0f;
  glm::vec4 startColor{1.0f};               // button colour of a fresh base
  std::shared_ptr<eng::Texture> startIcon;  // icon sheet of a fresh base
  // The shell's colour layers (materials 1..n) reset for each customer; the length is set in the scene,
  // the entries are filled on each acceptance.
  std::vector<std::shared_ptr<eng::Material>> xboxMats;
  // Renderers of the current shell and base (the XBox ones until the first acceptance).
  eng::MeshRenderer* meshRenderer = nullptr;
  eng::MeshRenderer* baseMeshRenderer = nullptr;
  eng::PaintableTexture* currentControllPaintable = nullptr;

  // --- run-time state ---
  int currentQueuePosition = 0;                 // index into queuedControllers of the customer at the counter
  bool start = false;                           // set by the first Begin
  glm::vec3 startPos{0.0f}, startPosB{0.0f};    // XBox shell and base, recorded at creation
  glm::vec3 startPosP{0.0f}, startPosPB{0.0f};  // Playstation
  glm::vec3 startPosS{0.0f}, startPosSB{0.0f};  // NintendoSwitch
  glm::vec3 startEulers{0.0f};                  // shell angles on reset (Y replaced per model)

  // Enables the queue, broadcasts SelectCharacter and shows the choices; after a delivery it first
  // moves the queue on to the next customer.
  void Begin() override;
  // Hides the choices and disables the queue.
  void Done() override;
  // Accept: the customer's model becomes current, stage 1 begins and the controller is reset.
  void SelectCharacter();
  // Refuse: the customer walks off and the next one comes up with the next model of the cycle.
  void RejectCharacter();

 protected:
  void OnCreate() override;

 private:
  void AdvanceQueuePosition();
  void ChangeBubbleIcon();
  // Takes the current model's shell and base and resets them to their start look and place.
  void PrepareCurrentModel();
  void ResetController();
  // Turns the current shell and base to counterYaw, keeping the recorded X and Z angles.
  void PoseOnCounter();
  bool current_ = false;  // between Begin and Done
  eng::RoutineHandle activation_{};
  eng::Routine ActivationRoutine(eng::MeshRenderer* shell, eng::PaintableTexture* paintable,
                                 std::shared_ptr<eng::Texture> startTexture);
};

}  // namespace customers
