#pragma once
// Scene values of the interface screens and their motions, the "ui" section of
// scene/data/workshop.json: the rating pop-up's clip lengths, the finger hints' curves, the pulse of
// the decoration choices, the coin balance's shake, the speech bubble's bob and the stage tips.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ui/curve.h"
#include "ui/how_to_play.h"

namespace scene {

// A hint finger moving along a curve: CurveAnimator settings, in canvas units.
struct FingerHintData {
  screens::Curve curve{{{0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}}};
  float cycleSeconds = 1.6f;
  bool x = true, y = true;
  float xAmount = 220.0f, yAmount = 40.0f;
};

// Each decoration choice pulses between its colour and a lighter one (ColorLerp); `stagger` seconds
// between neighbours, so the pulse runs along the row.
struct ChoicePulseData {
  screens::Curve curve{{{0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}}};
  float cycleSeconds = 1.8f;
  float lighten = 0.3f;  // towards white, 0 … 1
  float stagger = 0.15f;
};

struct ShakeData {
  float frequency = 1.0f;  // radians per second
  float amplitude = 0.0f;  // pixels
};

struct RateClipsData {
  float openSeconds = 0.45f;
  float smallOpenSeconds = 0.4f;
  float closeSeconds = 0.3f;
};

struct UiScreensData {
  RateClipsData rate;
  FingerHintData cleanHint;
  FingerHintData stickerHint{.xAmount = 90.0f, .yAmount = 90.0f};
  ChoicePulseData choicePulse;
  ShakeData coinShake{.frequency = 55.0f, .amplitude = 6.0f};
  ShakeData bubbleBob{.frequency = 2.2f, .amplitude = 5.0f};
  std::vector<screens::Tip> tips;  // by stage index
  // Where a tip's card may stand, in order of preference, and the middle it keeps out of.
  std::vector<screens::TipSpot> tipSpots{{{0.0f, 0.5f}, {24.0f, 100.0f}}, {{1.0f, 0.5f}, {-24.0f, 100.0f}}};
  glm::vec4 tipKeepOut{0.3f, 0.25f, 0.7f, 0.75f};
};

// Reads the "ui" section; bad values keep the defaults and are logged with `origin`.
void ParseUiData(const nlohmann::json& section, UiScreensData& out, const std::string& origin);
// Reads a curve: an array of keys, each [time, value] or [time, value, inTangent, outTangent]. False
// (with `out` untouched) when the value is not such an array.
bool ReadCurve(const nlohmann::json& value, screens::Curve& out);

}  // namespace scene
