/*
 * Shows each stage's tip once, on a card that looks for the spot where it covers least. OnUpdate
 * watches the stage index: a change runs StageBegan or StageEnded, which set or clear `showing_`,
 * the stage whose tip is pending or up. While one is set, the card follows the visibility of that
 * stage's screen, and Place picks its spot by the costs of ChooseTipSpot. A `spot_` of -1 means no
 * spot is chosen yet.
 */
#include "ui/how_to_play.h"

#include <algorithm>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/clip_player.h"
#include "engine/ui/screen_fit.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace screens {
namespace {

// Each side is held at zero before multiplying: for squares 0 to 10 and 20 to 30 on both axes the
// sides are -10 and -10, whose product would be a false overlap of 100.
float OverlapArea(const eng::UiRect& a, const eng::UiRect& b) {
  const glm::vec2 lo = glm::max(a.min, b.min), hi = glm::min(a.max, b.max);
  return std::max(0.0f, hi.x - lo.x) * std::max(0.0f, hi.y - lo.y);
}

// Half a pixel of slack keeps rounding from ruling out a card that touches the screen's edge.
bool Inside(const eng::UiRect& r, const eng::UiRect& screen) {
  constexpr float kSlack = 0.5f;
  return r.min.x >= screen.min.x - kSlack && r.min.y >= screen.min.y - kSlack && r.max.x <= screen.max.x + kSlack &&
         r.max.y <= screen.max.y + kSlack;
}

}  // namespace

// The anchor is also the pivot, as Place sets it. Anchor (1, 0.5), offset (-24, 100) and size
// (330, 210) on a 1000 by 800 screen at unit 1 put the pivot at (976, 500) and the card from (646,
// 395) to (976, 605).
eng::UiRect TipSpotRect(const TipSpot& spot, glm::vec2 size, glm::vec2 screen, float unit) {
  const glm::vec2 pivot = spot.anchor * screen + spot.offset * unit;
  const glm::vec2 px = size * unit;
  return {pivot - spot.anchor * px, pivot + (glm::vec2(1.0f) - spot.anchor) * px};
}

int ChooseTipSpot(const std::vector<eng::UiRect>& at, const std::vector<eng::UiRect>& occupied,
                  const std::vector<eng::UiRect>& keepOut, const eng::UiRect& screen, int current) {
  // Covering the interface weighs more than covering the middle; leaving the screen most of all.
  constexpr float kInterfaceWeight = 8.0f;
  const float offScreen = std::numeric_limits<float>::max();
  std::vector<float> cost(at.size(), 0.0f);
  for (size_t i = 0; i < at.size(); ++i) {
    if (!Inside(at[i], screen)) {
      cost[i] = offScreen;
      continue;
    }
    // Covering 100 square pixels of a control costs 800, so a spot covering 700 of the middle is
    // still preferred.
    for (const eng::UiRect& o : occupied) cost[i] += kInterfaceWeight * OverlapArea(at[i], o);
    for (const eng::UiRect& k : keepOut) cost[i] += OverlapArea(at[i], k);
  }
  if (at.empty()) return -1;
  // min_element returns the first of equal costs, which makes the order of the spots their
  // preference.
  const int best = int(std::min_element(cost.begin(), cost.end()) - cost.begin());
  // A tie keeps the current spot, so the card does not jump between equally good ones.
  if (current >= 0 && size_t(current) < at.size() && cost[size_t(current)] <= cost[size_t(best)]) return current;
  return best;
}

bool HowToPlay::Seen(int stage) const { return settings && settings->GetInt(Key(stage), 0) == 1; }

void HowToPlay::StageBegan(int stage) {
  ENG_ASSERT(settings != nullptr, "HowToPlay needs its settings store set before the scene build ends");
  // Clears the previous stage's tip first, so the early return below leaves no old card up.
  StageEnded();
  if (stage < 0 || size_t(stage) >= tips.size() || tips[size_t(stage)].title.empty() || Seen(stage)) return;
  const Tip& tip = tips[size_t(stage)];
  if (title) title->text = tip.title;
  if (text) text->text = tip.text;
  showing_ = stage;
}

