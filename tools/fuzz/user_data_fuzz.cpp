// Fuzzes the readers of stored and shipped records: the player record and the content records.
// Properties: no crash or sanitizer report on any input; a player record that reads back is written
// and read again to the same record, and its text is stable from then on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "content/record_reader.h"
#include "content/user_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  UserDataReadResult first = ReadUserData(text);
  if (first.ok) {
    const std::string written = WriteUserData(first.data);
    UserDataReadResult again = ReadUserData(written);
    if (!again.ok || !(again.data == first.data) || WriteUserData(again.data) != written) std::abort();
  } else if (first.error.empty() || !(first.data == UserData{})) {
    std::abort();  // a failed read must say why and leave the fresh record
  }

  // Every picture name resolves, except one, so the reader's error paths for missing files run too.
  const ContentImageLoader load = [](const std::string& file, std::string& error) -> std::shared_ptr<eng::Image> {
    if (file == "missing") {
      error = "no such file";
      return nullptr;
    }
    return std::make_shared<eng::Image>(1, 1);
  };
  auto button = ReadControllerData(text, load);
  if (!button.ok && button.error.empty()) std::abort();
  auto stencil = ReadDecalData(text, load);
  if (stencil.ok && stencil.record.decals.empty()) std::abort();
  if (!stencil.ok && stencil.error.empty()) std::abort();
  return 0;
}
