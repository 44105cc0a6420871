#include "engine/platform/download.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/platform/file_io.h"

// The bytes go into a Blob behind an object address; a hidden link with a `download` name is clicked,
// which makes the browser save the bytes instead of showing them. The address is revoked a while later,
// once the browser has taken the bytes (revoking at once cancels the download in some browsers).
// clang-format off
EM_JS(int, OfferBytesAsDownload, (const uint8_t* data, size_t size, const char* name, const char* type), {
  try {
    var blob = new Blob([HEAPU8.slice(data, data + size)], {type: UTF8ToString(type)});
    var url = URL.createObjectURL(blob);
    var link = document.createElement('a');
    link.href = url;
    link.download = UTF8ToString(name);
    link.rel = 'noopener';
    link.style.display = 'none';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(url); }, 40000);
    return 0;
  } catch (e) {
    console.warn('download: ' + e);
    return 1;
  }
});
// clang-format on
#endif

namespace eng {

#if defined(__EMSCRIPTEN__)
namespace {
constexpr const char* kTag = "download";
// A share card is a few hundred KiB and a clip a few MiB; anything far larger is not ours to hand out.
constexpr size_t kMaxBytes = size_t(256) << 20;

// The name the browser saves under: one path part, without control characters.
std::string SaveName(const std::string& fileName, const std::string& path) {
  std::string name = std::filesystem::path(fileName.empty() ? path : fileName).filename().string();
  name.erase(std::remove_if(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }),
             name.end());
  if (name.empty() || name == "." || name == "..") name = std::filesystem::path(path).filename().string();
  return name.empty() ? std::string("download") : name;
}
}  // namespace

bool OfferDownload(const std::string& path, const std::string& fileName, const std::string& mimeType) {
  const FileReadResult file = ReadWholeFile(path, kMaxBytes);
  if (!file.ok()) {
    LogError(kTag, "nothing to offer: " + file.error);
    return false;
  }
  const std::string name = SaveName(fileName, path);
  const std::string type = mimeType.empty() ? std::string("application/octet-stream") : mimeType;
  if (OfferBytesAsDownload(reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size(), name.c_str(),
                           type.c_str()) != 0) {
    LogError(kTag, "the page did not take '" + name + "' as a download");
    return false;
  }
  LogInfo(kTag, "offered '" + name + "' (" + std::to_string(file.bytes.size()) + " bytes, " + type + ")");
  return true;
}
#else
bool OfferDownload(const std::string&, const std::string&, const std::string&) { return false; }
#endif

}  // namespace eng
