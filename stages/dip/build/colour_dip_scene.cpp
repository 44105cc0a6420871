// Stage 2, the colour dip: the stage object with MarbleStage, the tool object with the Dipper (and a
// MarbleController wired to the same drops), and the screen: the colour buttons, the stirring hint with
// its done button, and the dip button.
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen_fit.h"
#include "engine/ui/ui_image.h"
#include "scene/scene_context.h"
#include "scene/ui_builder.h"
#include "stages/dip/build/dip_tools.h"
#include "stages/dip/dipper.h"
#include "stages/dip/marble_controller.h"
#include "stages/dip/marble_stage.h"

namespace scene {
namespace {

using eng::GameObject;
using ui::At;

}  // namespace

// The stage object and the screen hang under different roots, so hiding one does not hide the
// other; the stage reaches the screen through its canvas pointer. The button callbacks hold a
// reference to the Dipper component itself, not to a local, so they outlive this call but must not
// be pressed once the tool object is gone.
eng::GameObject& BuildColourDipStage(SceneContext& ctx) {
  eng::Scene& s = ctx.scene;
  const DipData& d = ctx.data.dip;
  const DipProps props = FindDipProps(s);

  GameObject& st = s.CreateObject("2 Colour Dip", &ctx.stagesRoot);
  auto& stage = st.AddComponent<dip::MarbleStage>();
  GameObject& screen = ui::Canvas(s, "2 Colour Dip Screen", &ctx.uiRoot, 0);
  ui::Banner(s, screen, "Colour dip");

  GameObject& tool = s.CreateObject("Marble Controller", &st);
  auto& dipper = tool.AddComponent<dip::Dipper>();
  WireDipTool(ctx.data, ctx.services, props, dipper);
  dipper.liquidPaint = props.liquidPaint;
  dipper.stirrer = props.stirrer;
  dipper.corner1 = d.corner1;
  dipper.corner2 = d.corner2;
  dipper.clmap = d.clamp;
  dipper.sensitivity = d.sensitivity;
  dipper.dropper = props.dropper;
  // Drop order matters: the MarbleController below takes the same three drops by index, as first,
  // second and third.
  dipper.spheres.assign(std::begin(props.drops), std::end(props.drops));
  dipper.colors = d.colors;
  dipper.hitThrough = props.stirPainter;

  auto& marble = tool.AddComponent<dip::MarbleController>();
  marble.firstColor = props.drops[0];
  marble.secondColor = props.drops[1];
  marble.thirdColor = props.drops[2];
  marble.colors = d.colors;

  // The row and dipper.colors are both filled from d.colors, so button i and colour i agree;
  // reordering just one of them would make a button drop the wrong colour.
  dipper.colorPicker =
      &ui::ColourRow(s, "Colours", screen, d.colors, "Pick three colours", [&dipper](int i) { dipper.SetColor(i); });

  // The hint and the done button share this group, so a single SetActive on stirDoneButton shows
  // or hides both.
  GameObject& stir = ui::Group(s, "Stir Done", screen);
  GameObject& hint = ui::Panel(s, "Hint", &stir, At({0.5f, 1}, {0, -172}, {560, 56}, {0.5f, 1}));
  // The hint lies over the area the player drags across, so its panel must not catch the pointer.
  hint.GetComponent<eng::UiImage>()->raycastTarget = false;
  ui::Label(s, "Label", &hint, "Drag across the bowl to stir", 28);
  ui::ButtonWithLabel(s, "Done", &stir, At({1, 0}, {-170, 90}, {260, 96}), "Done stirring", ui::kAccept,
                      [&dipper] { dipper.Done(); });
  stir.SetActive(false);
  dipper.stirDoneButton = &stir;

  GameObject& dipGroup = ui::Group(s, "Dip Button", screen);
  ui::ButtonWithLabel(s, "Dip", &dipGroup, At({0.5f, 0}, {0, 90}, {280, 96}), "Dip it!", ui::kAction,
                      [&dipper] { dipper.DipController(); });
  dipGroup.SetActive(false);
  dipper.dipButton = &dipGroup;

  stage.bowl = props.bowl;
  stage.marbleController = &tool;
  stage.canvas = &screen;
  // Tool and screen are switched off last, once everything is wired, and the stage holds pointers
  // to both for showing them later.
  tool.SetActive(false);
  screen.SetActive(false);
  return st;
}

}  // namespace scene
