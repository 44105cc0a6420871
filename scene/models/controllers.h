#pragma once
// The three controller models: the shell the player cleans and decorates, the base part under it with
// the buttons and sticks, the finished model, and the stencil mould that lies over the shell.
//
// Shell and base share one origin: placed at the same transform they assemble into the controller. The
// shell spans y in [0, ShellLayout::shellTop]; the base's housing hangs below y = 0 and its buttons poke up
// through the shell's top. Grips point toward -Z (the player), shoulders toward +Z.
//
// Shell uvs, made for painting from above: everything seen from above (top cap and rounded top edge) is a
// planar projection of (x, z) into [0,1] x [0.25,1] with one uniform scale (ShellLayout::topMap); the
// vertical sides go to [0,1] x [0.135,0.24] and the underside to [0,1] x [0.005,0.125].
//
// Base uvs: each face button's top maps its disc onto one quadrant of a 2 x 2 icon sheet. Quadrants by the
// button's place in the diamond: north = top-left, east = top-right, south = bottom-left, west =
// bottom-right. Every other surface of the base samples the single point kBlankUv, a corner of the sheet
// that icon sheets leave transparent, so only the button colour shows there.
#include <glm/vec2.hpp>

#include "game/game_types.h"
#include "scene/models/primitives.h"

namespace scene::models {

// The models are built by the game's controller model enumeration.
using game::Controller;

// The icon-sheet point that carries no icon.
inline constexpr glm::vec2 kBlankUv{0.01f, 0.01f};

// Sizes and the top projection of one model's shell.
struct ShellLayout {
  PlanarMap topMap;     // uv of the shell's top (and of the mould's faces) from (x, z)
  glm::vec2 min{0.0f};  // footprint bounds in (x, z)
  glm::vec2 max{0.0f};
  float shellTop = 0.0f;    // height of the shell's flat top
  float baseBottom = 0.0f;  // lowest point of the base's housing (negative)
  float buttonTop = 0.0f;   // highest point of the base's buttons and sticks
};
ShellLayout GetShellLayout(Controller model);

// Half size in the shell's (x, z) frame, around its middle, of the part of the seated base that lies
// over the shell's top and hides what is painted there (the tablet's screen); zero for none.
glm::vec2 CoveredTop(Controller model);

// Sub-mesh order of the base and of the finished model.
enum BaseSubMesh : int { kBaseButtons = 0, kBaseHousing = 1 };
enum FinishedSubMesh : int { kFinishedShell = 0, kFinishedButtons = 1, kFinishedHousing = 2 };

// The shell: one sub-mesh (the body material). The Switch's shell is three separate closed pieces: the
// tablet and its two side pads.
ModelMesh BuildShell(Controller model, ModelDetail detail = ModelDetail::Full);
// The base part: sub-mesh 0 the face buttons, sticks, d-pad and small buttons (the button material with
// "_Color" and "_Icon"), sub-mesh 1 the housing under the shell (and the Switch's screen).
ModelMesh BuildBase(Controller model, ModelDetail detail = ModelDetail::Full);
// Shell and base merged into one mesh: sub-mesh 0 shell, 1 buttons, 2 housing (hand copies, previews).
ModelMesh BuildFinished(Controller model, ModelDetail detail = ModelDetail::Full);
// The stencil mould: a thin plate (0.025 thick, bottom at y = 0) slightly larger than the shell's
// footprint; its top and bottom faces use the shell's topMap, so a texel of the mould lies over the same
// texel of the shell when the mould's origin sits straight above the shell's.
ModelMesh BuildMould(Controller model);

}  // namespace scene::models
