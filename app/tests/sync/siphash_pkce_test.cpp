// SipHash against the published SipHash-2-4 reference vectors and, at 1-3,
// against CPython's siphash13 (its bytes hash with hash randomisation off
// uses zero keys); PKCE pieces against RFC 4648 and openssl's SHA-256.

#include <gtest/gtest.h>

#include <string>

#include "app/settings/settings.hpp"
#include "app/sync/sync.hpp"
#include "base/json_value.hpp"

namespace gustline {
namespace {

std::string counting_bytes(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(i));
  return s;
}

TEST(SipHash, ReferenceVectorsAtTwoFour) {
  // Key 00 01 .. 0f; message 00 01 .. (n-1). The reference vectors' first
  // entries, and the 15-byte example worked through in the SipHash paper.
  const std::uint64_t k0 = 0x0706050403020100ull, k1 = 0x0f0e0d0c0b0a0908ull;
  const struct {
    std::size_t length;
    std::uint64_t hash;
  } cases[] = {
      {0, 0x726fdb47dd0e0e31ull},  {1, 0x74f839c593dc67fdull}, {2, 0x0d6c8009d9a94f5aull},
      {3, 0x85676696d7fb7e2dull},  {4, 0xcf2794e0277187b7ull}, {5, 0x18765564cd99a68dull},
      {6, 0xcbc9466e58fee3ceull},  {7, 0xab0200f58b01d137ull}, {8, 0x93f5f5799a932462ull},
      {15, 0xa129ca6149be45e5ull},
  };
  for (const auto& c : cases)
    EXPECT_EQ(siphash(k0, k1, SipRounds{2, 4}, counting_bytes(c.length)), c.hash) << c.length;
}

TEST(SipHash, OneThreeWithZeroKeys) {
  const struct {
    std::string bytes;
    std::uint64_t hash;
  } cases[] = {
      {std::string("\xff"), 0x30406ea523c53defull},
      {std::string("a\xff"), 0x719b50b9a4f0e9f3ull},
      {std::string("abc\xff"), 0xef09e0f4895a251dull},
      {std::string("{}\xff"), 0x5477a4babbc26733ull},
      {std::string("hello world, sixteen+\xff"), 0x2c35565b5baa06c9ull},
      {counting_bytes(15), 0xf30eb725bb91c9eaull},
      {counting_bytes(64), 0x75e05fd5bbc870c6ull},
  };
  for (const auto& c : cases) EXPECT_EQ(siphash(0, 0, SipRounds{1, 3}, c.bytes), c.hash) << c.bytes.size();
  // The round counts are honoured: the same input at 2-4 differs.
  EXPECT_NE(siphash(0, 0, SipRounds{2, 4}, "abc\xff"), 0xef09e0f4895a251dull);
}

TEST(SipHash, SettingsValueHashIsTheCompactTextAndAClosingByte) {
  EXPECT_EQ(settings_value_hash(base::json::Value(base::json::Value::Object{})), 0x5477a4babbc26733ull);
  // Key order of the value, not of insertion, decides the text.
  base::json::Value::Object a{{"b", base::json::Value::u64(1)}, {"a", base::json::Value(true)}};
  const std::uint64_t h = settings_value_hash(base::json::Value(a));
  EXPECT_EQ(h, siphash(0, 0, SipRounds{1, 3}, std::string(R"({"a":true,"b":1})") + '\xff'));
  EXPECT_NE(
      h, settings_value_hash(base::json::Value(base::json::Value::Object{{"a", base::json::Value(false)}})));
}

TEST(Pkce, Base64UrlAndChallenge) {
  const std::pair<std::string, std::string> b64[] = {
      {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
      {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xbf", "-_-_"},
  };
  for (const auto& [in, out] : b64) EXPECT_EQ(base64url(in), out) << in;
  // Digests from `openssl dgst -sha256 -binary | basenc --base64url`, padding removed.
  EXPECT_EQ(pkce_challenge("qjrzSW9gMiUgpUvqgEPE4_-8swvyCi0MhY9ZrJRfQkA"),
            "uDcfdMYNcSNps4GlhGZisBSWPfknNfbpDob6-2BWHvo");
  EXPECT_EQ(pkce_challenge("abc"), "ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0");
}

TEST(Pkce, PercentEncodingKeepsOnlyUnreservedBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://127.0.0.1:5", "http%3A%2F%2F127.0.0.1%3A5"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b+c&d=e?", "a%20b%2Bc%26d%3De%3F"},
      {"\xc3\xa9", "%C3%A9"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_encode(in), out) << in;
}

TEST(RedirectQuery, FirstExactKeyDecoded) {
  const struct {
    std::string query, key;
    std::optional<std::string> value;
  } cases[] = {
      {"code=4%2F0Ab&scope=x", "code", "4/0Ab"},
      {"code=a+b", "code", "a b"},
      {"code=%zz%4", "code", "%zz%4"},
      {"code=1&code=2", "code", "1"},
      {"codes=1&code_x=2", "code", std::nullopt},
      {"code&x=1", "code", std::nullopt},
      {"a=1&code", "code", std::nullopt},
      {"code=", "code", ""},
      {"code=%FF", "code", "\xEF\xBF\xBD"},
      {"", "code", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(redirect_query_param(c.query, c.key), c.value) << c.query;
}

}  // namespace
}  // namespace gustline
