#pragma once
// PNG encoding and decoding of CPU images (libpng). Encoding defaults to compression level 1 with the
// UP filter: several times faster than libpng's defaults for a modest size cost, which matters when a
// painted texture is baked while the game runs. Decoding accepts any colour type and bit depth and
// always yields RGBA8 with rows bottom-up, as eng::Image stores them. Garbage input gives an error
// result, never a crash and never a half-filled image.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/image.h"

namespace eng {

struct PngEncodeOptions {
  int level = 1;         // zlib level 0..9; -1 = libpng's default level
  bool upFilter = true;  // UP filter only; false = libpng's adaptive filter choice
};

// Result of EncodePng: bytes valid when ok; otherwise error says why.
struct PngEncodeResult {
  bool ok = false;
  std::vector<uint8_t> bytes;
  std::string error;
};

// Result of DecodePng: image valid (RGBA8, bottom-up) when ok; otherwise image is empty and error says why.
struct PngDecodeResult {
  bool ok = false;
  Image image;
  std::string error;
};

// Largest width or height, and largest pixel count, that DecodePng accepts; larger headers are
// rejected before any pixel memory is allocated (a 30-byte file must not make us allocate gigabytes).
inline constexpr int kPngMaxDimension = 8192;
inline constexpr size_t kPngMaxPixels = size_t(4096) * 4096;

// Encodes an RGBA8 image as a PNG file in memory. An empty image is an error.
PngEncodeResult EncodePng(const Image& image, const PngEncodeOptions& options = {});

// Encodes one image a band of rows at a time, so that a large encode can be spread over frames on a
// thread that has other work to do (the web build's main loop). Gives the same bytes as EncodePng with
// the same options.
class PngEncoder {
 public:
  // The image is shared, not copied: it must not change until the encoder is done.
  explicit PngEncoder(std::shared_ptr<const Image> image, const PngEncodeOptions& options = {});
  ~PngEncoder();
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  // Encodes up to `rows` more rows (at least one); true once the file is complete or has failed.
  bool Step(int rows);
  bool done() const;
  // Rows encoded so far, of the image's height.
  int rowsDone() const;
  // The file, or the error; call once, after done().
  PngEncodeResult TakeResult();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Decodes PNG file bytes. Any failure (not a PNG, truncated, corrupt, too large) gives ok = false.
PngDecodeResult DecodePng(const uint8_t* data, size_t size);
inline PngDecodeResult DecodePng(const std::vector<uint8_t>& bytes) { return DecodePng(bytes.data(), bytes.size()); }

}  // namespace eng
