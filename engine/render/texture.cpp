#include "engine/render/texture.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "engine/core/run_ahead.h"
#include "engine/platform/png_codec.h"
#include "engine/render/detail/gl.h"
#include "engine/render/gpu_device.h"

namespace eng {

static_assert(Texture::kGpuCopies == int(GpuDevice::kMaxFramesInFlight) + 1,
              "a painted texture needs a copy for each frame in flight and one for the frame being made");

namespace {

const char* kTag = "render";
// Past this many pending rectangles the bounding box is uploaded instead: one call beats many tiny ones.
constexpr size_t kMaxDirtyRects = 64;

TextureRect Clip(TextureRect r, int w, int h) {
  int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  int x1 = std::min(r.x + r.width, w), y1 = std::min(r.y + r.height, h);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

TextureRect Union(const TextureRect& a, const TextureRect& b) {
  int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Adds a (clipped, non-empty) rectangle to a pending list, which past kMaxDirtyRects becomes its
// bounding box.
void AddRect(std::vector<TextureRect>& rects, const TextureRect& r) {
  if (rects.size() >= kMaxDirtyRects) {
    TextureRect box = r;
    for (const auto& d : rects) box = Union(box, d);
    rects.assign(1, box);
    return;
  }
  rects.push_back(r);
}

}  // namespace

std::shared_ptr<Texture> Texture::Create(const TextureDesc& desc) {
  ENG_ASSERT(desc.width > 0 && desc.height > 0, "Texture::Create needs a width and height of at least 1");
  return std::make_shared<Texture>(Image(desc.width, desc.height, desc.fill), desc);
}

std::shared_ptr<Texture> Texture::FromImage(Image image, const TextureDesc& desc) {
  if (image.Empty()) {
    LogError(kTag, "texture from an empty image; using the magenta fallback");
    return Magenta();
  }
  return std::make_shared<Texture>(std::move(image), desc);
}

std::shared_ptr<Texture> Texture::FromPng(const std::vector<uint8_t>& bytes, const std::string& nameForLog,
                                          const TextureDesc& desc) {
  PngDecodeResult decoded = DecodePng(bytes);
  if (!decoded.ok) {
    LogError(kTag, "cannot decode texture '" + nameForLog + "': " + decoded.error + "; using the magenta fallback");
    auto t = Magenta();
    t->name = nameForLog;
    return t;
  }
  auto t = std::make_shared<Texture>(std::move(decoded.image), desc);
  t->name = nameForLog;
  return t;
}

std::shared_ptr<Texture> Texture::Load(const std::string& path, const TextureDesc& desc) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LogError(kTag, "cannot open texture file '" + path + "'; using the magenta fallback");
    auto t = Magenta();
    t->name = path;
    return t;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return FromPng(bytes, path, desc);
}

std::shared_ptr<Texture> Texture::Magenta() {
  TextureDesc d{.width = 8, .height = 8, .filter = TextureFilter::Nearest, .fill = {255, 0, 255, 255}};
  auto t = std::make_shared<Texture>(Image(d.width, d.height, d.fill), d);
  t->fallback_ = true;
  return t;
}

std::shared_ptr<Texture> Texture::Deferred(int width, int height, std::function<Image()> make,
                                           const TextureDesc& desc) {
  ENG_ASSERT(width > 0 && height > 0 && make, "Texture::Deferred needs a size of at least 1 and a maker");
  return std::shared_ptr<Texture>(new Texture(DeferredTag{}, width, height, std::move(make), desc));
}

Texture::Texture(DeferredTag, int width, int height, std::function<Image()> make, const TextureDesc& desc)
    : make_(std::move(make)), desc_(desc) {
  desc_.width = width;
  desc_.height = height;
}

void Texture::PrepareAhead() {
  if (!make_ || ahead_.valid()) return;
  ahead_ = RunAhead(make_);
}

void Texture::Realize() const {
  if (!make_) return;
  std::function<Image()> make = std::move(make_);
  make_ = nullptr;
  image_ = ahead_.valid() ? ahead_.get() : make();
  ENG_ASSERT(image_.width == desc_.width && image_.height == desc_.height &&
                 image_.pixels.size() == size_t(image_.width) * size_t(image_.height),
             "a deferred texture's maker must return an image of the size it was declared with");
}

Texture::Texture(Image image, const TextureDesc& desc) : image_(std::move(image)), desc_(desc) {
  ENG_ASSERT(!image_.Empty(), "a texture needs a non-empty image");
  ENG_ASSERT(image_.pixels.size() == size_t(image_.width) * size_t(image_.height),
             "the image's pixel count must match its size");
  desc_.width = image_.width;
  desc_.height = image_.height;
}

Texture::~Texture() { ReleaseGpu(); }

void Texture::ReleaseGpu() {
  const bool alive = !gpuLife_.expired();
  for (GlCopy& c : copies_) {
    if (c.name && alive) {
      GLuint n = c.name;
      glDeleteTextures(1, &n);
    }
    c = GlCopy{};
  }
  current_ = 0;
  gpuLife_.reset();
}

int Texture::gpuCopies() const {
  int n = 0;
  for (const GlCopy& c : copies_) n += c.name != 0;
  return n;
}

void Texture::MarkDirty(const TextureRect& rect) {
  if (fullDirty_) return;
  TextureRect r = Clip(rect, width(), height());
  if (r.width == 0) return;
  AddRect(dirty_, r);
}

void Texture::MarkAllDirty() {
  fullDirty_ = true;
  dirty_.clear();
}

bool Texture::UpdateRect(int x, int y, const Image& src, int srcX, int srcY, int w, int h) {
  Realize();
  // Clip the source block to the source image, shifting the destination with it.
  if (srcX < 0) {
    x -= srcX;
    w += srcX;
    srcX = 0;
  }
  if (srcY < 0) {
    y -= srcY;
    h += srcY;
    srcY = 0;
  }
  w = std::min(w, src.width - srcX);
  h = std::min(h, src.height - srcY);
  // Then to this texture.
  if (x < 0) {
    srcX -= x;
    w += x;
    x = 0;
  }
  if (y < 0) {
    srcY -= y;
    h += y;
    y = 0;
  }
  w = std::min(w, image_.width - x);
  h = std::min(h, image_.height - y);
  if (w <= 0 || h <= 0) return false;
  for (int row = 0; row < h; ++row) {
    const Rgba8* from = &src.At(srcX, srcY + row);
    std::memcpy(&image_.At(x, y + row), from, size_t(w) * sizeof(Rgba8));
  }
  MarkDirty({x, y, w, h});
  return true;
}

void Texture::SetPixels(Image image) {
  ENG_ASSERT(!image.Empty(), "Texture::SetPixels needs a non-empty image");
  make_ = nullptr;  // replaced before it was ever drawn
  image_ = std::move(image);
  desc_.width = image_.width;
  desc_.height = image_.height;
  MarkAllDirty();
}

void Texture::SetMinFilter(bool useMips) {
  const bool linear = desc_.filter == TextureFilter::Linear;
  GLint min = linear ? GL_LINEAR : GL_NEAREST;
  if (useMips) min = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
}

// Builds the mipmaps of the bound copy and samples them again.
void Texture::BuildMips(GlCopy& copy) {
  glGenerateMipmap(GL_TEXTURE_2D);
  if (copy.mipsStale) SetMinFilter(true);
  copy.mipsStale = false;
  ++mipBuilds_;
}

void Texture::CreateCopy(GlCopy& copy, bool buildMips) {
  GLuint n = 0;
  glGenTextures(1, &n);
  copy = GlCopy{.name = n};
  glBindTexture(GL_TEXTURE_2D, n);
  const bool linear = desc_.filter == TextureFilter::Linear;
  const GLint wrap = desc_.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  SetMinFilter(desc_.mipmaps && buildMips);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image_.width, image_.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image_.pixels.data());
  uploadedBytes_ += image_.pixels.size() * sizeof(Rgba8);
  if (!desc_.mipmaps) return;
  if (buildMips) {
    BuildMips(copy);
  } else {
    copy.mipsStale = true;  // sampled from its full-size level until painting pauses
  }
}

void Texture::CatchUp(GlCopy& copy) {
  glBindTexture(GL_TEXTURE_2D, copy.name);
  if (copy.pendingAll) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image_.width, image_.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    image_.pixels.data());
    uploadedBytes_ += image_.pixels.size() * sizeof(Rgba8);
  } else {
    // Upload straight from the full CPU image: the unpack row length skips the untouched pixels.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, image_.width);
    for (const auto& r : copy.pending) {
      glPixelStorei(GL_UNPACK_SKIP_PIXELS, r.x);
      glPixelStorei(GL_UNPACK_SKIP_ROWS, r.y);
      glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, image_.pixels.data());
      uploadedBytes_ += size_t(r.width) * size_t(r.height) * sizeof(Rgba8);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  }
  // Rebuilding every level of the whole texture for each painted frame would cost far more than the
  // paint's upload: the full-size level alone shows the fresh paint until painting pauses.
  if (desc_.mipmaps && !copy.mipsStale) {
    SetMinFilter(false);
    copy.mipsStale = true;
  }
}

