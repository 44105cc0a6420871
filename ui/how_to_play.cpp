#include "ui/how_to_play.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/platform/settings.h"
#include "engine/ui/text.h"

namespace screens {

bool HowToPlay::Seen(int stage) const { return settings && settings->GetInt(Key(stage), 0) == 1; }

void HowToPlay::StageBegan(int stage) {
  ENG_ASSERT(settings != nullptr, "HowToPlay needs its settings store set before the scene build ends");
  StageEnded();
  if (stage < 0 || size_t(stage) >= tips.size() || tips[size_t(stage)].title.empty() || Seen(stage)) return;
  const Tip& tip = tips[size_t(stage)];
  if (title) title->text = tip.title;
  if (text) text->text = tip.text;
  if (onPlace) onPlace(tip);
  if (card) card->SetActive(true);
  settings->SetInt(Key(stage), 1);
  showing_ = stage;
}

void HowToPlay::StageEnded() {
  if (card) card->SetActive(false);
  showing_ = -1;
}

void HowToPlay::OnUpdate() {
  if (!currentStage) return;
  const int stage = currentStage();
  if (stage == lastStage_) return;
  lastStage_ = stage;
  if (stage >= 0)
    StageBegan(stage);
  else
    StageEnded();
}

void HowToPlay::Dismiss() { StageEnded(); }

void HowToPlay::ResetSeen() {
  if (!settings) return;
  for (size_t i = 0; i < tips.size(); ++i) settings->DeleteKey(Key(int(i)));
}

}  // namespace screens
