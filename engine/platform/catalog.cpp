/*
 * Loads catalogue items by label, decoding files on a worker or the calling thread and handing the
 * results over inside Pump, a limited number per call. LoadErased turns matching manifest items
 * into an operation whose entries point at a cached item, a decode already under way or a new one.
 * Pump walks the operations in order, and DeliverNext passes finished items to the cache and the
 * callback. The worker shares only the job queue, the stopping flag and the Pending results; the
 * rest is used without a lock, from the thread that calls Pump. Kinds must be registered before
 * the manifest is set, because SetManifest drops items of unknown kinds.
 */
#include "engine/platform/catalog.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/threads.h"
#include "engine/platform/file_io.h"

namespace eng {

namespace {

const char* kTag = "catalog";
// The list of every item with its labels: megabytes would be a mistake, not a catalogue.
constexpr size_t kMaxManifestBytes = size_t(4) << 20;
constexpr int kDefaultItemsPerFrame = 4;

using ErasedDecoder = std::function<std::shared_ptr<void>(const CatalogSource&, std::string&)>;

// One item's decode. Written once by whichever thread decodes it, then published through `ready`;
// the main loop reads item and error only after it sees ready.
struct Pending {
  std::atomic<bool> ready{false};
  std::shared_ptr<void> item;
  std::string error;
};

// The newline keeps pairs apart that would otherwise join to the same text: "a" with "bc" and "ab"
// with "c" get different keys.
std::string CacheKey(const std::string& kind, const std::string& file) { return kind + '\n' + file; }

void Decode(const ErasedDecoder& decode, const std::string& root, const std::string& file, Pending& out) {
  std::shared_ptr<void> item;
  std::string error;
  try {
    CatalogSource probe(root, file, {});
    std::vector<uint8_t> bytes;
    if (probe.ReadFile(file, bytes, error)) {
      CatalogSource source(root, file, std::move(bytes));
      item = decode(source, error);
      if (!item && error.empty()) error = "the decoder made nothing of it";
    }
  } catch (const std::exception& e) {
    // Nothing thrown may escape: an exception leaving the worker's thread function would end the
    // program. It becomes an error text instead, and DeliverNext skips the item.
    item = nullptr;
    error = std::string("decoding failed: ") + e.what();
  } catch (...) {
    item = nullptr;
    error = "decoding failed";
  }
  out.item = std::move(item);
  out.error = std::move(error);
  out.ready.store(true, std::memory_order_release);
}

struct Kind {
  std::type_index type;
  ErasedDecoder decode;
};

struct OpItem {
  std::string kind, file, key;
  std::vector<std::string> labels;
  std::shared_ptr<Pending> pending;
};

}  // namespace

namespace detail {

struct CatalogLoadState {
  std::function<void()> onCompleted;
  bool done = false;
  size_t delivered = 0;
  size_t skipped = 0;
};

struct CatalogCore {
  struct Op {
    std::string label;
    std::vector<OpItem> items;
    size_t next = 0;
    bool keepLoaded = true;  // false once its label was released while it ran
    std::function<void(const std::shared_ptr<void>&)> onItem;
    std::shared_ptr<CatalogLoadState> state;
  };
  struct Cached {
    std::shared_ptr<void> item;
    std::vector<std::string> labels;
  };
  struct Job {
    std::shared_ptr<Pending> pending;
    ErasedDecoder decode;
    std::string root, file;
  };

  CatalogDesc desc;
  std::unordered_map<std::string, Kind> kinds;
  Manifest manifest;
  std::string root;
  std::map<std::string, Cached> cache;
  // Decodes not yet delivered, by CacheKey. A second load of the same file shares the Pending, so
  // the file is decoded once for both.
  std::map<std::string, std::shared_ptr<Pending>> inflight;
  std::vector<std::unique_ptr<Op>> ops;
  bool pumping = false;
  bool attached = false;

  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable decoded;  // after each decode on the worker
  std::deque<Job> jobs;
  bool stopping = false;
  std::thread worker;

  ~CatalogCore() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
      // Queued jobs are dropped, but a decode that is already running is finished: join waits for
      // it, because the worker still uses this object's members.
      jobs.clear();
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
  }

