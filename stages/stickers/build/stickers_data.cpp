/*
 * Reads the sticker settings from a JSON object into a struct that already holds fallback values.
 */
#include "stages/stickers/build/stickers_data.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "scene/json_fields.h"

namespace scene {
using nlohmann::json;

void ParseStickerData(const json& s, StickerStageData& d, const std::string& origin) {
  if (!s.is_object()) {
    eng::LogError("scene", origin + ": 'stickers' must be an object; keeping the defaults");
    return;
  }
  const JsonFields f(s, "stickers", origin);
  f.Vec<3>("stampOrigin", d.stampOrigin);
  f.Vec<3>("resetPlace", d.resetPlace);
  f.Vec<2>("corner1", d.corner1);
  f.Vec<2>("corner2", d.corner2);
  f.Vec<2>("pixelsPerUnit", d.pixelsPerUnit);
  // Vec is given no range here, so one bad axis discards both: {400, 0} becomes {330, 250}.
  if (d.pixelsPerUnit.x <= 0.0f || d.pixelsPerUnit.y <= 0.0f) {
    f.Bad("pixelsPerUnit", "two numbers above 0");
    // d already holds the rejected pair, so the defaults come from a fresh struct.
    d.pixelsPerUnit = StickerStageData{}.pixelsPerUnit;
  }
  f.Vec<3>("rot", d.rot);
  f.Float("size", d.size, 0.01f, 10.0f);
  f.Float("depthShare", d.depthShare, 0.01f, 10.0f);
  f.Int("iconSize", d.iconSize, 16, 2048);
}

}  // namespace scene
