#pragma once
// The telemetry encryption step: AES in ECB mode with PKCS#7 padding under the key text's UTF-8
// bytes (16 characters give AES-128), written as standard Base64 with padding and no line breaks.
#include <optional>
#include <string>
#include <string_view>

class QuilmetAES {
 public:
  // Base64 of the encryption of `str` under `key`. No text when `str` is empty or the key's UTF-8 form
  // is not 16, 24 or 32 bytes long (callers check the key once and log it; this step stays quiet).
  static std::optional<std::string> AesEncrypt(std::string_view str, std::string_view key);
};
