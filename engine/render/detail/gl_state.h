#pragma once
// The renderer's state cache: the GL state it last set, so a draw sends only what differs from the
// draw before (switches, blend, depth writes, winding, program, texture bindings). Every value starts
// unknown after Reset, so the first call of each kind always reaches GL: code outside the renderer
// (uploads, mesh buffers, read-backs) may change state between frames without the cache going stale.
#include <array>
#include <cstdint>

#include "engine/render/detail/gl.h"

namespace eng::detail {

class GlState {
 public:
  static constexpr int kTextureUnits = 8;

  // Forgets everything: the next call of each kind goes to GL.
  void Reset() { *this = GlState(); }
  // Forgets the texture bindings only (after an upload bound a texture behind the cache's back).
  void ForgetTextures() {
    bound_.fill(kUnknown);
    activeUnit_ = kUnknown;
  }

  void Set(GLenum capability, bool on) {
    const int i = Slot(capability);
    const int8_t want = on ? 1 : 0;
    if (i >= 0) {
      if (switches_[size_t(i)] == want) return;
      switches_[size_t(i)] = want;
    }
    if (on)
      glEnable(capability);
    else
      glDisable(capability);
  }
  void DepthMask(bool on) {
    const int8_t want = on ? 1 : 0;
    if (depthMask_ == want) return;
    depthMask_ = want;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
  }
  void FrontFace(GLenum mode) {
    if (frontFace_ == mode) return;
    frontFace_ = mode;
    glFrontFace(mode);
  }
  void BlendFunc(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha) {
    const std::array<GLenum, 4> want{srcRgb, dstRgb, srcAlpha, dstAlpha};
    if (blendFunc_ == want) return;
    blendFunc_ = want;
    glBlendFuncSeparate(srcRgb, dstRgb, srcAlpha, dstAlpha);
  }
  void UseProgram(GLuint program) {
    if (program_ == program) return;
    program_ = program;
    glUseProgram(program);
  }
  void ActiveTexture(int unit) {
    if (activeUnit_ == unit) return;
    activeUnit_ = unit;
    glActiveTexture(GL_TEXTURE0 + GLenum(unit));
  }
  // Binds `name` to `unit` (below kTextureUnits) as a 2D texture; leaves that unit active when it binds.
  void BindTexture(int unit, GLuint name) {
    if (bound_[size_t(unit)] == int64_t(name)) return;
    ActiveTexture(unit);
    bound_[size_t(unit)] = int64_t(name);
    glBindTexture(GL_TEXTURE_2D, name);
  }

 private:
  static constexpr int kUnknown = -1;
  // The switches the renderer uses, each with its own slot.
  static int Slot(GLenum capability) {
    switch (capability) {
      case GL_BLEND: return 0;
      case GL_DEPTH_TEST: return 1;
      case GL_CULL_FACE: return 2;
      case GL_STENCIL_TEST: return 3;
      case GL_POLYGON_OFFSET_FILL: return 4;
      case GL_SCISSOR_TEST: return 5;
      default: return -1;  // not cached: always sent
    }
  }

  std::array<int8_t, 6> switches_{-1, -1, -1, -1, -1, -1};
  int8_t depthMask_ = -1;
  GLenum frontFace_ = 0;
  std::array<GLenum, 4> blendFunc_{0, 0, 0, 0};
  GLuint program_ = GLuint(-1);
  int activeUnit_ = kUnknown;
  std::array<int64_t, kTextureUnits> bound_{kUnknown, kUnknown, kUnknown, kUnknown,
                                            kUnknown, kUnknown, kUnknown, kUnknown};
};

}  // namespace eng::detail