uint32_t Texture::Sync(GpuDevice& device) {
  Realize();
  // The copy shown is the last to go: while any copy lives, it does.
  if (copies_[current_].name && gpuLife_.expired()) {
    for (GlCopy& c : copies_) c = GlCopy{};  // a device that died took the names with it
    current_ = 0;
  }
  if (copies_[current_].name && (glWidth_ != image_.width || glHeight_ != image_.height)) ReleaseGpu();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (!copies_[current_].name) {
    gpuLife_ = device.lifetime();
    current_ = 0;
    CreateCopy(copies_[0], true);
    glWidth_ = image_.width;
    glHeight_ = image_.height;
    lastUploadFrame_ = device.frame();
    fullDirty_ = false;
    dirty_.clear();
    return copies_[0].name;
  }
  if (!fullDirty_ && dirty_.empty()) {
    GlCopy& shown = copies_[current_];
    if (device.frame() >= lastUploadFrame_ + kMipSettleFrames) {
      // Painting has paused long enough: the mipmaps catch up once, and the copies no frame samples
      // any more are let go (painting again makes them anew).
      if (shown.mipsStale) {
        glBindTexture(GL_TEXTURE_2D, shown.name);
        BuildMips(shown);
      }
      for (GlCopy& c : copies_) {
        if (&c == &shown || !c.name) continue;
        GLuint n = c.name;
        glDeleteTextures(1, &n);
        c = GlCopy{};
      }
    }
    return shown.name;
  }

  for (GlCopy& c : copies_) {
    if (c.pendingAll) continue;
    if (fullDirty_) {
      c.pendingAll = true;
      c.pending.clear();
    } else {
      for (const TextureRect& r : dirty_) AddRect(c.pending, r);
    }
  }
  // In a new frame, the frames still queued may sample the copy written last: write the next one
  // round, which the device's wait on its oldest frames has freed. (Several uploads in one frame,
  // such as a screenshot's, keep writing the same copy.)
  if (device.frame() != lastUploadFrame_) current_ = (current_ + 1) % kGpuCopies;
  GlCopy& target = copies_[current_];
  if (target.name) {
    CatchUp(target);
  } else {
    CreateCopy(target, false);
  }
  target.pending.clear();
  target.pendingAll = false;
  lastUploadFrame_ = device.frame();
  fullDirty_ = false;
  dirty_.clear();
  return target.name;
}

}  // namespace eng
