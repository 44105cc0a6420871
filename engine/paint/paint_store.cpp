#include "engine/paint/paint_store.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/threads.h"
#include "engine/platform/crypto.h"
#include "engine/platform/settings.h"

namespace eng {

PaintStore::PaintStore(Settings& settings, const PaintStoreDesc& desc) : settings_(settings), desc_(desc) {
  // A few milliseconds of a 16.7 ms frame: a 1024x1024 bake then lands within a second or so.
  constexpr double kDefaultSliceSeconds = 0.004;
  if (desc_.encoderThread && kThreadsAvailable) {
    worker_ = std::thread([this] { WorkerLoop(); });
  } else if (desc_.sliceSeconds > 0) {
    slicedSeconds_ = desc_.sliceSeconds;
  } else if (desc_.encoderThread) {
    slicedSeconds_ = kDefaultSliceSeconds;
  }
}

PaintStore::~PaintStore() {
  FinishAll();
  if (worker_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
  }
}

PaintStore::Done PaintStore::Encode(const Job& job, const PngEncodeOptions& png) {
  return Finish(job, EncodePng(*job.image, png));
}

PaintStore::Done PaintStore::Finish(const Job& job, PngEncodeResult enc) {
  Done done{job.name, job.seq, job.due, false, {}};
  if (!enc.ok) {
    done.text = enc.error;
    return done;
  }
  done.text = Base64Encode(std::string_view(reinterpret_cast<const char*>(enc.bytes.data()), enc.bytes.size()));
  done.ok = true;
  return done;
}

void PaintStore::WorkerLoop() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stop requested and nothing left
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    Done done = Encode(job, desc_.png);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_.push_back(std::move(done));
      auto it = busy_.find(job.name);
      if (it != busy_.end() && --it->second == 0) busy_.erase(it);
      auto due = busyDue_.find(job.due);
      if (due != busyDue_.end() && --due->second == 0) busyDue_.erase(due);
    }
    finished_.notify_all();
  }
}

void PaintStore::Save(std::string_view name, Image image) {
  if (image.Empty()) {
    LogError("paint", "cannot save an empty image under '" + std::string(name) + "'");
    return;
  }
  Latest& latest = latest_[std::string(name)];
  latest.seq = nextSeq_++;
  latest.image = std::make_shared<const Image>(std::move(image));
  latest.stored = false;
  latest.text.clear();
  // Due one whole frame after this one: the Poll ending this frame is number polls_ + 1.
  Job job{std::string(name), latest.seq, polls_ + 2, latest.image};
  if (!worker_.joinable() && !sliced()) {
    Store(Encode(job, desc_.png));
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sliced()) {
      // An earlier save of this name not yet started would only be dropped once encoded (Store).
      for (auto it = queue_.begin() + (slice_ ? 1 : 0); it != queue_.end();) {
        if (it->name != job.name) {
          ++it;
          continue;
        }
        if (--busy_[it->name] == 0) busy_.erase(it->name);
        if (--busyDue_[it->due] == 0) busyDue_.erase(it->due);
        it = queue_.erase(it);
      }
    }
    ++busy_[job.name];
    ++busyDue_[job.due];
    queue_.push_back(std::move(job));
  }
  if (worker_.joinable()) wake_.notify_one();
}

template <class Must>
void PaintStore::EncodeSlices(double seconds, Must must) {
  // Without a worker the main loop is the only thread here: the queue needs no lock. Bands are small
  // enough that the time check comes often (a band of a 1024-wide image takes well under a
  // millisecond); at least one a call, so every encode finishes.
  constexpr int kBandRows = 16;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  size_t required = 0;  // jobs at the front of the queue that must be finished in this call
  for (size_t i = 0; i < queue_.size(); ++i) {
    if (must(queue_[i])) required = i + 1;
  }
  bool first = true;
  while (!queue_.empty() && (required > 0 || first || Clock::now() < until)) {
    first = false;
    const Job& job = queue_.front();
    if (!slice_) slice_ = std::make_unique<PngEncoder>(job.image, desc_.png);
    if (!slice_->Step(kBandRows)) continue;
    done_.push_back(Finish(job, slice_->TakeResult()));
    slice_.reset();
    if (--busy_[job.name] == 0) busy_.erase(job.name);
    if (--busyDue_[job.due] == 0) busyDue_.erase(job.due);
    queue_.pop_front();
    if (required > 0) --required;
  }
}

