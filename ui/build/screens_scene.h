#pragma once
// The scene side of the interface screens that belong to no stage: the rating pop-up, the terms page,
// the HUD's settings button with its panel, the stage tips, and the interface motions attached to the
// HUD, the decoration selector, the speech bubble and the hints.
#include <optional>

#include "engine/ui/rect_transform.h"
#include "scene/scene_context.h"
#include "ui/build/ui_data.h"

namespace game {
class GameManager;
}  // namespace game

namespace scene {

// Builds every screen below and attaches the motions. Call after the stages are built (it finds their
// screens by path) and before the build ends.
void BuildScreens(SceneContext& ctx);

// Each builder makes its canvas under "UI" and returns it.
eng::GameObject& BuildRatePanel(SceneContext& ctx);  // "UI/Rate Panel", opened by RateOpen
eng::GameObject& BuildTermsPage(SceneContext& ctx);  // "UI/Terms", until the terms are accepted
eng::GameObject& BuildSettings(SceneContext& ctx);   // "UI/HUD/Settings" and "UI/Settings"
eng::GameObject& BuildTips(SceneContext& ctx);       // "UI/How To Play"
// Shake, ShakeOnce, ColorLerp and the clean stage's finger hint on the screens built so far.
void AttachMotions(SceneContext& ctx);

// A hint finger under `parent` (shown and hidden with it) moving along `hint`'s curve from `rect`; its
// picture goes once the player's finger is down, so it never covers what the player works on.
eng::GameObject& AddFingerHint(eng::Scene& s, eng::GameObject& parent, const eng::RectDesc& rect,
                               const FingerHintData& hint);

// A modal canvas: while shown nothing below it takes the pointer, the game included. A dim backdrop
// covers the screen below its children.
eng::GameObject& ModalCanvas(eng::Scene& s, const std::string& name, eng::GameObject& uiRoot, int sortOrder);

// The screen rectangle (pixels, origin bottom left) of the controller being worked on, its model's box
// as the main camera sees it; empty without a shown controller or a camera, or when it is partly behind
// the camera.
std::optional<eng::UiRect> ControllerOnScreen(eng::Scene& s, const game::GameManager& gm);

// Keeps a dialog card on any screen shape: shrunk when the screen is too small for `size` (zero: the
// card's size), multiplying the scale its clips give it.
void FitCard(eng::GameObject& card, glm::vec2 size = glm::vec2(0.0f));

}  // namespace scene
