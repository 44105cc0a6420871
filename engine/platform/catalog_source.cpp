// Catalogue file access for decoders: every path is checked to stay inside the catalogue folder.
#include "engine/platform/catalog.h"
#include "engine/platform/file_io.h"
#include "engine/platform/png_codec.h"

namespace eng {

namespace {

// Content files are pictures and small records; anything this large is a mistake, not content.
constexpr size_t kMaxCatalogFileBytes = size_t(64) << 20;

}  // namespace

CatalogSource::CatalogSource(std::string root, std::string file, std::vector<uint8_t> bytes)
    : root_(std::move(root)), file_(std::move(file)), bytes_(std::move(bytes)) {}

bool CatalogSource::ReadFile(const std::string& file, std::vector<uint8_t>& out, std::string& error) const {
  out.clear();
  if (!IsCatalogPath(file)) {
    error = "\"" + file + "\" is not a path inside the catalogue folder";
    return false;
  }
  const std::string path = root_.empty() ? file : root_ + "/" + file;
  FileReadResult read = ReadWholeFile(path, kMaxCatalogFileBytes);
  if (!read.ok()) {
    error = read.error;
    return false;
  }
  out.assign(read.bytes.begin(), read.bytes.end());
  return true;
}

std::shared_ptr<Image> CatalogSource::LoadImage(const std::string& file, std::string& error) const {
  std::vector<uint8_t> bytes;
  if (!ReadFile(file, bytes, error)) return nullptr;
  PngDecodeResult png = DecodePng(bytes);
  if (!png.ok) {
    error = file + ": " + png.error;
    return nullptr;
  }
  return std::make_shared<Image>(std::move(png.image));
}

}  // namespace eng
