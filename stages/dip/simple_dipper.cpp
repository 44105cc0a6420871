/*
 * Runs the pattern dip from picker to shell. Enabling the tool loads the patterns if there are
 * none yet, and the load's callback builds the buttons. A button's click arrives in SelectTexture,
 * which records selectedId and shows the pattern on the liquid. DipController then starts the
 * inherited dip, and SetTexture uses selectedId again to find the pattern for the shell.
 */
#include "stages/dip/simple_dipper.h"

#include <string>

#include "content/catalog_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/paint/hit_sources.h"
#include "engine/paint/paintable_texture.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/audio_manager.h"
#include "game/game_manager.h"
#include "stages/dip/texture_button.h"

namespace dip {
namespace {

constexpr float kLiquidResetWait = 0.1f;

void PlayClick() {
  if (game::AudioManager::instance) game::AudioManager::instance->PlayClickSound();
}

}  // namespace

void SimpleDipper::OnEnable() {
  // If a load completes with no patterns, the list is still empty and loading_ is clear, so the
  // next enable asks the catalogue again.
  if (textures.empty() && !loading_) {
    if (CatalogManager::instance) {
      // Until this completes the picker has no buttons; a second visit meanwhile must not load again,
      // or every pattern would get two buttons.
      loading_ = true;
      // loading_ is set before this call, so even a callback run at once leaves it false.
      CatalogManager::instance->LoadPatterns(textures, [this] {
        loading_ = false;
        CreateButtons();
      });
    } else {
      eng::LogError("dip", "no catalogue manager in the scene; the pattern picker stays empty");
    }
  }
  TakeShell();
  SetMasked(0);
  StartRoutine(LiquidReset());
  if (dipButton) dipButton->SetActive(false);  // shown only after a choice
  if (texturePicker) {
    texturePicker->SetActive(true);
    if (eng::GameObject* parent = texturePicker->parent()) parent->SetActive(true);
  }
  SetHoleMask();
}

eng::Routine SimpleDipper::LiquidReset() {
  // The pattern dip shows the liquid material's own texture: the paint surface stays off throughout.
  if (liquidPaint) liquidPaint->Deactivate();
  // selectedId survives from the last visit but the liquid does not keep that pattern, so the
  // player has to choose again before the dip button appears.
  if (eng::Material* m = LiquidMaterial()) m->SetMainTexture(defaultTexture);
  co_await eng::WaitSeconds{kLiquidResetWait};
}

// With 3 buttons made and 5 patterns loaded, the loop starts at 3 and adds buttons 3 and 4, so a
// button's position in buttons_ stays its pattern's index.
void SimpleDipper::CreateButtons() {
  if (!buttonTemplate || !buttonParent) {
    eng::LogError("dip", "the pattern picker has no button template or parent; no buttons made");
    return;
  }
  // Buttons already made stay; only patterns without one get a button (a load appends to the list).
  for (size_t i = buttons_.size(); i < textures.size(); ++i) {
    eng::GameObject& copy = scene().Instantiate(*buttonTemplate, &buttonParent->gameObject());
    copy.SetActive(true);
    auto* button = copy.GetComponent<TextureButton>();
    if (!button) {
      eng::LogError("dip", "the pattern button template carries no TextureButton; no buttons made");
      // The copy is already active under the picker's parent, so it has to be removed before
      // giving up.
      scene().Destroy(copy);
      return;
    }
    button->Init(int(i), this, textures[i]);
    buttons_.push_back(button);
  }
}

void SimpleDipper::SelectTexture(int i) {
  PlayClick();
  if (i < 0 || size_t(i) >= textures.size()) {
    eng::LogError("dip", "pattern " + std::to_string(i) + " is not one of the " + std::to_string(textures.size()) +
                             " loaded; the choice is unchanged");
    return;
  }
  selectedId = i;
  if (game::GameManager* gm = game::GameManager::instance) gm->NoteChoice("pattern " + std::to_string(i));
  if (eng::Material* m = LiquidMaterial()) m->SetMainTexture(textures[size_t(i)]);
  if (dipButton) dipButton->SetActive(true);
}

void SimpleDipper::DipController() {
  // Checked before anything else, so a repeated press neither clicks nor touches the objects of
  // the running dip.
  if (dipping()) {
    eng::LogInfo("dip", "the pattern dip is already under way; the dip is not started again");
    return;
  }
  PlayClick();
  if (dipButton) dipButton->SetActive(false);
  if (texturePicker) texturePicker->SetActive(false);
  if (dipper) dipper->gameObject().SetActive(true);
  if (hitThrough2) hitThrough2->SetEnabled(true);
  RunDip();
}

void SimpleDipper::SetTexture() {
  if (!controller) return;
  // selectedId starts at 0, which is out of range while no patterns are loaded, so it is checked
  // here as well as in SelectTexture.
  if (selectedId < 0 || size_t(selectedId) >= textures.size()) {
    eng::LogError("dip", "the shell keeps its texture: pattern " + std::to_string(selectedId) + " is not loaded");
    return;
  }
  controller->material(0).SetMainTexture(textures[size_t(selectedId)]);
}

}  // namespace dip
