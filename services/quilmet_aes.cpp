/*
 * Chains the engine's AES and Base64 calls; an empty text or a failed encryption gives nullopt.
 */
#include "services/quilmet_aes.h"

#include "engine/platform/crypto.h"

std::optional<std::string> QuilmetAES::AesEncrypt(std::string_view str, std::string_view key) {
  if (str.empty()) return std::nullopt;
  const eng::CryptoResult cipher = eng::AesEcbEncrypt(str, key);
  if (!cipher) return std::nullopt;
  return eng::Base64Encode(cipher.bytes);
}
