#pragma once
// A texture: an RGBA8 image kept on the CPU (painting and headless runs read and write it) plus, when
// a GPU device exists, a GL texture that follows it. Changes are recorded as dirty rectangles and
// uploaded the next time the renderer binds the texture, so painting uploads only what changed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/image.h"

namespace eng {

class GpuDevice;
struct GpuLifetime;

enum class TextureFilter { Linear, Nearest };
enum class TextureWrap { Repeat, Clamp };

struct TextureDesc {
  int width = 0;  // pixels; with height, 0 = take the image's size
  int height = 0;
  bool mipmaps = false;
  TextureFilter filter = TextureFilter::Linear;
  TextureWrap wrap = TextureWrap::Repeat;
  Rgba8 fill{0, 0, 0, 0};  // initial pixels of Create
};

// A pixel rectangle, x/y from the bottom-left.
struct TextureRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class Texture {
 public:
  // A texture of desc.width × desc.height filled with desc.fill. Sizes below 1 are misuse.
  static std::shared_ptr<Texture> Create(const TextureDesc& desc);
  // A texture holding a copy of `image` (its size wins over desc's).
  static std::shared_ptr<Texture> FromImage(Image image, const TextureDesc& desc = {});
  // Decodes PNG bytes; the texture takes the image's size. Corrupt bytes give the magenta fallback and
  // a log line naming `nameForLog`.
  static std::shared_ptr<Texture> FromPng(const std::vector<uint8_t>& bytes, const std::string& nameForLog,
                                          const TextureDesc& desc = {});
  // Reads and decodes a PNG file; a missing or corrupt file gives the magenta fallback and a log line.
  static std::shared_ptr<Texture> Load(const std::string& path, const TextureDesc& desc = {});
  // A small plain magenta texture: what a missing or broken texture looks like on screen.
  static std::shared_ptr<Texture> Magenta();
  // A texture of width × height whose pixels `make` draws the first time anything reads, writes or
  // uploads them (procedural art that start-up need not wait for). `make` runs once, on the thread that
  // first asks (the main loop), and must return an image of exactly that size.
  static std::shared_ptr<Texture> Deferred(int width, int height, std::function<Image()> make,
                                           const TextureDesc& desc = {});

  Texture(Image image, const TextureDesc& desc);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return desc_.width; }
  int height() const { return desc_.height; }
  const TextureDesc& desc() const { return desc_; }
  // True when this texture stands in for a file that could not be loaded.
  bool isFallback() const { return fallback_; }
  std::string name;  // for logs and the driver; set by whoever loads it

  // The CPU pixels; always present, with or without a GPU (a deferred texture draws them now).
  const Image* cpu() const {
    Realize();
    return &image_;
  }
  // Mutable pixels for in-place painting; the caller must MarkDirty what it changed.
  Image& EditPixels() {
    Realize();
    return image_;
  }
  // False while a deferred texture has not drawn its pixels yet.
  bool realized() const { return !make_; }
  // Starts drawing a deferred texture's pixels on a worker thread now, so that its first use finds
  // them ready (or waits only for the rest) instead of drawing them in that frame. Its maker must
  // then be safe to run off the main thread. Nothing for a texture that has its pixels or is
  // already being drawn; the pixels are the same either way.
  void PrepareAhead();
  // True once the pixels are drawn or being drawn (PrepareAhead).
  bool prepared() const { return !make_ || ahead_.valid(); }
  // Records that `rect` (clipped to the texture) changed and must be uploaded.
  void MarkDirty(const TextureRect& rect);
  void MarkAllDirty();

  // Copies the w × h block at (srcX, srcY) of `src` to (x, y) here, clipped to both images, and marks
  // it dirty. Returns false when nothing overlapped.
  bool UpdateRect(int x, int y, const Image& src, int srcX, int srcY, int w, int h);
  // Copies all of `src` to (x, y).
  bool UpdateRect(int x, int y, const Image& src) { return UpdateRect(x, y, src, 0, 0, src.width, src.height); }
  // Replaces every pixel; the size may change (the GL texture is then recreated).
  void SetPixels(Image image);

  // Pending dirty rectangles (for tests and the upload statistics).
  const std::vector<TextureRect>& dirtyRects() const { return dirty_; }
  // True when the whole image must be uploaded (after SetPixels or MarkAllDirty).
  bool fullyDirty() const { return fullDirty_; }

  // GPU side: creates or updates the GL texture on `device`'s context (current) and returns the name
  // to sample this frame. Uploads only the dirty rectangles unless the whole image changed; binds the
  // texture to the active unit when it uploads. A texture with mipmaps builds them with its first
  // upload; while later uploads keep coming (painting), it is sampled from its full-size level alone
  // and its mipmaps are rebuilt once, kMipSettleFrames frames after the last upload.
  // A texture that changes after its first upload (painting) keeps kGpuCopies GL copies and writes,
  // in each new frame, the one no frame still being drawn samples: writing a texture a queued frame
  // reads makes the driver wait for that frame. Each copy catches up on the changes it missed when
  // its turn comes; once painting pauses (kMipSettleFrames), only the copy shown is kept.
  uint32_t Sync(GpuDevice& device);
  static constexpr uint64_t kMipSettleFrames = 10;
  static constexpr int kGpuCopies = 3;  // GpuDevice::kMaxFramesInFlight frames queued, plus the one being made
  // Bytes uploaded by Sync since creation, for benchmarks and tests.
  size_t uploadedBytes() const { return uploadedBytes_; }
  // Times Sync built the mipmaps (benchmarks and tests).
  size_t mipBuilds() const { return mipBuilds_; }
  // True while the mipmaps lag behind the pixels (sampling then reads the full-size level only).
  bool mipsStale() const { return copies_[current_].mipsStale; }
  // GL copies held: 1 for a texture that has not changed since its first upload or has rested since.
  int gpuCopies() const;

 private:
  struct DeferredTag {};
  Texture(DeferredTag, int width, int height, std::function<Image()> make, const TextureDesc& desc);
  // One GL copy of the pixels, and the changes it has not received yet.
  struct GlCopy {
    uint32_t name = 0;
    std::vector<TextureRect> pending;
    bool pendingAll = false;
    bool mipsStale = false;
  };
  void Realize() const;
  void ReleaseGpu();
  void SetMinFilter(bool useMips);
  void BuildMips(GlCopy& copy);
  // Makes `copy` on the current context from the whole image (bound to the active unit).
  void CreateCopy(GlCopy& copy, bool buildMips);
  // Uploads what `copy` missed (bound to the active unit).
  void CatchUp(GlCopy& copy);

  mutable Image image_;
  mutable std::function<Image()> make_;  // set until a deferred texture has drawn its pixels
  mutable std::future<Image> ahead_;     // the pixels being drawn on a worker (PrepareAhead)
  TextureDesc desc_;
  bool fallback_ = false;
  std::vector<TextureRect> dirty_;
  bool fullDirty_ = false;  // the whole image changed since the last upload
  GlCopy copies_[kGpuCopies];
  int current_ = 0;  // the copy the last upload wrote, sampled until the next
  int glWidth_ = 0, glHeight_ = 0;
  std::weak_ptr<GpuLifetime> gpuLife_;
  size_t uploadedBytes_ = 0;
  size_t mipBuilds_ = 0;
  uint64_t lastUploadFrame_ = 0;  // the device's frame count at the last upload
};

}  // namespace eng