  void Submit(Job job) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      jobs.push_back(std::move(job));
    }
    if (!worker.joinable()) worker = std::thread([this] { RunWorker(); });
    wake.notify_one();
  }

  void RunWorker() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (stopping) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      Decode(job.decode, job.root, job.file, *job.pending);
      // Taking the lock orders the publication before a frame-locked waiter's check of `ready`.
      { std::lock_guard<std::mutex> lock(mutex); }
      decoded.notify_all();
    }
  }

  // Frame-locked delivery of an item whose decode has not finished: decodes it here when the worker
  // has not started it yet, else waits for the worker.
  void AwaitDecode(const std::shared_ptr<Pending>& pending) {
    std::unique_lock<std::mutex> lock(mutex);
    auto queued = std::find_if(jobs.begin(), jobs.end(), [&](const Job& j) { return j.pending == pending; });
    if (queued != jobs.end()) {
      // Taking the job out of the queue under the lock ensures that the worker cannot decode it as
      // well. Decoding after the unlock lets the worker go on with other jobs.
      Job job = std::move(*queued);
      jobs.erase(queued);
      lock.unlock();
      Decode(job.decode, job.root, job.file, *job.pending);
      return;
    }
    decoded.wait(lock, [&] { return pending->ready.load(std::memory_order_acquire); });
  }

  void Complete(Op& op) {
    // Set before the handler runs, so a handler that calls OnCompleted again has the new one
    // invoked at once.
    op.state->done = true;
    // Moved out first: the handler may attach a new one or start another load.
    std::function<void()> handler = std::move(op.state->onCompleted);
    op.state->onCompleted = nullptr;
    if (handler) handler();
  }

  // Hands one finished item to its load; returns false when it is still decoding on the worker.
  bool DeliverNext(Op& op) {
    OpItem& it = op.items[op.next];
    Pending& p = *it.pending;
    if (!p.ready.load(std::memory_order_acquire)) {
      if (!desc.backgroundDecode) {
        Decode(kinds.at(it.kind).decode, root, it.file, p);
      } else if (desc.frameLocked) {
        AwaitDecode(it.pending);
      } else {
        return false;
      }
    }
    auto flight = inflight.find(it.key);
    // Another load sharing this decode may have removed the entry already, and a later load may
    // have put a new Pending under the same key. That one must stay, hence the pointer comparison.
    if (flight != inflight.end() && flight->second == it.pending) inflight.erase(flight);
    // Moving on before the outcome is looked at means this load does not try a failed item again.
    // A failure is not cached either, so a later load decodes the file afresh.
    ++op.next;
    if (!p.item) {
      ++op.state->skipped;
      LogError(kTag, it.file + " (" + it.kind + "): " + p.error + "; skipped");
      return true;
    }
    if (op.keepLoaded) cache[it.key] = Cached{p.item, it.labels};
    ++op.state->delivered;
    std::shared_ptr<void> item = p.item;  // the callback may release the label and drop the pending
    op.onItem(item);
    return true;
  }

  void Pump() {
    ENG_ASSERT(!pumping, "Catalog::Pump called from inside a catalogue callback; let the frame deliver instead");
    pumping = true;
    int budget = desc.itemsPerFrame > 0 ? desc.itemsPerFrame : kDefaultItemsPerFrame;
    // Index loop: callbacks may start loads, which append to ops.
    for (size_t i = 0; i < ops.size(); ++i) {
      // Operations are held by pointer, so op stays valid when a callback appends to ops and the
      // vector reallocates.
      Op* op = ops[i].get();
      // The budget is shared by the loads in order, and skipped items use it too: with 4 to spend
      // and 3 items left in the first load, the second gets 1. A load waiting for the worker holds
      // up only itself.
      while (budget > 0 && op->next < op->items.size()) {
        if (!DeliverNext(*op)) break;
        --budget;
      }
      // Checked even when the budget is spent or nothing matched: an empty load completes in Pump
      // rather than inside LoadErased, which leaves the caller time to attach a handler.
      if (op->next == op->items.size() && !op->state->done) Complete(*op);
    }
    std::erase_if(ops, [](const std::unique_ptr<Op>& op) { return op->state->done; });
    pumping = false;
  }
};

}  // namespace detail

void CatalogLoad::OnCompleted(std::function<void()> handler) const {
  ENG_ASSERT(state_ != nullptr, "CatalogLoad::OnCompleted on an empty handle; use the one Catalog::LoadAll returns");
  if (state_->done) {
    if (handler) handler();
    return;
  }
  state_->onCompleted = std::move(handler);
}

bool CatalogLoad::done() const { return state_ && state_->done; }
size_t CatalogLoad::delivered() const { return state_ ? state_->delivered : 0; }
size_t CatalogLoad::skipped() const { return state_ ? state_->skipped : 0; }

Catalog::Catalog(const CatalogDesc& desc) : core_(std::make_shared<detail::CatalogCore>()) {
  core_->desc = desc;
  // A build without threads (the web build) decodes inside the frame that delivers, whatever the caller
  // asked: one item a frame in a real-time run, so no frame decodes more than one; a frame-locked run
  // keeps the schedule it has everywhere.
  if (!kThreadsAvailable) {
    core_->desc.backgroundDecode = false;
    if (desc.itemsPerFrame == 0 && !desc.frameLocked) core_->desc.itemsPerFrame = 1;
  }
}

Catalog::~Catalog() = default;

void Catalog::RegisterErased(std::string kind, std::type_index type, ErasedDecoder decode) {
  ENG_ASSERT(!kind.empty() && decode, "Catalog::RegisterKind needs a kind name and a decoder");
  ENG_ASSERT(core_->kinds.find(kind) == core_->kinds.end(), "Catalog::RegisterKind: this kind is already registered");
  core_->kinds.emplace(std::move(kind), Kind{type, std::move(decode)});
}

