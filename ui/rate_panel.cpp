/*
 * Runs the rating pop-up from star taps to closing. A tap repaints the whole row, then either goes
 * to the store page and returns or plays the clip for the feedback field. Closing picks its clip
 * by that field's opacity, and a routine hides the object after the clip's length.
 */
#include "ui/rate_panel.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/url_opener.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/clip_player.h"
#include "engine/ui/input_field.h"

namespace screens {

void RatePanel::OnEnable() {
  PaintStars(-1);
  if (animation) animation->Play();
}

void RatePanel::PaintStars(int lit) {
  for (size_t i = 0; i < stars.size(); ++i) {
    // The cast keeps the comparison signed: as size_t, a `lit` of -1 would be huge and light the
    // whole row. With `lit` 2, stars 0, 1 and 2 light.
    if (stars[i]) stars[i]->sprite = int(i) <= lit ? starSelected : starDeselected;
  }
}

std::string RatePanel::StoreUrl() const { return applicationId.empty() ? std::string() : kStorePrefix + applicationId; }

float RatePanel::FieldOpacity() const {
  if (!input) return 0.0f;
  const auto* group = input->gameObject().GetComponent<eng::CanvasGroup>();
  return group ? group->alpha : 1.0f;
}

void RatePanel::ClickedStar(int star) {
  if (star < 0 || star >= int(stars.size())) {
    eng::LogError("ui", "RatePanel.ClickedStar(" + std::to_string(star) + ") is outside the " +
                            std::to_string(stars.size()) + " stars");
    return;
  }
  PaintStars(star);
  if (star == 4) {
    // The top rating goes to the store page; the pop-up stays open.
    const std::string url = StoreUrl();
    if (url.empty()) {
      eng::LogWarn("ui", "no application identifier in the deployment settings; the store page is not opened");
    } else if (auto* opener = scene().GetService<eng::UrlOpener>()) {
      opener->Open(url);
    } else {
      eng::LogWarn("ui", "no URL opener in this program; the store page is not opened");
    }
    return;
  }
  if (animation) animation->Play(kSmallOpen);
}

// Without a field the opacity is 0, giving "Close 1"; a field without a group counts as 1, giving
// "Close 2".
void RatePanel::Rate() { StartRoutine(CloseRoutine(FieldOpacity() <= 0.01f ? kClose1 : kClose2)); }

void RatePanel::Close() { Rate(); }

eng::Routine RatePanel::CloseRoutine(std::string clip) {
  // Without a player the wait is 0 seconds.
  const float length = animation ? animation->ClipLength(clip) : 0.0f;
  if (animation) animation->Play(clip);
  co_await eng::WaitSeconds{double(length)};
  gameObject().SetActive(false);
}

}  // namespace screens