void PaintStore::Store(Done done) {
  auto it = latest_.find(done.name);
  // A result overtaken by a later save under the same name is dropped: the later one wins.
  if (it == latest_.end() || it->second.seq != done.seq) return;
  if (!done.ok) {
    LogError("paint", "saving the image under '" + done.name + "' failed: " + done.text);
    latest_.erase(it);
    return;
  }
  settings_.SetString(done.name, done.text);
  settings_.Save();
  it->second.stored = true;
  it->second.text = std::move(done.text);
}

template <class Take>
void PaintStore::StoreFinished(Take take) {
  std::vector<Done> done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto keep = std::stable_partition(done_.begin(), done_.end(), [&](const Done& d) { return !take(d); });
    std::move(keep, done_.end(), std::back_inserter(done));
    done_.erase(keep, done_.end());
  }
  // The encoder finishes jobs in the order they were queued, so `done` is in save order already.
  for (Done& d : done) Store(std::move(d));
}

void PaintStore::Poll() {
  ++polls_;
  if (sliced()) EncodeSlices(slicedSeconds_, [&](const Job& j) { return desc_.frameLocked && j.due <= polls_; });
  if (!desc_.frameLocked) {
    StoreFinished([](const Done&) { return true; });
    return;
  }
  if (worker_.joinable()) {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return busyDue_.empty() || busyDue_.begin()->first > polls_; });
  }
  StoreFinished([&](const Done& d) { return d.due <= polls_; });
}

void PaintStore::WaitFor(std::string_view name) {
  if (sliced()) EncodeSlices(0, [&](const Job& j) { return j.name == name; });
  if (worker_.joinable()) {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return busy_.find(name) == busy_.end(); });
  }
  // Frame-locked, only this name's saves land early: the others keep their frame.
  if (desc_.frameLocked) {
    StoreFinished([&](const Done& d) { return d.name == name; });
  } else {
    StoreFinished([](const Done&) { return true; });
  }
}

void PaintStore::FinishAll() {
  if (sliced()) EncodeSlices(0, [](const Job&) { return true; });
  if (worker_.joinable()) {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return busy_.empty(); });
  }
  StoreFinished([](const Done&) { return true; });
}

bool PaintStore::Pending(std::string_view name) const {
  auto it = latest_.find(name);
  return it != latest_.end() && !it->second.stored;
}

std::string PaintStore::ReadText(std::string_view name) {
  WaitFor(name);
  return settings_.GetString(name);
}

StoredBytesResult PaintStore::LoadBytes(std::string_view name) {
  StoredBytesResult result;
  WaitFor(name);
  if (!settings_.HasKey(name)) {
    result.error = "no image stored under '" + std::string(name) + "'";
    LogError("paint", result.error);
    return result;
  }
  std::optional<std::string> bytes = Base64Decode(settings_.GetString(name));
  if (!bytes) {
    result.error = "the value stored under '" + std::string(name) + "' is not Base64";
    LogError("paint", result.error);
    return result;
  }
  result.bytes.assign(bytes->begin(), bytes->end());
  result.ok = true;
  return result;
}

StoredImageResult PaintStore::Load(std::string_view name) {
  StoredImageResult result;
  auto it = latest_.find(name);
  if (it != latest_.end()) {
    // A pending save is the value every reader will see; a stored one is still ours while the
    // settings hold exactly the text it became.
    if (!it->second.stored || settings_.GetString(name) == it->second.text) {
      result.ok = true;
      result.image = *it->second.image;
      return result;
    }
  }
  StoredBytesResult bytes = LoadBytes(name);
  if (!bytes.ok) {
    result.error = bytes.error;
    return result;
  }
  PngDecodeResult png = DecodePng(bytes.bytes);
  if (!png.ok) {
    result.error = "the value stored under '" + std::string(name) + "' is not a PNG image: " + png.error;
    LogError("paint", result.error);
    return result;
  }
  result.ok = true;
  result.image = std::move(png.image);
  return result;
}

}  // namespace eng
