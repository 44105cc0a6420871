#pragma once
// The content catalogue: loads the items a manifest lists (engine/platform/manifest.h), by kind and
// label, and hands them to the caller on the main loop.
//
// The catalogue knows an item only as a kind and a file. What a kind's file turns into is up to the
// decoder registered for that kind, so the engine's own kinds (pictures) and the game's record kinds
// are loaded the same way. Decoders may run on a worker thread: they must touch nothing but their
// source and what they build.
//
// A load delivers its items one by one, in manifest order, a few per frame (so loading a whole label
// never stalls a frame), then runs its completion handler once. An item whose file is missing or does
// not decode is logged with its file name and the fault, and skipped; the completion still runs.
// Delivered items are shared: releasing a label only drops the catalogue's own hold on them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/image.h"
#include "engine/platform/manifest.h"

namespace eng {

class Scene;

// What a decoder gets for one item: its file's bytes, and access to the other catalogue files
// (records name their pictures by catalogue path). Valid only during the decoder call.
class CatalogSource {
 public:
  CatalogSource(std::string root, std::string file, std::vector<uint8_t> bytes);

  // The item's catalogue path, as the manifest writes it.
  const std::string& file() const { return file_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::string_view text() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }

  // Reads another catalogue file; false with error set when the path leaves the catalogue or the
  // file cannot be read.
  bool ReadFile(const std::string& file, std::vector<uint8_t>& out, std::string& error) const;
  // Reads and decodes a PNG of the catalogue (RGBA8, rows bottom-up); null with error set on failure.
  std::shared_ptr<Image> LoadImage(const std::string& file, std::string& error) const;

 private:
  std::string root_;
  std::string file_;
  std::vector<uint8_t> bytes_;
};

// Turns one item's source into the item; returns null and sets error (what was wrong) on failure.
template <class T>
using CatalogDecoder = std::function<std::shared_ptr<T>(const CatalogSource& source, std::string& error)>;

struct CatalogDesc {
  int itemsPerFrame = 0;         // items delivered (or skipped) per frame at most; 0 = 4 (1 in a
                                 // build without threads, unless frame-locked)
  bool backgroundDecode = true;  // decode on a worker thread (in builds that have threads); false =
                                 // decode inside the frame's delivery step (frame-exact tests)
  // Fixed-step runs (the driver, autoplay, tests): the worker still decodes ahead, but each item is
  // delivered in the frame an inline decode would deliver it, the frame's delivery step waiting for
  // the worker (or decoding the item itself) when it is behind. Delivery then depends on the frame
  // count only, so a run is the same on a fast or a slow machine.
  bool frameLocked = false;
};

namespace detail {
struct CatalogLoadState;
struct CatalogCore;
}  // namespace detail

// One load under way or finished. Copies share the operation; the catalogue keeps it alive until it
// has finished, so dropping the handle does not cancel the load.
class CatalogLoad {
 public:
  CatalogLoad() = default;
  // Runs handler once, on the main loop, after the last item was delivered or skipped; at once when
  // the load has already finished. A later call replaces an earlier handler that has not run yet.
  void OnCompleted(std::function<void()> handler) const;
  bool valid() const { return state_ != nullptr; }
  bool done() const;
  size_t delivered() const;  // items handed to the per-item callback so far
  size_t skipped() const;    // items that failed to load

 private:
  friend class Catalog;
  explicit CatalogLoad(std::shared_ptr<detail::CatalogLoadState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::CatalogLoadState> state_;
};

class Catalog {
 public:
  explicit Catalog(const CatalogDesc& desc = {});
  // Stops the worker. Loads still under way are dropped: neither their items nor their completion
  // handlers are called. Items already delivered stay usable.
  ~Catalog();
  Catalog(const Catalog&) = delete;
  Catalog& operator=(const Catalog&) = delete;

  // Registers the decoder of a kind, before the manifest is opened (its kinds are checked then).
  // Registering a kind twice is misuse.
  template <class T>
  void RegisterKind(std::string kind, CatalogDecoder<T> decode) {
    RegisterErased(std::move(kind), std::type_index(typeid(T)),
                   [decode = std::move(decode)](const CatalogSource& s, std::string& e) -> std::shared_ptr<void> {
                     return decode(s, e);
                   });
  }
  bool HasKind(std::string_view kind) const;

  // Reads the manifest file; its folder becomes the root of the catalogue paths. Every faulty entry
  // and every entry of an unregistered kind is logged and left out. Returns false (and keeps an
  // empty catalogue) when the file cannot be read or is not a manifest at all.
  bool OpenManifest(const std::string& path);
  // Uses an already read manifest whose paths are relative to root; entries of unregistered kinds
  // are logged (naming sourceName) and left out.
  void SetManifest(Manifest manifest, std::string root, std::string sourceName);
  const Manifest& manifest() const;

  // Loads every item of `kind` that carries `label`, in manifest order. onItem runs once per
  // delivered item, on the main loop (in Pump), never inside this call. T must be the kind's
  // registered type; an unregistered kind is misuse.
  template <class T>
  CatalogLoad LoadAll(std::string_view kind, std::string_view label,
                      std::function<void(const std::shared_ptr<T>&)> onItem) {
    return LoadErased(kind, label, std::type_index(typeid(T)),
                      [onItem = std::move(onItem)](const std::shared_ptr<void>& item) {
                        if (onItem) onItem(std::static_pointer_cast<T>(item));
                      });
  }

  // Drops the catalogue's hold on every loaded item carrying `label`; the next load decodes them
  // again. Items already delivered stay usable for as long as their holders keep them.
  void Release(std::string_view label);

  // Delivers one frame's share: at most itemsPerFrame items, then the completion of every load that
  // has finished. Main loop only; not re-entrant.
  void Pump();
  // Calls Pump once per frame from the scene's input phase. The scene may outlive the catalogue (the
  // hook then does nothing); attach once.
  void Attach(Scene& scene);

  size_t loadsInFlight() const;  // loads not yet completed
  size_t cachedCount() const;    // items the catalogue holds loaded

 private:
  using ErasedDecoder = std::function<std::shared_ptr<void>(const CatalogSource&, std::string&)>;
  using ErasedItemFn = std::function<void(const std::shared_ptr<void>&)>;
  void RegisterErased(std::string kind, std::type_index type, ErasedDecoder decode);
  CatalogLoad LoadErased(std::string_view kind, std::string_view label, std::type_index type, ErasedItemFn onItem);

  std::shared_ptr<detail::CatalogCore> core_;
};

}  // namespace eng
