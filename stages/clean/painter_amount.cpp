/*
 * Converts a counter reading into a bar width and a completion call, looking the model's threshold
 * up afresh for each reading.
 */
#include "stages/clean/painter_amount.h"

#include <algorithm>
#include <charconv>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "game/game_manager.h"
#include "stages/clean/clean_stage.h"

namespace stages {

std::optional<CleanThreshold> CleanThresholdOf(game::Controller model) {
  switch (model) {
    case game::Controller::XBox: return CleanThreshold{62, 38};
    case game::Controller::Playstation: return CleanThreshold{55, 45};
    case game::Controller::NintendoSwitch: return CleanThreshold{26, 74};
  }
  return std::nullopt;
}

void PainterAmount::OnChangeCounter(const std::string& amount) {
  if (!game::GameManager::instance) return;
  const std::optional<CleanThreshold> th = CleanThresholdOf(game::GameManager::instance->controller);
  if (!th) return;
  int reading = 0;
  const char* end = amount.data() + amount.size();
  const auto [ptr, ec] = std::from_chars(amount.data(), end, reading);
  // from_chars stops at the first character it cannot use, so "61.5" would parse as 61 and finish
  // an XBox shell; requiring ptr to reach the end rejects it.
  if (amount.empty() || ec != std::errc() || ptr != end) {
    eng::LogWarn("clean", "change counter reading '" + amount + "' is not a whole number; ignored");
    return;
  }
  // For the XBox, a reading of 81 gives (81 - 62) / 38 = 0.5 and a width of 550.
  const float t = std::clamp(float(reading - th->threshold) / float(th->span), 0.0f, 1.0f);
  percentage = kFullWidth - (kFullWidth - kEmptyWidth) * t;
  if (fillImage) {
    if (auto* rect = fillImage->gameObject().GetComponent<eng::RectTransform>()) rect->SetWidth(percentage);
  }
  // Repeats at every low reading; CommitEnd's canEnd check lets one through.
  if (reading <= th->threshold && cleanStage) cleanStage->CommitEnd();
}

}  // namespace stages
