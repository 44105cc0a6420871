/*
 * Follows an analytics event through the two steps before it is posted: name and properties become
 * a JSON body, and the body becomes AES-ECB ciphertext written as Base64. The body tests compare
 * exact text and expect either a body that parses or an error message. The cipher tests then undo
 * or recompute the encryption with the engine's own crypto calls, so any disagreement about
 * padding or key shows up as a byte difference.
 */
#include "services/analytics_body.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/platform/crypto.h"
#include "services/quilmet_aes.h"

namespace {

TEST(AnalyticsBody, PropertyTextEndsWithTheLastValueUnclosed) {
  // For two pairs the text stops right after the 2; a caller that wants valid JSON has to add the
  // closing quote and brace.
  EXPECT_EQ(BuildPropertyText({{"a", "1"}, {"b", "2"}}), R"({"a":"1","b":"2)");
}

TEST(AnalyticsBody, BuildsTheExactBytesForPlainWords) {
  struct Case {
    const char* name;
    AnalyticsProperties props;
    const char* body;
  };
  const Case cases[] = {
      {"E", {{"a", "1"}, {"b", "2"}}, R"({"eventName":"E","custom_params":{"a":"1","b":"2"}})"},
      {"EVENTNAME", {{"RemoveAdsBtn", "test"}}, R"({"eventName":"EVENTNAME","custom_params":{"RemoveAdsBtn":"test"}})"},
      {"E", {{"k", ""}}, R"({"eventName":"E","custom_params":{"k":""}})"},
      // Apostrophes and backslashes disappear; other text, UTF-8 included, passes unchanged.
      {"it's", {{"pa\\th", "c:\\x'y"}}, R"({"eventName":"its","custom_params":{"path":"c:xy"}})"},
      {"Café", {{"größe", "½"}}, R"({"eventName":"Café","custom_params":{"größe":"½"}})"},
      // A property named like the request field keeps its opening quote.
      {"E", {{"custom_params", "v"}}, R"({"eventName":"E","custom_params":{"custom_params":"v"}})"},
  };
  for (const Case& c : cases) {
    const AnalyticsBodyResult r = BuildAnalyticsBody(c.name, c.props);
    // Must be an ASSERT, because the next line dereferences the optional body.
    ASSERT_TRUE(r.body) << c.name << ": " << r.error;
    EXPECT_EQ(*r.body, c.body);
    EXPECT_FALSE(nlohmann::json::parse(*r.body, nullptr, false).is_discarded()) << *r.body;
  }
}

TEST(AnalyticsBody, RefusesEventsThatWouldPostBrokenJson) {
  // The NUL case passes an explicit length of 4: a bare literal would end at "nul", and the zero
  // byte would never reach the builder.
  const std::pair<std::string, AnalyticsProperties> bad[] = {
      {"E", {}},
      {"say \"hi\"", {{"a", "1"}}},
      {"E", {{"k\"ey", "1"}}},
      {"E", {{"a", "1"}, {"b", "two \"quoted\""}}},
      {"line\nbreak", {{"a", "1"}}},
      {"E", {{"tab", "a\tb"}}},
      {"E", {{std::string("nul\0", 4), "1"}}},
      {"E", {{"a", "\x7f"}}},
      {"E", {{"a", "\xff\xfe"}}},  // not UTF-8
  };
  for (const auto& [name, props] : bad) {
    const AnalyticsBodyResult r = BuildAnalyticsBody(name, props);
    EXPECT_FALSE(r.body) << name;
    EXPECT_FALSE(r.error.empty());
  }
}

TEST(QuilmetAes, DecryptsBackToTheBodyByteForByte) {
  const std::string key = "0123456789ABCDEF";
  const std::string body = *BuildAnalyticsBody("EVENTNAME", {{"RemoveAdsBtn", "test"}}).body;
  const std::optional<std::string> posted = QuilmetAES::AesEncrypt(body, key);
  ASSERT_TRUE(posted);
  // Some Base64 encoders wrap long output, but the posted text has to stay on one line.
  EXPECT_EQ(posted->find_first_of("\r\n"), std::string::npos);
  const auto cipher = eng::Base64Decode(*posted);
  ASSERT_TRUE(cipher);
  const eng::CryptoResult plain = eng::AesEcbDecrypt(*cipher, key);
  ASSERT_TRUE(plain) << plain.error;
  EXPECT_EQ(plain.bytes, body);
}

TEST(QuilmetAes, PadsABodyOfWholeBlocksWithOneFullBlock) {
  const std::string key = "0123456789ABCDEF";
  // Grow the name until the body is a multiple of 16 bytes long.
  std::string name = "E", body;
  // Each x adds one byte, so at most 16 tries are needed. With "E" the body is 43 bytes; five more
  // make 48, and the ciphertext must then be 64.
  for (;; name += 'x') {
    body = *BuildAnalyticsBody(name, {{"a", "1"}}).body;
    if (body.size() % 16 == 0) break;
  }
  const auto cipher = eng::Base64Decode(*QuilmetAES::AesEncrypt(body, key));
  ASSERT_TRUE(cipher);
  ASSERT_EQ(cipher->size(), body.size() + 16);
  // Decrypting without padding removal shows the last block is sixteen bytes of 0x10.
  const eng::CryptoResult lastTwo = eng::AesEcbEncrypt(std::string(16, '\x10'), key);
  // ECB encrypts each block independently, so sixteen 0x10 bytes give the same ciphertext in any
  // position. That lets the first block of this second encryption be compared with the last block
  // of the body's.
  EXPECT_EQ(cipher->substr(cipher->size() - 16), lastTwo.bytes.substr(0, 16));
}

TEST(QuilmetAes, GivesNoTextForEmptyInputOrABadKey) {
  EXPECT_FALSE(QuilmetAES::AesEncrypt("", "0123456789ABCDEF"));
  EXPECT_FALSE(QuilmetAES::AesEncrypt("body", "short"));
  EXPECT_FALSE(QuilmetAES::AesEncrypt("body", "0123456789ABCDEé"));  // 16 characters, 17 bytes
  // 24 bytes is also an AES key size, so a key need not be exactly 16 bytes.
  EXPECT_TRUE(QuilmetAES::AesEncrypt("body", "0123456789ABCDEF01234567"));
}

}  // namespace
