#pragma once
// StickerStage: stage 5, stickers. It starts in spray mode (the spray can and a palette); its done
// control switches to sticker mode (the sticker picker and the stamp), and pressed again stamps the
// current sticker and selects the button stage a second later. Choosing a sticker stamps what the
// stamp shows now where it is, then puts the new sticker at the reset place. The stickers come from
// the catalogue on the first visit and stay, with their buttons, for every later customer.
#include <array>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/ui/ui_image.h"
#include "game/game_types.h"

namespace eng {
class DecalBrush;
class Texture;
class Transform;
}  // namespace eng

namespace stickers {

class StampPainter;
class StickerButton;

class StickerStage : public eng::Component, public game::IGameStage {
 public:
  static constexpr double kEndWait = 1.0;  // seconds from the last stamp to the button stage

  // --- scene settings ---
  StampPainter* stamper = nullptr;
  eng::DecalBrush* decal = nullptr;           // the stamp's brush; its texture is the current sticker
  eng::GameObject* stickerCanvas = nullptr;   // the stage's screen
  eng::GameObject* colorPicker = nullptr;     // the palette of spray mode
  eng::GameObject* stickerPicker = nullptr;   // the sticker picker of sticker mode
  eng::GameObject* cancelButton = nullptr;    // shown once a sticker is chosen
  eng::GameObject* sprayCan = nullptr;        // the spray can of spray mode
  eng::GameObject* tutText = nullptr;         // hint text, shown once a sticker is chosen
  eng::DecalBrush* sprayP = nullptr;          // the spray can's brush
  eng::GameObject* buttonPref = nullptr;      // the picker entry template, carrying a StickerButton
  eng::Transform* buttonParent = nullptr;     // where picker entries are made
  std::shared_ptr<eng::Texture> defaultIcon;  // the stamp's texture while no sticker is chosen
  // Per model, the half size in the shell's own (x, z) frame of the part of its base that lies over
  // the middle of the shell's top once seated (the tablet's screen); zero for none. Stickers are kept
  // off it.
  std::array<glm::vec2, game::kControllerCount> coveredTop{};

  // --- run time ---
  std::vector<eng::Sprite> stickers;  // filled once by the catalogue, in catalogue order
  bool spray = true;                  // spray mode (true from creation and at every Begin)

  void Begin() override;
  void Done() override;
  // The catalogue's completion: starts making the picker entries, one per frame.
  void CreateButtons();
  // A sticker button's choice: commits what the stamp shows now, then (at the end of the frame)
  // puts sticker i on the stamp at the reset place. An index outside `stickers` is logged and ignored.
  void SelectSticker(int i);
  // The done control: spray mode → sticker mode; in sticker mode, stamps and ends the stage.
  void End();
  // The cancel control: back to the default icon at the reset place, nothing stamped.
  void Cancel();

  // The picker entries made so far, in sticker order.
  const std::vector<StickerButton*>& entries() const { return entries_; }
  // Number of times the stickers were asked of the catalogue (once per game).
  int loads() const { return loads_; }

 private:
  eng::Routine CreateAsync();
  eng::Routine ChangeSticker(int i);
  eng::Routine EndRoutine();
  void PlayClick();
  void KeepStickersInSight();

  std::vector<StickerButton*> entries_;
  int loads_ = 0;
  bool loading_ = false;  // a load is under way: a Begin meanwhile must not ask again
  bool ending_ = false;   // End in sticker mode ran; the stage switches shortly
};

}  // namespace stickers
