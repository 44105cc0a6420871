#pragma once
// Symmetric encryption and Base64: for posts sent encrypted and for PNG images stored as text.
// AES goes through OpenSSL's EVP interface; Base64 is our own table code because it runs on
// megabyte-sized images every bake and must not allocate more than its output.
#include <optional>
#include <string>
#include <string_view>

namespace eng {

// Outcome of an AES operation: `bytes` holds the result when ok, `error` says why not otherwise.
struct CryptoResult {
  bool ok = false;
  std::string bytes;
  std::string error;
  explicit operator bool() const { return ok; }
};

// True when `key` is 16, 24 or 32 bytes long, the lengths AES accepts (128, 192, 256 bits).
bool IsValidAesKeyLength(std::size_t keyBytes);

// Encrypts `plain` with AES in ECB mode with PKCS#7 padding under the raw key bytes `key`
// (16, 24 or 32 bytes select AES-128/192/256). The result is always a whole number of 16-byte blocks,
// one full padding block when the input length is a multiple of 16. Fails for a bad key length.
CryptoResult AesEcbEncrypt(std::string_view plain, std::string_view key);

// Reverses AesEcbEncrypt. Fails for a bad key length, a length that is not a multiple of 16,
// or padding that does not check out (wrong key or damaged data).
CryptoResult AesEcbDecrypt(std::string_view cipher, std::string_view key);

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks) of arbitrary bytes.
std::string Base64Encode(std::string_view bytes);

// Strict decode of standard Base64 with padding: the length must be a multiple of 4, only the
// alphabet and trailing "=" are allowed, and unused bits must be zero. Empty text gives empty bytes.
// Returns nothing for any malformed input.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace eng
