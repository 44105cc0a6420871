#pragma once
// What the colour dip (Dipper) and the pattern dip (SimpleDipper) share: the shell taken from the game
// manager, the liquid's hole mask, and the dip itself — the shell hung in the dipper, lowered into the
// liquid, shaken, given its new texture, lifted out and turned back to rest, after which the game goes
// on to the button stage. The tools differ only in where the shell's new texture comes from.
#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "game/game_types.h"

namespace eng {
class AudioSource;
class Material;
class MeshRenderer;
class Texture;
class ThroughHitSource;
class Transform;
}  // namespace eng

namespace dip {

// Timings and places of the dip, in the dipper's parent space; the same for both tools.
struct DipMotion {
  static constexpr float kMaskDelay = 0.4f;  // the liquid is masked this long after the dip starts
  static constexpr glm::vec3 kDown{0.0f, 1.676f, 0.0f};
  static constexpr glm::vec3 kUp{0.0f, 2.644f, 0.0f};
  static constexpr float kDescent = 1.0f;
  static constexpr float kShake = 1.5f;
  static constexpr float kShakeStrength = 0.1f;
  static constexpr int kShakeVibrato = 5;
  static constexpr float kShakeRandomness = 90.0f;
  static constexpr float kRise = 1.0f;
  static constexpr float kTurn = 1.0f;
  static constexpr float kStageChangeDelay = 1.0f;
  static constexpr int kNextStage = game::kButtonStage;
};

// The shell's local Euler angles inside the dipper for `model`, given the attach point's own angles.
glm::vec3 AttachEuler(game::Controller model, const glm::vec3& attachPointEuler);
// The world Euler angles a dipped shell turns to afterwards.
glm::vec3 RestingEuler(game::Controller model);

class DipTool : public eng::Component {
 public:
  // --- scene settings ---
  eng::MeshRenderer* liquid = nullptr;           // the liquid disc; material slot 0 has the liquid shader
  eng::Transform* dipper = nullptr;              // carries the shell down and up
  eng::Transform* dipAttachPoint = nullptr;      // where (and, for two models, how turned) the shell hangs
  eng::ThroughHitSource* hitThrough2 = nullptr;  // on while the dipper goes down
  std::shared_ptr<eng::Texture> holeTextureX, holeTextureP, holeTextureS;  // "_MainTex_2" per model
  std::shared_ptr<eng::Texture> defaultTexture;  // the clean liquid
  std::shared_ptr<eng::Material> afterDipMat;    // the shell's material from start-up on
  eng::AudioSource* dipAudio = nullptr;

  // --- working state ---
  eng::MeshRenderer* controller = nullptr;  // the current shell's renderer, taken at start-up

  // Puts the shell's new texture on it; run at the bottom of the dip, after the shake.
  virtual void SetTexture() = 0;
  // Hides the dipper, lets go of the shell (it keeps its world place), turns it to rest in 1 s and,
  // 1 s after that, selects the button stage.
  void CompleteDip();
  // True from the start of a dip until the next start-up.
  bool dipping() const { return dipping_; }

 protected:
  // Start-up steps both tools share: the shell's renderer gets afterDipMat; "_Masked" back to 0.
  void TakeShell();
  // "_MainTex_2" of the liquid = the current model's hole mask (left alone for an unknown model).
  void SetHoleMask();
  void SetMasked(int value);
  // The liquid's material (its only slot).
  eng::Material* LiquidMaterial() const;
  // Hangs the shell in the dipper and runs the dip (mask routine, descent, shake, SetTexture, rise,
  // CompleteDip). False, doing nothing, while a dip already runs or without a shell.
  bool RunDip();
  void ResetDip() { dipping_ = false; }

 private:
  eng::Routine MaskRoutine();
  eng::Routine StageChangeRoutine();
  void AtBottom();
  bool dipping_ = false;
  eng::Transform* shellHome_ = nullptr;  // the shell's parent before it was hung in the dipper
};

}  // namespace dip
