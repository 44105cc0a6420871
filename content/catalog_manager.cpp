/*
 * Connects the game to the content catalogue: decoders turn an item's JSON text into a shared
 * record, and a scene component starts one load per label. The loads share one path: Platform()
 * finds the catalogue, MakeClosure wraps the caller's list and callback, the item callback
 * appends, and the completion handler calls back if a callback was given. Stencils and button sets
 * use the game's own kinds, so RegisterContentKinds must have run before they are loaded; stickers
 * and patterns use the engine's kinds.
 */
#include "content/catalog_manager.h"

#include <utility>

#include "content/record_reader.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/catalog.h"
#include "engine/render/texture.h"
#include "engine/ui/catalog_images.h"

CatalogManager* CatalogManager::instance = nullptr;

namespace {

// What one load needs to keep: the caller's list and callback. Shared by the per-item callback and
// the completion handler, which the catalogue keeps until the load has finished.
template <class List, class Callback>
struct LoadClosure {
  // Not owned: the vector must stay at this address until the load has completed.
  List* list;
  // May be empty; the completion handlers test it before calling.
  Callback done;
};

template <class List, class Callback>
std::shared_ptr<LoadClosure<List, Callback>> MakeClosure(List& list, Callback done) {
  return std::make_shared<LoadClosure<List, Callback>>(LoadClosure<List, Callback>{&list, std::move(done)});
}

// Picture loader for the record readers: pictures are catalogue paths, read through the item's source.
ContentImageLoader SourceImages(const eng::CatalogSource& source) {
  // The loader holds a reference to the source, so it is valid only during the decoder call. The
  // record readers use it before they return and do not keep it.
  return [&source](const std::string& file, std::string& error) { return source.LoadImage(file, error); };
}

}  // namespace

void RegisterContentKinds(eng::Catalog& catalog) {
  catalog.RegisterKind<ControllerData>(
      kControllerDataKind, [](const eng::CatalogSource& source, std::string& error) -> std::shared_ptr<ControllerData> {
        RecordReadResult<ControllerData> r = ReadControllerData(source.text(), SourceImages(source));
        // A failed read yields null plus the reader's error text, so a half-filled record never
        // leaves the decoder.
        if (!r.ok) {
          error = r.error;
          return nullptr;
        }
        return std::make_shared<ControllerData>(std::move(r.record));
      });
  catalog.RegisterKind<DecalData>(
      kDecalDataKind, [](const eng::CatalogSource& source, std::string& error) -> std::shared_ptr<DecalData> {
        RecordReadResult<DecalData> r = ReadDecalData(source.text(), SourceImages(source));
        if (!r.ok) {
          error = r.error;
          return nullptr;
        }
        return std::make_shared<DecalData>(std::move(r.record));
      });
}

void CatalogManager::OnCreate() {
  // May still be null afterwards; Platform() looks again at each use, so the service can be set
  // after this component is created.
  if (!catalog) catalog = scene().GetService<eng::Catalog>();
  instance = this;
}

void CatalogManager::OnDestroy() {
  // With two managers the later one holds the pointer, and destroying the earlier one must not
  // clear it.
  if (instance == this) instance = nullptr;
}

eng::Catalog& CatalogManager::Platform() {
  if (!catalog) catalog = scene().GetService<eng::Catalog>();
  ENG_ASSERT(catalog != nullptr,
             "CatalogManager needs an eng::Catalog: set CatalogManager::catalog or the scene's service");
  return *catalog;
}

void CatalogManager::LoadStickers(std::vector<eng::Sprite>& list, DoneCallback done) {
  auto closure = MakeClosure(list, std::move(done));
  eng::CatalogLoad load = Platform().LoadAll<eng::Sprite>(
      eng::kCatalogSpriteKind, stickerLocation,
      [closure](const std::shared_ptr<eng::Sprite>& s) { closure->list->push_back(*s); });
  load.OnCompleted([closure] {
    if (closure->done) closure->done();
  });
}

// Common body of the three stencil loads, which differ only in the label they pass.
void CatalogManager::LoadStencils(const std::string& label, StencilList& list, StencilCallback done) {
  auto closure = MakeClosure(list, std::move(done));
  // Records arrive as mutable pointers but are stored as pointers to const, so list holders can
  // only read what they share with the catalogue.
  eng::CatalogLoad load = Platform().LoadAll<DecalData>(
      kDecalDataKind, label, [closure](const std::shared_ptr<DecalData>& d) { closure->list->push_back(d); });
  load.OnCompleted([closure] {
    if (closure->done) closure->done(nullptr);  // receivers never get a record here
  });
}

void CatalogManager::LoadXboxStencils(StencilList& list, StencilCallback done) {
  LoadStencils(xStencils, list, std::move(done));
}
void CatalogManager::LoadPsStencils(StencilList& list, StencilCallback done) {
  LoadStencils(pStencils, list, std::move(done));
}
void CatalogManager::LoadSwitchStencils(StencilList& list, StencilCallback done) {
  LoadStencils(nStencils, list, std::move(done));
}

void CatalogManager::LoadPatterns(std::vector<std::shared_ptr<eng::Texture>>& list, DoneCallback done) {
  auto closure = MakeClosure(list, std::move(done));
  eng::CatalogLoad load = Platform().LoadAll<eng::Texture>(
      eng::kCatalogTextureKind, patterns,
      [closure](const std::shared_ptr<eng::Texture>& t) { closure->list->push_back(t); });
  load.OnCompleted([closure] {
    if (closure->done) closure->done();
  });
}

void CatalogManager::LoadButtons(ButtonSetList& list, DoneCallback done) {
  auto closure = MakeClosure(list, std::move(done));
  eng::CatalogLoad load = Platform().LoadAll<ControllerData>(
      kControllerDataKind, buttons,
      [closure](const std::shared_ptr<ControllerData>& c) { closure->list->push_back(c); });
  load.OnCompleted([closure] {
    if (closure->done) closure->done();
  });
}

// Each unload reads the label member at the time of the call, so changing a label between load and
// unload would release a different one.
void CatalogManager::UnloadStickers() { Platform().Release(stickerLocation); }
void CatalogManager::UnloadXboxStencils() { Platform().Release(xStencils); }
void CatalogManager::UnloadPsStencils() { Platform().Release(pStencils); }
void CatalogManager::UnloadSwitchStencils() { Platform().Release(nStencils); }
void CatalogManager::UnloadPatterns() { Platform().Release(patterns); }
void CatalogManager::UnloadButtons() { Platform().Release(buttons); }