void HowToPlay::StageEnded() {
  if (card) card->SetActive(false);
  showing_ = -1;
  spot_ = -1;
}

void HowToPlay::OnUpdate() {
  if (currentStage) {
    const int stage = currentStage();
    // Only a change of stage starts a tip, so a dismissed one stays away for the rest of its
    // stage.
    if (stage != lastStage_) {
      lastStage_ = stage;
      if (stage >= 0)
        StageBegan(stage);
      else
        StageEnded();
    }
  }
  if (showing_ < 0 || !card) return;
  const bool screenUp = !stageScreenShown || stageScreenShown(showing_);
  if (!screenUp) {
    // `showing_` stays set, so the card comes back with the screen even though its tip is already
    // marked as seen.
    card->SetActive(false);
    return;
  }
  if (!card->activeSelf()) {
    // Up for the first time, or back with the stage's screen: placed before it is seen.
    spot_ = -1;
    Place();
    card->SetActive(true);
    if (arrival && !arrivalClip.empty()) arrival->Play(arrivalClip);
    // Marked when the card comes up and not when the stage begins, so a tip whose screen never
    // showed is not lost.
    if (!Seen(showing_)) settings->SetInt(Key(showing_), 1);
    sinceCheck_ = 0;
    return;
  }
  if (++sinceCheck_ < kPlaceEveryFrames) return;
  sinceCheck_ = 0;
  // The arrival plays again only if Place really moved the card.
  if (Place() && arrival && !arrivalClip.empty()) arrival->Play(arrivalClip);
}

bool HowToPlay::Place() {
  auto* ui = scene().GetService<eng::UiSystem>();
  auto* rect = card->GetComponent<eng::RectTransform>();
  const eng::Canvas* canvas = nullptr;
  // The nearest canvas above the card gives the scale from canvas units to pixels.
  for (eng::GameObject* o = card->parent(); o && !canvas; o = o->parent()) canvas = o->GetComponent<eng::Canvas>();
  if (spots.empty() || !ui || !rect || !canvas) return false;
  const glm::vec2 screen(ui->screenSize());
  // Backdrops (an element over half the screen) are not in the way: the card stands over them.
  std::vector<eng::UiRect> occupied = ui->Occupied(&canvas->gameObject());
  std::erase_if(occupied, [&](const eng::UiRect& r) { return r.size().x * r.size().y > 0.5f * screen.x * screen.y; });
  const float unit = canvas->scale();
  std::vector<eng::UiRect> at;
  at.reserve(spots.size());
  const auto* fit = card->GetComponent<eng::ScreenFit>();  // a card shrunk for a small screen
  const glm::vec2 size = rect->sizeDelta() * (fit ? fit->fitScale() : 1.0f);
  for (const TipSpot& s : spots) at.push_back(TipSpotRect(s, size, screen, unit));
  // The shares become pixels here: 0.3, 0.25, 0.7, 0.75 on a 1000 by 800 screen span (300, 200) to
  // (700, 600).
  std::vector<eng::UiRect> clear{{glm::vec2(keepOut.x, keepOut.y) * screen, glm::vec2(keepOut.z, keepOut.w) * screen}};
  if (workArea) {
    if (std::optional<eng::UiRect> work = workArea()) clear.push_back(*work);
  }
  const int chosen = ChooseTipSpot(at, occupied, clear, {{0.0f, 0.0f}, screen}, spot_);
  if (chosen == spot_ || chosen < 0) return false;
  spot_ = chosen;
  const TipSpot& s = spots[size_t(chosen)];
  // Anchors, pivot and offset must match what TipSpotRect assumed, or the card would stand
  // elsewhere than the rectangle that was rated.
  rect->SetAnchors(s.anchor, s.anchor);
  rect->SetPivot(s.anchor);
  rect->SetAnchoredPosition(s.offset);
  return true;
}

void HowToPlay::Dismiss() { StageEnded(); }

void HowToPlay::ResetSeen() {
  if (!settings) return;
  // The current stage's tip does not reappear at once, since OnUpdate acts only when the stage
  // changes.
  for (size_t i = 0; i < tips.size(); ++i) settings->DeleteKey(Key(int(i)));
}

}  // namespace screens
