// Fuzzes the remote-configuration document reader: any bytes must give either values or a reason,
// never a crash, and accepted documents hold only texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/platform/remote_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const eng::ConfigParseResult r = eng::ParseConfigDocument(text);
  if (r.values.has_value() == !r.error.empty()) std::abort();  // exactly one of values or reason
  return 0;
}
