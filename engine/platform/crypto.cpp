/*
 * Encrypts and decrypts byte strings with AES through OpenSSL, and converts bytes to and from
 * Base64 text. Both AES calls run through RunCipher, which checks the lengths before it touches
 * OpenSSL and reports each failure as a CryptoResult with an error text, not an exception. The
 * Base64 pair shares one alphabet: the encoder indexes it directly, the decoder uses a reverse
 * table built from it at compile time. Nothing is kept between calls except OpenSSL's own error
 * queue, which is emptied after each reported OpenSSL failure.
 */
#include "engine/platform/crypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>

namespace eng {
namespace {

// Lets CipherCtx free the context on every early return of RunCipher.
struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

// Null marks an unsupported key length. RunCipher and IsValidAesKeyLength both rely on it, so the
// accepted lengths are decided here alone.
const EVP_CIPHER* EcbCipherFor(std::size_t keyBytes) {
  switch (keyBytes) {
    case 16: return EVP_aes_128_ecb();
    case 24: return EVP_aes_192_ecb();
    case 32: return EVP_aes_256_ecb();
    default: return nullptr;
  }
}

std::string OpenSslError(const char* what) {
  std::string text = what;
  unsigned long code = ERR_get_error();
  if (code != 0) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    text += ": ";
    text += buffer;
  }
  // Only the first queued error is reported; the rest are dropped so that a later failure does not
  // pick up a stale one.
  ERR_clear_error();
  return text;
}

CryptoResult Fail(std::string error) {
  CryptoResult r;
  r.error = std::move(error);
  return r;
}

// One pass of EVP over the whole input; PKCS#7 padding is EVP's default for block ciphers.
CryptoResult RunCipher(std::string_view input, std::string_view key, bool encrypt) {
  const EVP_CIPHER* cipher = EcbCipherFor(key.size());
  if (!cipher) return Fail("AES key must be 16, 24 or 32 bytes, got " + std::to_string(key.size()));
  if (!encrypt && (input.empty() || input.size() % 16 != 0))
    return Fail("AES-ECB cipher text must be a non-empty multiple of 16 bytes, got " +
                std::to_string(input.size()));
  // EVP takes and returns lengths as int. The margin of 32 keeps the input plus its padding block
  // within that range.
  if (input.size() > static_cast<std::size_t>(INT32_MAX) - 32) return Fail("AES input too large");

  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return Fail(OpenSslError("EVP_CIPHER_CTX_new failed"));
  const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, keyBytes, nullptr, encrypt ? 1 : 0) != 1)
    return Fail(OpenSslError("EVP_CipherInit_ex failed"));

  // Padding adds up to one block: 16 input bytes encrypt to 32, 5 bytes to 16. The surplus is cut
  // off once the real length is known.
  std::string out(input.size() + 16, '\0');
  auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
  int written = 0;
  if (EVP_CipherUpdate(ctx.get(), outBytes, &written, reinterpret_cast<const unsigned char*>(input.data()),
                       static_cast<int>(input.size())) != 1)
    return Fail(OpenSslError("EVP_CipherUpdate failed"));
  int tail = 0;
  // On encryption this writes the padded last block; on decryption it checks and strips the
  // padding, so the output is not complete before it succeeds.
  if (EVP_CipherFinal_ex(ctx.get(), outBytes + written, &tail) != 1)
    return Fail(OpenSslError(encrypt ? "AES encryption failed" : "AES padding check failed (wrong key or damaged data)"));
  out.resize(static_cast<std::size_t>(written + tail));
  CryptoResult r;
  r.ok = true;
  r.bytes = std::move(out);
  return r;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps each possible byte to its 6-bit value, or to -1 outside the alphabet. "=" is also -1, so
// misplaced padding is refused like any other foreign character.
constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr std::array<std::int8_t, 256> kDecode = MakeDecodeTable();

}  // namespace

bool IsValidAesKeyLength(std::size_t keyBytes) { return EcbCipherFor(keyBytes) != nullptr; }

CryptoResult AesEcbEncrypt(std::string_view plain, std::string_view key) { return RunCipher(plain, key, true); }

CryptoResult AesEcbDecrypt(std::string_view cipher, std::string_view key) { return RunCipher(cipher, key, false); }

std::string Base64Encode(std::string_view bytes) {
  const std::size_t n = bytes.size();
  std::string out(((n + 2) / 3) * 4, '\0');
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  char* o = out.data();
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    o[0] = kAlphabet[(v >> 18) & 63];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = kAlphabet[(v >> 6) & 63];
    o[3] = kAlphabet[v & 63];
    o += 4;
  }
  // One or two bytes are left over. The single byte "M" (0x4D) gives the indexes 19 and 16, hence
  // "TQ==".
  if (i < n) {
    std::uint32_t v = std::uint32_t{in[i]} << 16;
    if (i + 1 < n) v |= std::uint32_t{in[i + 1]} << 8;
    o[0] = kAlphabet[(v >> 18) & 63];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = (i + 1 < n) ? kAlphabet[(v >> 6) & 63] : '=';
    o[3] = '=';
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  const std::size_t n = text.size();
  if (n % 4 != 0) return std::nullopt;
  if (n == 0) return std::string();
  std::size_t pad = 0;
  // The length is at least 4 here, so looking two characters back stays in range.
  if (text[n - 1] == '=') pad = (text[n - 2] == '=') ? 2 : 1;
  std::string out((n / 4) * 3 - pad, '\0');
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  // A padded last group yields fewer than three bytes, so it is kept out of the loop, which always
  // writes three.
  const std::size_t fullQuads = (pad == 0) ? n / 4 : n / 4 - 1;
  for (std::size_t q = 0; q < fullQuads; ++q, in += 4, o += 3) {
    const int a = kDecode[in[0]], b = kDecode[in[1]], c = kDecode[in[2]], d = kDecode[in[3]];
    // Valid values are 0 to 63, so the combined value is negative exactly when at least one of
    // them is -1.
    if ((a | b | c | d) < 0) return std::nullopt;
    const std::uint32_t v = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6) |
                            std::uint32_t(d);
    o[0] = static_cast<unsigned char>(v >> 16);
    o[1] = static_cast<unsigned char>(v >> 8);
    o[2] = static_cast<unsigned char>(v);
  }
  if (pad != 0) {
    const int a = kDecode[in[0]], b = kDecode[in[1]];
    const int c = (pad == 1) ? kDecode[in[2]] : 0;
    if ((a | b | c) < 0) return std::nullopt;
    const std::uint32_t v = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6);
    // Strict: the bits past the last whole byte must be zero, so each byte string has one encoding.
    if (pad == 2 && (v & 0xFFFF) != 0) return std::nullopt;
    // "TQ==" gives v = 0x4D0000 and passes the check for two pads; "TR==" gives 0x4D1000 and is
    // refused there. With one pad only the low 8 bits must be zero.
    if (pad == 1 && (v & 0xFF) != 0) return std::nullopt;
    o[0] = static_cast<unsigned char>(v >> 16);
    if (pad == 1) o[1] = static_cast<unsigned char>(v >> 8);
  }
  return out;
}

}  // namespace eng
