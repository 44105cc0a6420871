#pragma once
// Turns the change counter's reading (the share of the shell's dirt still untouched, as decimal text)
// into the clean stage's progress bar, and tells the stage to finish once the reading falls to the
// current model's threshold.
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "game/game_types.h"

namespace eng {
class UiImage;
}

namespace stages {

class CleanStage;

// Reading at or below which cleaning of a model is complete, and the span from 100 down to it.
struct CleanThreshold {
  int threshold = 0;
  int span = 0;  // 100 - threshold
};
// The threshold of `model`; nothing for a model outside the three known ones.
std::optional<CleanThreshold> CleanThresholdOf(game::Controller model);

class PainterAmount : public eng::Component {
 public:
  // --- scene settings ---
  CleanStage* cleanStage = nullptr;
  eng::UiImage* fillImage = nullptr;  // the bar; its width is set, its height left alone

  float percentage = 0.0f;  // the last bar width set

  // Bar width 1000 - 900 t with t = (reading - threshold) / span clamped to [0, 1]; a reading at or
  // below the threshold asks the stage to finish. Text that is not a decimal integer is ignored.
  void OnChangeCounter(const std::string& amount);

  static constexpr float kFullWidth = 1000.0f;
  static constexpr float kEmptyWidth = 100.0f;
};

}  // namespace stages