bool Catalog::HasKind(std::string_view kind) const { return core_->kinds.count(std::string(kind)) != 0; }

bool Catalog::OpenManifest(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string root = slash == std::string::npos ? std::string() : path.substr(0, slash);
  const FileReadResult file = ReadWholeFile(path, kMaxManifestBytes);
  if (!file.ok()) {
    LogError(kTag, file.error + "; cannot open the manifest, the catalogue is empty");
    SetManifest({}, root, path);
    return false;
  }
  ManifestReadResult r = ReadManifest(file.bytes, path);
  for (const std::string& problem : r.problems) LogError(kTag, problem);
  SetManifest(std::move(r.manifest), root, path);
  return r.ok;
}

void Catalog::SetManifest(Manifest manifest, std::string root, std::string sourceName) {
  Manifest kept;
  for (ManifestItem& item : manifest.items) {
    if (!HasKind(item.kind)) {
      LogError(kTag, sourceName + ": item " + item.file + ": unknown kind \"" + item.kind + "\"; item skipped");
      continue;
    }
    kept.items.push_back(std::move(item));
  }
  // Loads already started keep their own copies of kind, file and labels, so replacing the
  // manifest does not change their item lists.
  core_->manifest = std::move(kept);
  core_->root = std::move(root);
}

const Manifest& Catalog::manifest() const { return core_->manifest; }

CatalogLoad Catalog::LoadErased(std::string_view kind, std::string_view label, std::type_index type,
                                ErasedItemFn onItem) {
  detail::CatalogCore& c = *core_;
  auto k = c.kinds.find(std::string(kind));
  ENG_ASSERT(k != c.kinds.end(), "Catalog::LoadAll: register the kind with RegisterKind before loading it");
  ENG_ASSERT(k->second.type == type, "Catalog::LoadAll: the item type does not match the kind's registered type");

  auto op = std::make_unique<detail::CatalogCore::Op>();
  op->label = std::string(label);
  op->onItem = std::move(onItem);
  op->state = std::make_shared<detail::CatalogLoadState>();
  for (const ManifestItem& m : c.manifest.items) {
    if (m.kind != kind || !m.HasLabel(label)) continue;
    OpItem it{m.kind, m.file, CacheKey(m.kind, m.file), m.labels, nullptr};
    if (auto hit = c.cache.find(it.key); hit != c.cache.end()) {
      // A cached item gets a Pending that is ready from the start, so DeliverNext treats it like a
      // finished decode and the callback still runs from Pump, not from here.
      it.pending = std::make_shared<Pending>();
      it.pending->item = hit->second.item;
      it.pending->ready.store(true, std::memory_order_release);
    } else if (auto flight = c.inflight.find(it.key); flight != c.inflight.end()) {
      it.pending = flight->second;  // another load is decoding it already
    } else {
      it.pending = std::make_shared<Pending>();
      c.inflight.emplace(it.key, it.pending);
      // Without background decoding nothing is queued; DeliverNext decodes the file when the
      // item's turn comes.
      if (c.desc.backgroundDecode) c.Submit({it.pending, k->second.decode, c.root, it.file});
    }
    op->items.push_back(std::move(it));
  }
  CatalogLoad handle(op->state);
  c.ops.push_back(std::move(op));
  return handle;
}

void Catalog::Release(std::string_view label) {
  detail::CatalogCore& c = *core_;
  // An item with several labels is dropped as soon as one of them is released. The cache gives up
  // only its own reference; other holders of the shared pointer keep the item alive.
  std::erase_if(c.cache, [&](const auto& entry) {
    const auto& labels = entry.second.labels;
    return std::find(labels.begin(), labels.end(), label) != labels.end();
  });
  for (auto& op : c.ops) {
    // Items still to come are delivered as usual but no longer enter the cache, which would
    // otherwise fill up again after the release.
    if (op->label == label) op->keepLoaded = false;
  }
}

void Catalog::Pump() { core_->Pump(); }

void Catalog::Attach(Scene& scene) {
  ENG_ASSERT(!core_->attached, "Catalog::Attach: the catalogue is already attached to a scene");
  core_->attached = true;
  // The hook holds a weak reference, so the scene does not keep the core alive, and the hook does
  // nothing once the core is gone. While Pump runs, the locked pointer keeps the core alive even
  // if a callback destroys the Catalog.
  std::weak_ptr<detail::CatalogCore> weak = core_;
  scene.AddPhaseHook(FramePhase::Input, [weak] {
    if (auto core = weak.lock()) core->Pump();
  });
}

size_t Catalog::loadsInFlight() const { return core_->ops.size(); }
size_t Catalog::cachedCount() const { return core_->cache.size(); }

}  // namespace eng
