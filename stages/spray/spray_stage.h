#pragma once
// SprayStage: the spray decoration. The player first sprays the controller freely with the palette's
// colours; done bakes that into the body material and opens the stencil picker of the model. A chosen
// stencil's mould flies in over the controller, and each layer in turn is coloured, sprayed through
// the mould (the spray reveals the layer's shape on the controller), baked into its own material, and
// the mould is peeled off with a leftward drag, flying away and back for the next layer. After the last
// layer: the done sound, fireworks, and one second later the button stage.
//
// Painting goes through the painting kit: the controller's paintable texture paints the body (free
// pass) or layer material k (layer pass k); the mould's paintable shows the paint that landed on it.
// Each bake stores the controller's image as PNG under "tempTexture" (encoded on the kit's worker) and
// puts a texture of it on the material in the same frame.
#include <map>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "content/catalog_manager.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "game/game_types.h"

namespace eng {
class DecalBrush;
class PanGesture;
class Image;
class Material;
class MaterialCloner;
class MeshRenderer;
class PaintableTexture;
class ParticleSystem;
class Texture;
class Transform;
}  // namespace eng

namespace spray {

class StencilButton;

// The stored-settings key each bake goes through.
inline constexpr const char* kBakeKey = "tempTexture";

class SprayStage : public eng::Component, public game::IGameStage {
 public:
  // --- scene settings ---
  eng::GameObject* sprayCan = nullptr;
  eng::DecalBrush* spray = nullptr;               // fired where the can's spray lands
  eng::ParticleSystem* sprayParticles = nullptr;  // start colour follows the chosen colour
  std::vector<glm::vec4> colors;                  // the palette; colour button i runs SelectColor(i)
  eng::MeshRenderer* xMoldMesh = nullptr;         // the moulds of XBox, Playstation, NintendoSwitch:
  eng::MeshRenderer* pMoldMesh = nullptr;         // each has a paintable texture, and "_TextA" shows
  eng::MeshRenderer* sMoldMesh = nullptr;         // the layer's shape
  eng::Transform* startMoldPoint = nullptr;       // the moulds hang under it; hidden outside layer passes
  eng::Transform* xboxButtonParent = nullptr;     // where each model's stencil buttons are made
  eng::Transform* psButtonParent = nullptr;
  eng::Transform* switchButtonParent = nullptr;
  StencilButton* xboxButtonTemplate = nullptr;  // the entry each model's picker is filled with
  StencilButton* playstationButtonTemplate = nullptr;
  StencilButton* switchButtonTemplate = nullptr;
  eng::GameObject* colorPicker = nullptr;    // the colour buttons; its parent is their panel
  eng::GameObject* stencilPicker = nullptr;  // the stencil picker of XBox, Playstation, NintendoSwitch
  eng::GameObject* stencilPickerP = nullptr;
  eng::GameObject* stencilPickerS = nullptr;
  eng::GameObject* doneButton = nullptr;  // runs ActivateSlots
  eng::GameObject* slider = nullptr;      // the peel hint
  std::vector<eng::Material*> xboxMats;   // length from the scene; Begin fills it with materials 1..n
  // Where the mould comes from and goes to, relative to its rest place (world units).
  glm::vec3 flyOffset{0.0f, 0.0f, 5.0f};
  float flyTime = 0.75f;  // each way, and the turn to level
  float peelPixelsPerDegree = 10.0f;
  float peelMaxAngle = 31.0f;
  float peelDoneAngle = 30.0f;

  // --- run-time state ---
  int currentPart = 0;             // 0 in the free pass, k in layer pass k
  StencilList data, dataP, dataS;  // the stencils of each model, made anew at every Begin
  std::shared_ptr<const DecalData> selectedData;
  eng::MeshRenderer* meshRenderer = nullptr;
  eng::PaintableTexture* currentControllPaintable = nullptr;
  eng::MaterialCloner* currentMatCloner = nullptr;
  eng::MeshRenderer* moldMesh = nullptr;
  eng::PaintableTexture* currentMeshPaintable = nullptr;
  eng::PaintableTexture* moldPaintable = nullptr;
  bool peeling = false;
  glm::vec3 startPoint{0.0f};
  // The peel drag: made and registered with the scene's gesture host when the stage first runs; it
  // takes part in gestures only while the stage runs, side by side with the can's drag.
  std::unique_ptr<eng::PanGesture> panGesture;

  SprayStage();
  ~SprayStage() override;

  void Begin() override;
  void Done() override;
  // The catalogue's completion of the stencil load (its argument is never read): fills the picker.
  void CreateButton(const DecalData* ignored);
  // Ends the current pass (done button, debug key N). Ignored while no pass is open: during a bake's
  // set-up, a peel, the stencil choice or the finish.
  void ActivateSlots();
  // Chooses stencil i of the current model's list (a stencil button).
  void SelectDecal(int i);
  // Chooses colors[i] (a colour button).
  void SelectColor(int i);
  // The peel: the pan's horizontal movement since its last update, in screen pixels.
  void Peel(float deltaX);

  // Layers sprayed of the chosen stencil: its layer count, or fewer when the controller has fewer
  // layer materials.
  int LayerCount() const;
  // A texture showing a stencil layer's picture, made once per picture while the stage runs.
  std::shared_ptr<eng::Texture> LayerTexture(const std::shared_ptr<eng::Image>& image);
  // The current model's stencils (data, dataP or dataS); null for a model outside the three.
  const StencilList* CurrentStencils() const;
  // The current model's stencil buttons, in list order.
  const std::vector<StencilButton*>& buttons() const { return buttons_; }
  // True while a pass can be ended (the done button's and key N's work would be done).
  bool passOpen() const { return passOpen_; }

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  eng::Routine SpawnButtons(StencilButton* templ, eng::Transform* parent, const StencilList* list);
  eng::Routine WaitForActivation();
  void Bake(int materialIndex);
  void FlyTo(glm::vec3 place);
  void OpenLayerPass();
  void PeelDone();
  void ShowCurrentPicker(bool on);

  std::vector<StencilButton*> buttons_;
  std::map<const eng::Image*, std::pair<std::shared_ptr<eng::Image>, std::shared_ptr<eng::Texture>>> layerTextures_;
  eng::RoutineHandle spawning_{};
  bool loading_[3] = {false, false, false};  // a stencil load of that model is under way
  bool running_ = false;                     // between Begin and Done
  bool passOpen_ = false;
  bool layerReady_ = false;    // the current layer pass is set up
  bool mouldSettled_ = false;  // the mould has arrived and turned level
  bool reportedLimit_ = false;
  glm::vec3 restPoint_{0.0f};  // the mould point's rest place, taken when the stencil is chosen
};

}  // namespace spray
