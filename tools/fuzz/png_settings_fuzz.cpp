// Fuzzes the path from a stored settings text to an image: Base64 decode, then PNG decode. The first
// input byte picks whether the rest is stored as text directly or Base64-encoded first (so the PNG
// decoder sees arbitrary bytes, not only failed Base64). Any result is fine; a crash, a leak or a
// half-filled image is not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "engine/paint/paint_store.h"
#include "engine/platform/crypto.h"
#include "engine/platform/png_codec.h"
#include "engine/platform/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    eng::SetLogSink([](eng::LogLevel, const char*, const std::string&) {});
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;
  const bool wrap = (data[0] & 1) != 0;
  const std::string payload(reinterpret_cast<const char*>(data + 1), size - 1);

  auto settings = eng::Settings::InMemory();
  settings->SetString("tempTexture", wrap ? eng::Base64Encode(payload) : payload);
  eng::PaintStore store(*settings, {.encoderThread = false});
  const eng::StoredImageResult result = store.Load("tempTexture");
  if (result.ok) {
    if (result.image.Empty() || result.image.pixels.size() != size_t(result.image.width) * size_t(result.image.height)) {
      std::abort();
    }
    // What decodes must encode again and come back the same.
    const eng::PngEncodeResult again = eng::EncodePng(result.image);
    if (!again.ok) std::abort();
    const eng::PngDecodeResult back = eng::DecodePng(again.bytes);
    if (!back.ok || back.image.pixels != result.image.pixels) std::abort();
  } else if (!result.image.Empty() || result.error.empty()) {
    std::abort();
  }
  return 0;
}
