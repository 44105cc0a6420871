/*
 * Runs the stage as a small state machine held in spray and ending_. Begin resets it to spray
 * mode, the first End hands control to the stamper, and the second End requests a last stamp and
 * switches stage after a wait. Stickers are loaded on demand, and a coroutine turns them into
 * picker entries, whose clicks come back through SelectSticker. Stamping is only a request: the
 * stamper reads its paint flag in its own update, so texture changes have to wait until that has
 * run.
 */
#include "stages/stickers/sticker_stage.h"

#include <algorithm>
#include <string>

#include "content/catalog_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/paint/paint_brushes.h"
#include "game/audio_manager.h"
#include "game/game_manager.h"
#include "stages/stickers/stamp_painter.h"
#include "stages/stickers/sticker_button.h"

namespace stickers {
namespace {

void Show(eng::GameObject* o, bool on) {
  if (o) o->SetActive(on);
}

}  // namespace

void StickerStage::Begin() {
  spray = true;
  // A finished visit leaves ending_ true. Without this reset End would return at once on the next
  // visit, and the stage could not be left.
  ending_ = false;
  Show(stickerCanvas, true);
  Show(sprayCan, true);
  Show(colorPicker, true);
  Show(stickerPicker, false);
  if (decal) decal->texture = defaultIcon;
  // The spray colour is laid over the shell by its alpha, every channel alike.
  if (sprayP) sprayP->blend = {.mode = eng::PaintBlend::AlphaBlend, .weights = glm::vec4(1.0f)};
  if (stickers.empty() && !loading_) {
    if (CatalogManager::instance) {
      // Set before the call, so a completion that runs inside LoadStickers still leaves loading_
      // false. If the list comes back empty, the next Begin asks again.
      loading_ = true;
      ++loads_;
      CatalogManager::instance->LoadStickers(stickers, [this] {
        loading_ = false;
        CreateButtons();
      });
    } else {
      eng::LogError("stickers", "no catalogue manager in the scene; the sticker picker stays empty");
    }
  }
  Show(cancelButton, false);
  Show(tutText, false);
  KeepStickersInSight();
}

// Clears the old rectangle first, so each early return below leaves no keep-out area instead of
// one that belongs to the previous controller.
void StickerStage::KeepStickersInSight() {
  if (!stamper) return;
  stamper->keepOut.clear();
  const game::GameManager* gm = game::GameManager::instance;
  const eng::Transform* shell = gm ? gm->GetCurrentControllerTransform() : nullptr;
  const int model = gm ? int(gm->controller) : -1;
  if (!shell || model < 0 || model >= int(coveredTop.size())) return;
  const glm::vec2 half = coveredTop[size_t(model)];
  if (half.x <= 0.0f || half.y <= 0.0f) return;
  // Starts inside out, so the first corner replaces all four bounds. For a half size of (2, 1) on
  // an unscaled shell turned 90 degrees about y, the result reaches 1 either side of the shell in
  // x and 2 in z.
  glm::vec4 r{1e9f, 1e9f, -1e9f, -1e9f};
  for (const glm::vec2 corner : {glm::vec2{-1, -1}, glm::vec2{1, -1}, glm::vec2{-1, 1}, glm::vec2{1, 1}}) {
    const glm::vec3 w = shell->TransformPoint({corner.x * half.x, 0.0f, corner.y * half.y});
    r = {std::min(r.x, w.x), std::min(r.y, w.z), std::max(r.z, w.x), std::max(r.w, w.z)};
  }
  stamper->keepOut.push_back(r);
}

void StickerStage::CreateButtons() {
  if (!buttonPref || !buttonParent) {
    eng::LogError("stickers", "the sticker picker has no entry template or parent; no entries made");
    return;
  }
  StartRoutine(CreateAsync());
}

eng::Routine StickerStage::CreateAsync() {
  // Entries already made stay, so a second completion never doubles the picker.
  for (size_t i = entries_.size(); i < stickers.size(); i = entries_.size()) {
    eng::GameObject& copy = scene().Instantiate(*buttonPref, &buttonParent->gameObject());
    copy.SetActive(true);
    auto* entry = copy.GetComponent<StickerButton>();
    if (!entry) {
      eng::LogError("stickers", "the sticker entry template carries no StickerButton; no entries made");
      scene().Destroy(copy);
      co_return;
    }
    entry->Init(int(i), this, stickers[i]);
    // Must happen before the yield: the loop takes its next index from entries_.size() on
    // resuming, so two overlapping runs share the work and do not make the same entry twice.
    entries_.push_back(entry);
    co_await eng::NextFrame{};
  }
}

void StickerStage::SelectSticker(int i) {
  if (i < 0 || size_t(i) >= stickers.size()) {
    eng::LogError("stickers", "sticker " + std::to_string(i) + " is not one of the " + std::to_string(stickers.size()) +
                                  " loaded; nothing changes");
    return;
  }
  Show(cancelButton, true);
  Show(tutText, true);
  PlayClick();
  if (game::GameManager* gm = game::GameManager::instance) gm->NoteChoice("sticker " + std::to_string(i));
  // This frame's stamp step commits what the stamp shows now; the new sticker comes after it.
  if (stamper) stamper->paint = true;
  StartRoutine(ChangeSticker(i));
  if (stamper) stamper->ShowHint();
}

// SelectSticker has already checked i, but the list is checked again because this part runs later.
// Changing the texture or position before the end of the frame would make the pending commit stamp
// the wrong sticker or place.
eng::Routine StickerStage::ChangeSticker(int i) {
  co_await eng::EndOfFrame{};
  if (decal && size_t(i) < stickers.size()) decal->texture = stickers[size_t(i)].texture;
  if (stamper) stamper->ResetPos();
}

void StickerStage::End() {
  if (ending_) return;
  if (spray) {
    spray = false;
    Show(sprayCan, false);
    Show(colorPicker, false);
    Show(stickerPicker, true);
    if (stamper) stamper->SetEnabled(true);
    return;
  }
  ending_ = true;
  // The stamper stays enabled during the wait, because the commit happens in its own update. Done
  // is what switches it off.
  if (stamper) stamper->paint = true;
  Show(stickerCanvas, false);
  StartRoutine(EndRoutine());
  PlayClick();
}

eng::Routine StickerStage::EndRoutine() {
  co_await eng::WaitSeconds{kEndWait};
  if (game::GameManager::instance) game::GameManager::instance->SelectStage(game::kButtonStage);
}

void StickerStage::Cancel() {
  if (decal) decal->texture = defaultIcon;
  if (stamper) stamper->ResetPos();
  // Nothing is chosen any more, so there is nothing to cancel and no choice to explain.
  Show(cancelButton, false);
  Show(tutText, false);
}

void StickerStage::Done() {
  if (stamper) stamper->SetEnabled(false);
  Show(stickerCanvas, false);
  Show(sprayCan, false);
  if (CatalogManager::instance) CatalogManager::instance->UnloadStickers();
  Show(cancelButton, false);
  Show(tutText, false);
}

void StickerStage::PlayClick() {
  if (game::AudioManager::instance) game::AudioManager::instance->PlayClickSound();
}

}  // namespace stickers
