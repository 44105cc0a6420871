#pragma once
// Painted images kept in the stored settings as Base64 text of PNG bytes, under a name. Encoding a
// 1024x1024 image takes longer than a frame, so Save hands a copy to one encoder thread and returns;
// every read through this store (Load, LoadBytes, ReadText) sees the latest save, waiting for it only
// where the encoded bytes themselves are needed. Load of an image saved in this run is served from
// memory, since PNG is lossless and the decode would give the same pixels back.
// When a save reaches the settings is up to the encoder's speed, unless the store is frame-locked: then
// it is the Poll one frame after the save, whatever the machine (see PaintStoreDesc::frameLocked).
// A build without threads encodes on the main loop instead, a band of rows at a time in each frame's
// Poll (PaintStoreDesc::sliceSeconds).
// Main loop only, except the encoder thread, which touches nothing but its own queue.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/image.h"
#include "engine/platform/png_codec.h"

namespace eng {

class Settings;

// Outcome of loading an image by name: image valid when ok, else error says why (also logged).
struct StoredImageResult {
  bool ok = false;
  Image image;
  std::string error;
};

// Outcome of loading the PNG bytes stored under a name.
struct StoredBytesResult {
  bool ok = false;
  std::vector<uint8_t> bytes;
  std::string error;
};

struct PaintStoreDesc {
  // false: Save encodes at once (tests). A build without threads encodes on the main loop in slices
  // instead (sliceSeconds, 4 ms a frame unless set).
  bool encoderThread = true;
  // Fixed-step runs (the driver, autoplay): a save made before the Poll of frame f reaches the settings
  // in the Poll of frame f + 1, which waits for the encoder if it is behind, and never earlier. So what
  // the settings hold at a frame depends on the frame count only, not on how fast the encoder ran.
  bool frameLocked = false;
  PngEncodeOptions png;  // default level 1 with the UP filter
  // Without the encoder thread: > 0 spreads each encode over the frames, Poll encoding bands of rows for
  // about this many seconds a frame (the web build's main loop; tests); 0 encodes inside Save.
  // Frame-locked, a save still lands in the Poll one frame after it, that Poll finishing its encode if
  // need be.
  double sliceSeconds = 0;
};

class PaintStore {
 public:
  // The settings must outlive the store.
  explicit PaintStore(Settings& settings, const PaintStoreDesc& desc = {});
  // Finishes every pending save into the settings, then stops the encoder thread.
  ~PaintStore();
  PaintStore(const PaintStore&) = delete;
  PaintStore& operator=(const PaintStore&) = delete;

  // Stores image under name (the settings key): encoded on the encoder thread, put into the settings
  // and written out by Poll once done. A later save under the same name replaces an earlier one.
  void Save(std::string_view name, Image image);

  // The image stored under name, RGBA8 bottom-up. Errors (logged): nothing stored, not Base64, not PNG.
  StoredImageResult Load(std::string_view name);
  // The PNG bytes stored under name, waiting for a pending save of that name. Errors as Load.
  StoredBytesResult LoadBytes(std::string_view name);
  // The settings text under name once any pending save of it has landed; empty when nothing is stored.
  std::string ReadText(std::string_view name);

  // Main loop, once per frame: moves finished encodes into the settings and writes them out (when
  // frame-locked: exactly the saves due by this frame, waiting for them).
  void Poll();
  // Waits for every pending save and stores it (shutdown, the driver's settings dump).
  void FinishAll();
  // True while the latest save of name has not reached the settings yet.
  bool Pending(std::string_view name) const;

 private:
  struct Job {
    std::string name;
    uint64_t seq = 0;
    uint64_t due = 0;  // the Poll (counted from 1) that stores it when frame-locked
    std::shared_ptr<const Image> image;
  };
  struct Done {
    std::string name;
    uint64_t seq = 0;
    uint64_t due = 0;
    bool ok = false;
    std::string text;  // Base64 of the PNG, or the error
  };
  // The last image saved under a name, and the text it became once stored: a settings value equal
  // to that text is known to decode to this image.
  struct Latest {
    uint64_t seq = 0;
    std::shared_ptr<const Image> image;
    bool stored = false;
    std::string text;
  };

  void WorkerLoop();
  static Done Encode(const Job& job, const PngEncodeOptions& png);
  static Done Finish(const Job& job, PngEncodeResult png);
  bool sliced() const { return slicedSeconds_ > 0; }
  // Sliced encoding: works down the queue for about `seconds` a call (at least one band), and further
  // until every job that `must` selects, and every job queued before it, is encoded.
  template <class Must>
  void EncodeSlices(double seconds, Must must);
  void Store(Done done);
  void WaitFor(std::string_view name);
  // Stores the finished encodes that `take` selects, in the order they were saved.
  template <class Take>
  void StoreFinished(Take take);

  Settings& settings_;
  PaintStoreDesc desc_;
  std::map<std::string, Latest, std::less<>> latest_;  // main loop only
  uint64_t nextSeq_ = 1;
  uint64_t polls_ = 0;  // Poll calls so far

  mutable std::mutex mutex_;  // guards queue_, done_, busy_, stop_
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<Job> queue_;
  std::vector<Done> done_;
  std::map<std::string, int, std::less<>> busy_;  // name -> jobs queued or running
  std::map<uint64_t, int> busyDue_;               // due Poll -> jobs queued or running
  bool stop_ = false;
  std::thread worker_;
  double slicedSeconds_ = 0;           // > 0: sliced encoding, this long a frame
  std::unique_ptr<PngEncoder> slice_;  // sliced encoding: the encode of queue_.front() under way
};

}  // namespace eng
