#pragma once
// Small copies of drawn frames, read back without making the program wait for the GPU: after a frame
// is drawn and before it is shown, the frame is scaled down on the GPU (linear blits) into a small
// target, and read into a pixel buffer; the copy is collected a few frames later, once the GPU has
// finished it. A film of play costs a few small GPU copies, not a stall per frame.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/image.h"

namespace eng {

class GpuDevice;
struct GpuLifetime;

class FrameTap {
 public:
  // Copies waiting for the GPU at most; a request beyond them is refused.
  static constexpr int kSlots = 4;

  // The device must outlive the tap or be destroyed first (the tap then releases nothing).
  explicit FrameTap(GpuDevice& device);
  ~FrameTap();
  FrameTap(const FrameTap&) = delete;
  FrameTap& operator=(const FrameTap&) = delete;

  // Asks for a copy of the next frame drawn, `size` pixels. False (nothing asked) when a request is
  // already waiting for its frame or every slot is busy.
  bool Request(glm::ivec2 size);
  // After a frame is drawn into the device's framebuffer and before it is shown: starts the copy asked
  // for, if any.
  void AfterDraw();
  // Copies the GPU has finished since the last call, in the order they were asked for (RGBA8, rows
  // bottom-up). With `wait`, waits for every copy under way first.
  std::vector<Image> Collect(bool wait = false);

 private:
  struct Slot;
  struct Scaler;
  GpuDevice& device_;
  std::weak_ptr<GpuLifetime> life_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::unique_ptr<Scaler> scaler_;
  glm::ivec2 asked_{0, 0};
  uint64_t order_ = 0;
};

}  // namespace eng
