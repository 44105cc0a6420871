/*
 * Takes the player from three coloured drops through stirring to the dip. OnEnable resets the
 * props and the liquid; each SetColor colours the next drop and lets it fall through Dip, and
 * Landed either brings the picker back or, after the last drop, starts the stirring. Done swaps
 * the stick for the dip button, and DipController stores the painted liquid under kDipImageKey
 * before RunDip. SetTexture, called from the dip at the bottom, loads that image onto the shell.
 * currentDip counts the drops released and is the index of the next one.
 */
#include "stages/dip/dipper.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/paint/hit_sources.h"
#include "engine/paint/paint_brushes.h"
#include "engine/paint/paint_world.h"
#include "engine/paint/paintable_texture.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "game/audio_manager.h"
#include "game/corner_clamp.h"
#include "game/game_manager.h"

namespace dip {
namespace {

constexpr int kDrops = 3;
constexpr float kDropFall = 1.0f;
constexpr float kLiquidResetWait = 0.1f;
constexpr glm::vec3 kDropperDown{0.0f, 0.7f, 0.0f};
// Equal to kDropperRest in dip_tools.cpp, from which the drops' anchors are scaled; change both
// together or the drops no longer start at the tip.
constexpr glm::vec3 kDropperUp{0.0f, 1.4f, 0.0f};
constexpr float kDropperDownTime = 0.7f;
constexpr float kDropperUpTime = 1.0f;
// The stick's frame lies 0.12 under the surface: at 0 the paddle is 0.12 deep, at 0.5 it hangs
// 0.38 clear.
constexpr float kStirrerDown = 0.0f;
constexpr float kStirrerUp = 0.5f;
constexpr float kStirrerMoveTime = 0.5f;

void Show(eng::GameObject* o, bool on) {
  if (o) o->SetActive(on);
}

void PlayClick() {
  if (game::AudioManager::instance) game::AudioManager::instance->PlayClickSound();
}

}  // namespace

void Dipper::OnEnable() {
  TakeShell();
  if (colorPicker) {
    colorPicker->SetActive(true);
    if (eng::GameObject* parent = colorPicker->parent()) parent->SetActive(true);
  }
  // Controls of an earlier visit that ended early (the debug keys allow that) start hidden again.
  Show(dipButton, false);
  Show(stirDoneButton, false);
  if (stirrer) stirrer->gameObject().SetActive(false);
  StartRoutine(LiquidReset());
  currentDip = 0;
  SetMasked(0);
  // Bounded by the list as well as by kDrops, since the scene may supply fewer brushes. Each drop
  // goes back to its start height because its last fall left it at the landing height.
  for (int i = 0; i < kDrops && i < int(spheres.size()); ++i) {
    if (!spheres[size_t(i)]) continue;
    eng::GameObject& drop = spheres[size_t(i)]->gameObject();
    drop.SetActive(false);
    drop.transform().SetLocalPosition({0.0f, kDropStart[i], 0.0f});
  }
  if (dropper) dropper->gameObject().SetActive(true);
  SetHoleMask();
}

eng::Routine Dipper::LiquidReset() {
  // Painting starts from the clean liquid: the old surface goes, and a fresh one is made from the
  // default texture a moment later.
  if (liquidPaint) liquidPaint->Deactivate();
  // Shows the clean liquid during the wait, while the paint surface is gone. The wait of 0.1 s is
  // well inside the 1 s fall of a drop, so the surface is back before the first one lands.
  if (eng::Material* m = LiquidMaterial()) m->SetMainTexture(defaultTexture);
  co_await eng::WaitSeconds{kLiquidResetWait};
  if (liquidPaint) liquidPaint->Activate();
}

// A button without a colour is logged but still releases the drop, in the colour it already has.
// The sign is tested first because a negative index cast to size_t would turn into a huge one.
void Dipper::SetColor(int i) {
  PlayClick();
  if (i < 0 || size_t(i) >= colors.size()) {
    eng::LogError("dip", "colour button " + std::to_string(i) + " has no colour in the palette of " +
                             std::to_string(colors.size()) + "; the drop keeps its colour");
  } else if (currentDip < kDrops && size_t(currentDip) < spheres.size() && spheres[size_t(currentDip)]) {
    eng::SphereBrush& drop = *spheres[size_t(currentDip)];
    drop.color = colors[size_t(i)];
    if (game::GameManager* gm = game::GameManager::instance)
      gm->NoteChoice("colour " + game::GameManager::ColourName(drop.color));
    // The drop looks the colour it paints.
    if (auto* look = drop.gameObject().GetComponent<eng::MeshRenderer>(); look && look->materialCount() > 0) {
      look->material(0).SetColor(colors[size_t(i)]);
    }
  }
  // Comes after the colouring because Dip moves currentDip on to the next drop.
  Dip();
  if (dropper) {
    eng::Transform* d = dropper;
    // Down and up take 1.7 s together, longer than the 1 s fall, so the picker returns while the
    // dropper is still rising.
    scene().tweens().MoveLocal(this, *d, kDropperDown, kDropperDownTime).OnComplete([this, d] {
      scene().tweens().MoveLocal(this, *d, kDropperUp, kDropperUpTime);
    });
  }
  // Hidden during the fall so no second colour can be picked; Landed shows it again after the
  // first two drops.
  Show(colorPicker, false);
}

void Dipper::Dip() {
  if (currentDip >= kDrops || size_t(currentDip) >= spheres.size()) return;
  // Copied for the callback: by the time the drop lands, currentDip has already moved on.
  const int d = currentDip;
  if (eng::SphereBrush* drop = spheres[size_t(d)]) {
    eng::Transform& t = drop->transform();
    t.gameObject().SetActive(true);
    scene()
        .tweens()
        .MoveLocalAxis(this, t, 1, kDropLanding[d], kDropFall)
        .SetEase(eng::Ease::Linear)
        .OnComplete([this, d] { Landed(d); });
  }
  // A landed drop stays in view until the next one starts. The last has no successor, so Landed
  // hides it.
  if (d >= 1 && spheres[size_t(d - 1)]) spheres[size_t(d - 1)]->gameObject().SetActive(false);
  ++currentDip;
}

void Dipper::Landed(int drop) {
  // Drops 0 and 1 ask for another colour; drop 2 goes on to the stirring.
  if (drop < kDrops - 1) {
    Show(colorPicker, true);
    return;
  }
  Stir();
  if (spheres[size_t(drop)]) spheres[size_t(drop)]->gameObject().SetActive(false);
  if (dropper) dropper->gameObject().SetActive(false);
}

void Dipper::Stir() {
  if (stirrer) {
    // Back to the middle, wherever an earlier stir left the stick.
    stirrer->SetLocalPosition({0.0f, 0.0f, 0.0f});
    stirrer->gameObject().SetActive(true);
  }
  stirring = true;
  Show(stirDoneButton, true);
}

void Dipper::Done() {
  Show(stirDoneButton, false);
  if (stirrer) stirrer->gameObject().SetActive(false);
  Show(dipButton, true);
}

void Dipper::OnUpdate() {
  eng::Input& in = scene().input();
  // The debug keys bypass the buttons: K releases the next drop in its present colour, J starts
  // the dip from whatever step the player is at.
  if (in.GetDebugKeyDown("K")) Dip();
  if (in.GetDebugKeyDown("J")) DipController();
  if (stirring) UpdateStirring();
}

// One branch runs per frame: the press lowers the stick and starts the smearing, holding moves it
// sideways, the release lifts it and stops the smearing.
void Dipper::UpdateStirring() {
  if (!stirrer) return;
  eng::Input& in = scene().input();
  if (in.GetMouseButtonDown(0)) {
    scene().tweens().MoveLocalAxis(this, *stirrer, 1, kStirrerDown, kStirrerMoveTime);
    if (hitThrough) hitThrough->SetEnabled(true);
  } else if (in.GetMouseButton(0)) {
    // Only x and z change, so the height the lowering tween has reached is kept. With a
    // sensitivity of 0.1, a mouse step of 0.5 moves the stick by 0.05.
    glm::vec3 p = stirrer->localPosition();
    p.x += in.GetAxis("Mouse X") * sensitivity;
    p.z += in.GetAxis("Mouse Y") * sensitivity;
    stirrer->SetLocalPosition(p);
    Clamp();
  } else if (in.GetMouseButtonUp(0)) {
    scene().tweens().MoveLocalAxis(this, *stirrer, 1, kStirrerUp, kStirrerMoveTime);
    if (hitThrough) hitThrough->SetEnabled(false);
  }
}

// Works on the local position, so both corners are given in the space of the stick's parent.
void Dipper::Clamp() {
  if (!clmap || !stirrer) return;
  stirrer->SetLocalPosition(game::ClampToCorners(stirrer->localPosition(), corner1, corner2));
}

void Dipper::DipController() {
  // Tested before anything else, so a repeated press cannot overwrite the stored image in the
  // middle of a dip.
  if (dipping()) {
    eng::LogInfo("dip", "the colour dip is already under way; the dip is not started again");
    return;
  }
  PlayClick();
  Show(dipButton, false);
  if (dipper) dipper->gameObject().SetActive(true);
  // On for the descent only; AtBottom switches it off.
  if (hitThrough2) hitThrough2->SetEnabled(true);
  // The liquid as it is now is what the shell will wear: nothing painted after this reaches it.
  if (liquidPaint) liquidPaint->SaveToSettings(kDipImageKey);
  RunDip();
}

// On each failure the shell keeps the material TakeShell gave it, and the dip still runs to its
// end.
void Dipper::SetTexture() {
  eng::PaintWorld* world = scene().GetService<eng::PaintWorld>();
  if (!world) {
    eng::LogError("dip", "the shell keeps its texture: the scene has no painting kit to read the dipped image");
    return;
  }
  eng::StoredTextureResult image = world->LoadTexture(kDipImageKey);
  if (!image.ok) {
    eng::LogError("dip", "the shell keeps its texture: nothing usable under '" + std::string(kDipImageKey) + "' (" +
                             image.error + ")");
    return;
  }
  if (!controller) return;
  image.texture->name = "dipped:" + std::string(kDipImageKey);
  controller->material(0).SetMainTexture(image.texture);
}

}  // namespace dip
