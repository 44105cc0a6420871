#pragma once
// The bowl's dipping gear, shared by the colour dip and the pattern dip: the paintable liquid, the
// dropper with its three drops, the stirring stick and the dipper with its attach point, each on an
// anchor over the bowl so the tools' local heights land where the liquid is.
#include <memory>

#include "engine/core/scene.h"
#include "scene/scene_data.h"

namespace eng {
class AudioSource;
class Material;
class MeshRenderer;
class PaintableTexture;
class SphereBrush;
class Texture;
class ThroughHitSource;
}  // namespace eng

namespace dip {
class DipTool;
}

namespace scene {

struct WorkshopServices;

// The ray-cast layer of the liquid, so the dip's painters hit nothing else (the shell they carry).
inline constexpr int kLiquidLayer = 8;

// Builds the gear under the bowl ("Room/Bowl/Drop Rig", ".../Stir Area", ".../Dip Rig") and makes the
// liquid paintable. `liquid` is the bowl's liquid disc. Run once, from the room's builder.
void BuildDipTools(eng::Scene& s, const SceneData& data, eng::GameObject& bowl, eng::GameObject& liquid);

// The gear as the stage builders wire it; every pointer is valid after BuildDipTools.
struct DipProps {
  eng::GameObject* bowl = nullptr;
  eng::MeshRenderer* liquid = nullptr;
  eng::PaintableTexture* liquidPaint = nullptr;
  eng::Transform* dropper = nullptr;
  eng::SphereBrush* drops[3] = {};
  eng::Transform* stirrer = nullptr;
  eng::ThroughHitSource* stirPainter = nullptr;
  eng::Transform* dipper = nullptr;
  eng::Transform* attachPoint = nullptr;
  eng::ThroughHitSource* dipPainter = nullptr;
  eng::AudioSource* dipAudio = nullptr;
};
DipProps FindDipProps(eng::Scene& s);

// Gives a dip tool the settings both tools share: liquid, dipper, attach point, the descent's painter,
// the clean liquid, the per-model hole masks, the material the shell wears from start-up, the sound.
void WireDipTool(const SceneData& data, const WorkshopServices& services, const DipProps& props,
                 dip::DipTool& tool);

}  // namespace scene
