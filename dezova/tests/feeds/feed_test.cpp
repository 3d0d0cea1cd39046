#include "dezova/feeds/feed.hpp"

#include <gtest/gtest.h>

#include "dezova/feeds/rfc3339.hpp"
#include "test-support/http_server.hpp"

namespace {

using test_support::FixtureRequest;
using test_support::FixtureResponse;

base::HttpClient client_for(const test_support::FixtureServer& server) {
  base::HttpClientOptions o;
  o.rewrites = {{std::string(dezova::service::kNwsApi), server.base_url()}};
  return base::HttpClient(o);
}

TEST(FeedFetch, NwsRequestsCarryTheWeatherAgentAndAccept) {
  test_support::FixtureServer server;
  server.file("/alerts/active", R"({"type":"FeatureCollection","features":[]})");
  auto client = client_for(server);
  auto text = dezova::fetch_nws_text(client, std::string(dezova::service::kNwsApi) + "/alerts/active");
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, R"({"type":"FeatureCollection","features":[]})");
  const auto req = server.requests().at(0);
  EXPECT_EQ(req.header("user-agent"), std::string(dezova::kWeatherUserAgent));
  EXPECT_EQ(req.header("accept"), "application/geo+json");
  EXPECT_TRUE(dezova::kWeatherUserAgent.starts_with("gustline ("));
}

TEST(FeedFetch, StatusesFrom400To599AreErrorsUnlessTheFeedReadsThem) {
  test_support::FixtureServer server;
  server.route("GET", "/gone", [](const FixtureRequest&) {
    return FixtureResponse{404, {}, "no such product"};
  });
  server.route("GET", "/down", [](const FixtureRequest&) { return FixtureResponse{502, {}, "bad gateway"}; });
  server.route("GET", "/moved", [](const FixtureRequest&) { return FixtureResponse{304, {}, ""}; });
  auto client = client_for(server);
  const std::string base = std::string(dezova::service::kNwsApi);
  auto gone = dezova::fetch_nws_text(client, base + "/gone");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "HTTP status client error (404 Not Found) for url (https://api.weather.gov/gone)");
  auto down = dezova::fetch_nws_text(client, base + "/down");
  ASSERT_FALSE(down);
  EXPECT_NE(down.error().find("502 Bad Gateway"), std::string::npos);
  EXPECT_TRUE(dezova::fetch_nws_text(client, base + "/moved"));

  dezova::FeedRequest lenient{base + "/gone", {}, {}, true, false};
  auto body = dezova::fetch_feed_text(client, lenient);
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, "no such product");
}

TEST(FeedFetch, HeaderValuesWithLineBreaksAreRefusedBeforeSending) {
  test_support::FixtureServer server;
  auto client = client_for(server);
  dezova::FeedRequest req{
      std::string(dezova::service::kNwsApi) + "/x", {}, {{"X-Token", "abc\r\nX-Evil: 1"}}};
  auto r = dezova::fetch_feed_text(client, req);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("X-Token"), std::string::npos);
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(FeedFetch, BodiesThatAreNotUtf8AreDecodedWithReplacements) {
  test_support::FixtureServer server;
  server.file("/latin1", std::string("Pr\xF6tzel \xE2\x82\xAC", 11));
  auto client = client_for(server);
  auto r = dezova::fetch_nws_text(client, std::string(dezova::service::kNwsApi) + "/latin1");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Pr\xEF\xBF\xBDtzel \xE2\x82\xAC");
}

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xF0\x9F\x8C\xA9", "\xF0\x9F\x8C\xA9"},                  // a four-byte character
      {"a\x80z", "a\xEF\xBF\xBDz"},                              // lone continuation byte
      {"\xE2\x82", "\xEF\xBF\xBD"},                              // truncated sequence: one replacement
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: two
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(dezova::decode_utf8_lossy(in), out);
}

TEST(NumberText, ShortestRoundTripWithoutExponent) {
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.1"},        {-97.5, "-97.5"},     {35.0, "35"}, {1e20, "100000000000000000000"},
      {1e-7, "0.0000001"}, {33.1722, "33.1722"}, {-0.0, "-0"}, {123456.789, "123456.789"},
  };
  for (auto [v, text] : cases) {
    EXPECT_EQ(dezova::number_text(v), text);
    EXPECT_EQ(std::stod(dezova::number_text(v)), v);
  }
  EXPECT_EQ(dezova::number_text_fixed(0.125, 2), "0.12");
  EXPECT_EQ(dezova::number_text_fixed(41.60444, 4), "41.6044");
  EXPECT_EQ(dezova::number_text_fixed(-97.25, 1), "-97.2");
}

TEST(Rfc3339, ReadsOffsetsAndWritesUtcWithMinimalFractions) {
  const std::pair<const char*, const char*> cases[] = {
      {"2024-05-21T16:47:00-05:00", "2024-05-21T21:47:00Z"},
      {"2024-05-21T21:47:00Z", "2024-05-21T21:47:00Z"},
      {"2024-05-21t21:47:00z", "2024-05-21T21:47:00Z"},
      {"2024-05-21T21:47:00.5Z", "2024-05-21T21:47:00.500Z"},
      {"2024-05-21T21:47:00.000250+00:00", "2024-05-21T21:47:00.000250Z"},
      {"2024-05-21T21:47:00.123456789Z", "2024-05-21T21:47:00.123456789Z"},
      {"2024-05-21T21:47:00.000Z", "2024-05-21T21:47:00Z"},
      {"2024-02-29T23:30:00-01:00", "2024-03-01T00:30:00Z"},
      {"2024-01-01T00:15:00+05:30", "2023-12-31T18:45:00Z"},
  };
  for (auto [in, out] : cases) {
    auto t = dezova::parse_rfc3339(in);
    ASSERT_TRUE(t) << in << ": " << t.error();
    EXPECT_EQ(dezova::format_rfc3339(*t), out) << in;
  }
  for (const char* bad :
       {"", "2024-05-21", "2024-05-21T21:47:00", "2024-05-21 21:47:00Z", "2024-13-01T00:00:00Z",
        "2023-02-29T00:00:00Z", "2024-05-21T24:00:00Z", "2024-05-21T21:47:00.Z", "2024-05-21T21:47:00+0500",
        "2024-05-21T21:47:00Z ", "24-05-21T21:47:00Z"}) {
    auto t = dezova::parse_rfc3339(bad);
    EXPECT_FALSE(t) << bad;
    if (!t) {
      EXPECT_NE(t.error().find("invalid RFC 3339"), std::string::npos);
    }
  }
}

}  // namespace
