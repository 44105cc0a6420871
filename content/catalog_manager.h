#pragma once
// The scene's one way to the content catalogue: each decoration kind (stickers, the stencils of each
// controller model, dip patterns, button sets) is one catalogue label. A load appends every item of
// the label to the caller's list, in catalogue order, then calls the caller's callback once; the
// manager keeps no state about loads, the caller's list is the only holder of what was delivered.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/controller_data.h"
#include "content/decal_data.h"
#include "engine/core/component.h"
#include "engine/ui/ui_image.h"

namespace eng {
class Catalog;
class Texture;
}  // namespace eng

// Completion of the sticker, pattern and button-set loads.
using DoneCallback = std::function<void()>;
// Completion of the stencil loads. Always called with no record (null); receivers must not read it.
using StencilCallback = std::function<void(const DecalData*)>;

// The stencils of one model, in catalogue order; the records are shared with the catalogue.
using StencilList = std::vector<std::shared_ptr<const DecalData>>;
// The button sets, in catalogue order.
using ButtonSetList = std::vector<std::shared_ptr<const ControllerData>>;

// Catalogue kind names of the game's two record kinds.
inline constexpr const char* kControllerDataKind = "ControllerData";
inline constexpr const char* kDecalDataKind = "DecalData";

// Registers the decoders of "ControllerData" and "DecalData" (JSON records, content/record_reader.h,
// whose pictures are catalogue paths) with the catalogue; call before it opens its manifest.
void RegisterContentKinds(eng::Catalog& catalog);

class CatalogManager : public eng::Component {
 public:
  // The manager in the scene; set when it is created, cleared when it is destroyed.
  static CatalogManager* instance;

  // Label references (scene settings): the catalogue label of each content kind.
  std::string stickerLocation = "stickers";
  std::string xStencils = "stencils_xbox";
  std::string pStencils = "stencils_playstation";
  std::string nStencils = "stencils_switch";
  std::string patterns = "patterns";
  std::string buttons = "buttons";

  // The platform's catalogue. Not owned; when the scene leaves it null, the scene's eng::Catalog
  // service is used.
  eng::Catalog* catalog = nullptr;

  // Each load appends the label's items to `list` on later frames, then calls `done` once. The list
  // must outlive the load; it is never cleared or read, so loading twice appends twice.
  void LoadStickers(std::vector<eng::Sprite>& list, DoneCallback done);
  void LoadXboxStencils(StencilList& list, StencilCallback done);
  void LoadPsStencils(StencilList& list, StencilCallback done);
  void LoadSwitchStencils(StencilList& list, StencilCallback done);
  void LoadPatterns(std::vector<std::shared_ptr<eng::Texture>>& list, DoneCallback done);
  void LoadButtons(ButtonSetList& list, DoneCallback done);

  // Each release hands its label to the catalogue's release; items already in callers' lists stay usable.
  void UnloadStickers();
  void UnloadXboxStencils();
  void UnloadPsStencils();
  void UnloadSwitchStencils();
  void UnloadPatterns();
  void UnloadButtons();

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  eng::Catalog& Platform();
  void LoadStencils(const std::string& label, StencilList& list, StencilCallback done);
};
