#pragma once
// ButtonStage: stage 6, buttons and hand-back. Begin lifts the shell and seats it on its base, then
// shows the picker of button sets (loaded from the catalogue before the first frame); each set gives
// the base a button colour and an icon sheet. End presents the controller to the camera and runs the
// delivery: the couch scene, fireworks and the completion sound, then the coin pictures fly into the
// balance (10 coins each), the rating pop-up opens on the first delivery and stage 0 begins.
#include <array>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "content/catalog_manager.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "game/game_types.h"

namespace eng {
class AudioSource;
class Material;
class RectTransform;
class Texture;
class Transform;
}  // namespace eng

namespace customers {
class CharacterQueue;
}

namespace buttons {

class ButtonButton;

class ButtonStage : public eng::Component, public game::IGameStage {
 public:
  // Coins paid for each coin picture that lands.
  static constexpr int kCoinsPerPicture = 10;

  // --- scene settings ---
  eng::GameObject* canvas = nullptr;           // the stage's screen: the picker and the finish choice
  customers::CharacterQueue* queue = nullptr;  // the customer queue (couch scene, FixCam)
  eng::Transform* buttonParent = nullptr;      // where picker entries are made
  eng::GameObject* buttonTemplate = nullptr;   // one picker entry, carrying a ButtonButton
  std::vector<eng::RectTransform*> coins;      // the coin pictures, hidden between payouts
  eng::RectTransform* buttonPos = nullptr;     // where the coin pictures appear (same parent as the coins)
  eng::RectTransform* coinTarget = nullptr;    // the balance display the coins fly to
  // Where the shell is seated, by model (XBox, Playstation, NintendoSwitch): added to the shell's x and
  // z and to the base's height.
  std::array<glm::vec3, 3> seatOffsets{glm::vec3{-0.123f, 0.218f, 0.0f}, glm::vec3{0.0f, 0.095f, 0.0f},
                                       glm::vec3{0.0f, 0.01f, 0.0f}};
  // World angles the controller turns to for the presentation, by model.
  std::array<glm::vec3, 3> presentEulers{glm::vec3{0, 0, 90}, glm::vec3{90, -90, 0}, glm::vec3{90, -90, 0}};
  float coinSpread = 300.0f;              // radius of the coins' scatter, canvas units
  float fireworksAhead = 2.2f;            // the delivery bursts play this far ahead of the first delivery camera
  eng::AudioSource* coinSound = nullptr;  // played as each coin picture lands (optional)

  // --- content ---
  // The button sets in catalogue order; the catalogue appends every loaded set before the first frame.
  ButtonSetList icons;

  // --- run-time state, set when the stage begins ---
  eng::Transform* controller = nullptr;       // the current shell
  eng::Transform* baseController = nullptr;   // the current base part
  eng::Material* currentButtonMat = nullptr;  // the base's own button material ("_Color", "_Icon")

  void Begin() override;
  void Done() override;
  // Fills the picker with one entry per loaded set not shown yet (the catalogue calls it once).
  void CreateButtons();
  // Applies set i to the base: its colour as "_Color", its icon sheet as "_Icon". An index outside the
  // loaded sets is logged and changes nothing.
  void SelectButton(int i);
  // The player finishes: the controller is presented and the delivery runs. Bound to the finish choice.
  void End();
  // Starts a payout: every coin picture flies to the balance and pays kCoinsPerPicture on landing.
  void StartCoins();

  // The icon sheet of set i as a texture, made once per set from the record's picture; null when the
  // set has no picture or i is not a loaded set.
  std::shared_ptr<eng::Texture> IconTexture(int i);
  // The picker entries, in set order.
  const std::vector<ButtonButton*>& entries() const { return entries_; }
  // True from End until the delivery has switched to stage 0.
  bool delivering() const { return delivering_; }
  // The set the player put on this controller, -1 while none is chosen.
  int chosenSet() const { return chosenSet_; }

 protected:
  void OnStart() override;
  // Debug key: Space starts a payout.
  void OnUpdate() override;

 private:
  // Marks entry i as chosen and every other one not (-1: none).
  void MarkChosen(int i);
  eng::Routine Delivery();
  eng::Routine CoinRoutine();
  void Seat();

  std::vector<ButtonButton*> entries_;
  std::vector<std::shared_ptr<eng::Texture>> iconTextures_;  // parallel to icons, made on first use
  bool loadAsked_ = false;
  int chosenSet_ = -1;
  bool delivering_ = false;
};

}  // namespace buttons
