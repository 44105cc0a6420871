/*
 * Checks the AES and Base64 functions through their public calls, with strings that hold raw
 * bytes. Known answers fix the exact output, round trips over many lengths show that decoding
 * undoes encoding, and bad keys or malformed text must come back as a failed result. The tests
 * share no state, so they can run in any order.
 */
#include "engine/platform/crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Turns two hex digits at a time into one byte, so "0f" gives 15. An odd last digit is dropped,
// because i + 1 must lie inside the string.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

TEST(Aes, MatchesTheStandardAes128TestVectorAndPadsWithAFullBlock) {
  // FIPS-197 appendix C.1: a 16-byte plain text encrypts to one block; PKCS#7 then adds a 16-byte block.
  const std::string key = FromHex("000102030405060708090a0b0c0d0e0f");
  const std::string plain = FromHex("00112233445566778899aabbccddeeff");
  const eng::CryptoResult r = eng::AesEcbEncrypt(plain, key);
  ASSERT_TRUE(r) << r.error;
  ASSERT_EQ(r.bytes.size(), 32u);
  EXPECT_EQ(r.bytes.substr(0, 16), FromHex("69c4e0d86a7b0430d8cdb78070b4c55a"));
}

TEST(Aes, RoundTripsEveryLengthForEveryKeySize) {
  for (std::size_t keyLen : {16u, 24u, 32u}) {
    const std::string key(keyLen, 'k');
    for (std::size_t n = 0; n <= 48; ++n) {
      std::string plain;
      for (std::size_t i = 0; i < n; ++i) plain += static_cast<char>(i * 37 + 1);
      const eng::CryptoResult enc = eng::AesEcbEncrypt(plain, key);
      ASSERT_TRUE(enc) << enc.error;
      // Padding adds 1 to 16 bytes: length 15 gives 16, but length 16 gives 32.
      EXPECT_EQ(enc.bytes.size(), (n / 16 + 1) * 16) << "key " << keyLen << " length " << n;
      const eng::CryptoResult dec = eng::AesEcbDecrypt(enc.bytes, key);
      ASSERT_TRUE(dec) << dec.error;
      EXPECT_EQ(dec.bytes, plain);
    }
  }
}

TEST(Aes, RefusesBadKeysAndDamagedCipherText) {
  for (std::size_t keyLen : {0u, 15u, 17u, 31u, 33u}) {
    const eng::CryptoResult r = eng::AesEcbEncrypt("hello", std::string(keyLen, 'k'));
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("16, 24 or 32"), std::string::npos);
  }
  const std::string key = "0123456789abcdef";
  const eng::CryptoResult enc = eng::AesEcbEncrypt("hello", key);
  ASSERT_TRUE(enc);
  EXPECT_FALSE(eng::AesEcbDecrypt(enc.bytes.substr(0, 15), key));
  EXPECT_FALSE(eng::AesEcbDecrypt("", key));
  const eng::CryptoResult wrong = eng::AesEcbDecrypt(enc.bytes, "fedcba9876543210");
  // Unpadding with the wrong key can succeed by chance, so either outcome passes as long as the
  // text does not come back.
  EXPECT_TRUE(!wrong || wrong.bytes != "hello");
}

TEST(Base64, EncodesTheRfcExamples) {
  const std::pair<const char*, const char*> cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(eng::Base64Encode(plain), encoded);
    EXPECT_EQ(eng::Base64Decode(encoded), std::optional<std::string>(plain));
  }
  // The 16 bits split into 62, 63 and 60, which reaches both symbols that are neither letters nor
  // digits.
  EXPECT_EQ(eng::Base64Encode("\xfb\xff"), "+/8=");
}

TEST(Base64, RoundTripsAllByteValues) {
  std::string bytes;
  // The 770 bytes end in a group of two, and as the step 7 is odd, 256 bytes in a row hold each
  // value once.
  for (int i = 0; i < 3 * 256 + 2; ++i) bytes += static_cast<char>(i * 7);
  const std::string text = eng::Base64Encode(bytes);
  EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
  EXPECT_EQ(eng::Base64Decode(text), std::optional<std::string>(bytes));
}

TEST(Base64, StrictDecodeRefusesMalformedText) {
  // "Zh==" and "Zm9=" have the right length and padding, but their last symbol carries leftover
  // bits that are not zero.
  for (const char* bad : {"Zg=", "Zg", "Zg=a", "Z===", "====", "Zh==", "Zm9=", "Zm8=Zm8=", "Zm9v\n", "Zm 9v",
                          "Zm9v\r\n", "Zm-_", "Zm9vYmFy===="}) {
    EXPECT_FALSE(eng::Base64Decode(bad).has_value()) << bad;
  }
}

}  // namespace
