#include "engine/render/frame_tap.h"

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"
#include "engine/render/detail/gl.h"
#include "engine/render/gpu_device.h"

#if defined(__EMSCRIPTEN__)
#include <webgl/webgl2.h>  // glGetBufferSubData: WebGL reads a buffer back by copy, not by mapping
#endif

namespace eng {

// A colour target of one size: a renderbuffer in its own framebuffer.
struct Target {
  GLuint fbo = 0, rbo = 0;
  glm::ivec2 size{0, 0};

  void Make(glm::ivec2 s) {
    size = s;
    glGenRenderbuffers(1, &rbo);
    glBindRenderbuffer(GL_RENDERBUFFER, rbo);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, s.x, s.y);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
  }
  void Release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (rbo) glDeleteRenderbuffers(1, &rbo);
    fbo = rbo = 0;
  }
};

// The halving targets between a large frame and a copy (none for most screens): kept while those sizes
// stay the same.
struct FrameTap::Scaler {
  glm::ivec2 from{0, 0}, to{0, 0};
  std::vector<Target> steps;

  void Release() {
    for (Target& t : steps) t.Release();
    steps.clear();
  }
};

struct FrameTap::Slot {
  Target target;
  GLuint pbo = 0;
  GLsync fence = nullptr;
  bool busy = false;
  uint64_t order = 0;

  void Release() {
    target.Release();
    if (pbo) glDeleteBuffers(1, &pbo);
    if (fence) glDeleteSync(fence);
    pbo = 0;
    fence = nullptr;
  }
};

FrameTap::FrameTap(GpuDevice& device) : device_(device), life_(device.lifetime()), scaler_(new Scaler) {}

FrameTap::~FrameTap() {
  if (life_.expired()) return;  // the context, and every GL name in it, is gone
  device_.MakeCurrent();
  for (auto& s : slots_) s->Release();
  scaler_->Release();
}

bool FrameTap::Request(glm::ivec2 size) {
  if (size.x <= 0 || size.y <= 0 || asked_.x > 0) return false;
  const bool free = std::any_of(slots_.begin(), slots_.end(), [](const auto& s) { return !s->busy; });
  if (!free && int(slots_.size()) >= kSlots) return false;
  asked_ = size;
  return true;
}

void FrameTap::AfterDraw() {
  if (asked_.x <= 0 || life_.expired()) return;
  const glm::ivec2 size = asked_;
  asked_ = {0, 0};
  const glm::ivec2 frame{device_.width(), device_.height()};
  if (frame.x <= 0 || frame.y <= 0) return;
  Slot* slot = nullptr;
  for (auto& s : slots_) {
    if (!s->busy) slot = s.get();
  }
  if (!slot) {
    slots_.push_back(std::make_unique<Slot>());
    slot = slots_.back().get();
  }
  if (slot->target.size != size) {
    slot->Release();
    slot->target.Make(size);
  }
  if (!slot->pbo) {
    glGenBuffers(1, &slot->pbo);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, slot->pbo);
    glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(size.x) * size.y * 4, nullptr, GL_STREAM_READ);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
  // Halving steps from the frame down to within four times the copy's size, then one linear blit: each
  // output pixel is then the mean of at least a quarter of the pixels it covers, evenly spread. (Halving
  // all the way would average every pixel, but reading whole large frames costs a fill-bound GPU, or a
  // software rasteriser, several times what the last blit does.)
  Scaler& sc = *scaler_;
  if (sc.from != frame || sc.to != size) {
    sc.Release();
    sc.from = frame;
    sc.to = size;
    glm::ivec2 s = frame;
    while (s.x > 4 * size.x && s.y > 4 * size.y) {
      s /= 2;
      sc.steps.emplace_back();
      sc.steps.back().Make(s);
    }
  }
  glDisable(GL_SCISSOR_TEST);
  GLuint from = 0;
  glm::ivec2 fromSize = frame;
  for (const Target& t : sc.steps) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.fbo);
    glBlitFramebuffer(0, 0, fromSize.x, fromSize.y, 0, 0, t.size.x, t.size.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    from = t.fbo;
    fromSize = t.size;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, slot->target.fbo);
  glBlitFramebuffer(0, 0, fromSize.x, fromSize.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, slot->target.fbo);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, slot->pbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (slot->fence) glDeleteSync(slot->fence);
  slot->fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  slot->busy = true;
  slot->order = ++order_;
}

std::vector<Image> FrameTap::Collect(bool wait) {
  std::vector<Image> out;
  if (life_.expired()) return out;
  std::vector<Slot*> ready;
  bool madeCurrent = false;
  for (auto& s : slots_) {
    if (!s->busy) continue;
    if (!madeCurrent) {
      device_.MakeCurrent();
      madeCurrent = true;
    }
    GLint status = GL_UNSIGNALED;
#if !defined(__EMSCRIPTEN__)  // WebGL allows no waiting on a fence
    if (wait && s->fence) {
      glClientWaitSync(s->fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
      status = GL_SIGNALED;
    }
#endif
    if (status != GL_SIGNALED && s->fence) {
      GLsizei n = 0;
      glGetSynciv(s->fence, GL_SYNC_STATUS, 1, &n, &status);
    }
    if (status == GL_SIGNALED || !s->fence) ready.push_back(s.get());
  }
  std::sort(ready.begin(), ready.end(), [](const Slot* a, const Slot* b) { return a->order < b->order; });
  for (Slot* s : ready) {
    const glm::ivec2 size = s->target.size;
    Image image(size.x, size.y);
    const size_t bytes = size_t(size.x) * size_t(size.y) * 4;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, s->pbo);
#if defined(__EMSCRIPTEN__)
    glGetBufferSubData(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(bytes), image.pixels.data());
#else
    if (const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(bytes), GL_MAP_READ_BIT)) {
      std::memcpy(image.pixels.data(), mapped, bytes);
      glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    } else {
      LogError("frame tap", "cannot read a frame copy back from the GPU");
      image = Image();
    }
#endif
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (s->fence) glDeleteSync(s->fence);
    s->fence = nullptr;
    s->busy = false;
    if (!image.Empty()) out.push_back(std::move(image));
  }
  return out;
}

}  // namespace eng
