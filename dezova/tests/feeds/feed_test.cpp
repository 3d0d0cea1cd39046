/*
 * Checks the fetch helpers that the text feeds share, and the number formatting used for their
 * texts. A client whose weather service address is rewritten to a local server sends a request,
 * and the test looks at the returned text or error and at what the server received. The cases
 * cover request headers, status handling, the size cap, refused header values and repair of bodies
 * that are not UTF-8.
 */
#include "dezova/feeds/feed.hpp"

#include <gtest/gtest.h>

#include "test-support/compress.hpp"
#include "test-support/http_server.hpp"

namespace {

using test_support::FixtureRequest;
using test_support::FixtureResponse;

base::HttpClient feed_client(const test_support::FixtureServer& server) {
  base::HttpClientOptions o;
  o.rewrites = {{std::string(dezova::service::kNwsApi), server.base_url()}};
  return base::HttpClient(o);
}

TEST(FeedFetch, NwsRequestsCarryTheWeatherAgentAndAccept) {
  test_support::FixtureServer server;
  server.file("/alerts/active", R"({"type":"FeatureCollection","features":[]})");
  auto client = feed_client(server);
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
  // 304 lies below the error range, so the fetch succeeds with an empty text; a caller can't take
  // success to mean that there is content.
  server.route("GET", "/moved", [](const FixtureRequest&) { return FixtureResponse{304, {}, ""}; });
  auto client = feed_client(server);
  const std::string base = std::string(dezova::service::kNwsApi);
  auto gone = dezova::fetch_nws_text(client, base + "/gone");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "HTTP status client error (404 Not Found) for url (https://api.weather.gov/gone)");
  auto down = dezova::fetch_nws_text(client, base + "/down");
  ASSERT_FALSE(down);
  EXPECT_NE(down.error().find("502 Bad Gateway"), std::string::npos);
  EXPECT_TRUE(dezova::fetch_nws_text(client, base + "/moved"));

  dezova::FeedRequest lenient;
  lenient.url = base + "/gone";
  // With the status check off, the same 404 becomes a success and its body reaches the caller, who
  // then has to judge the reply.
  lenient.check_status = false;
  auto body = dezova::fetch_feed_text(client, lenient);
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, "no such product");
}

// A text feed's reply is held to the feed cap, decoded bytes counted: a body
// that never ends, or a small gzip body that inflates past it, is refused,
// not read to the client's default.
TEST(FeedFetch, AReplyPastTheFeedCapIsRefused) {
  test_support::FixtureServer server;
  // One byte more than the cap, 67108865 spaces, which gzip packs into a far smaller body.
  // Counting the bytes received would let it through; counting the decoded ones does not.
  const auto bomb = test_support::pack(test_support::Packing::gzip,
                                       std::vector<std::uint8_t>(dezova::kFeedTextCap + 1, ' '), 9);
  const std::pair<const char*, FixtureResponse> bodies[] = {
      {"gzip bomb", FixtureResponse{200,
                                    {{"Content-Encoding", "gzip"}, {"Content-Type", "application/geo+json"}},
                                    std::string(bomb.begin(), bomb.end())}},
      {"endless", FixtureResponse{200, {{"Content-Type", "application/geo+json"}}, "{\"features\":[", {}, {},
                                  false, std::string(64 << 10, ' ')}},
  };
  auto client = feed_client(server);
  for (const auto& [what, response] : bodies) {
    // The handler refers to the array element instead of copying it. That holds because bodies
    // outlives the fetch made in the same pass.
    server.route("GET", "/alerts/active", [&response](const FixtureRequest&) { return response; });
    auto text = dezova::fetch_nws_text(client, std::string(dezova::service::kNwsApi) + "/alerts/active");
    ASSERT_FALSE(text) << what;
    EXPECT_EQ(text.error(), "response from https://api.weather.gov/alerts/active is larger than 67108864 bytes")
        << what;
  }
}

TEST(FeedFetch, HeaderValuesWithLineBreaksAreRefusedBeforeSending) {
  test_support::FixtureServer server;
  auto client = feed_client(server);
  dezova::FeedRequest req;
  req.url = std::string(dezova::service::kNwsApi) + "/x";
  // A line break inside the value would start a second header on the wire. The error must name the
  // header, and the server must have seen no request.
  req.headers = {{"X-Token", "abc\r\nX-Evil: 1"}};
  auto r = dezova::fetch_feed_text(client, req);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("X-Token"), std::string::npos);
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(FeedFetch, BodiesThatAreNotUtf8AreDecodedWithReplacements) {
  test_support::FixtureServer server;
  // The length of 11 counts raw bytes. The lone F6 is not valid UTF-8 and turns into U+FFFD (EF BF
  // BD), while the valid three-byte euro sign after it must pass unchanged.
  server.file("/latin1", std::string("Pr\xF6tzel \xE2\x82\xAC", 11));
  auto client = feed_client(server);
  auto r = dezova::fetch_nws_text(client, std::string(dezova::service::kNwsApi) + "/latin1");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Pr\xEF\xBF\xBDtzel \xE2\x82\xAC");
}

TEST(NumberText, ShortestRoundTripWithoutExponent) {
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.1"},        {-97.5, "-97.5"},     {35.0, "35"}, {1e20, "100000000000000000000"},
      {1e-7, "0.0000001"}, {33.1722, "33.1722"}, {-0.0, "-0"}, {123456.789, "123456.789"},
  };
  for (auto [v, text] : cases) {
    EXPECT_EQ(dezova::number_text(v), text);
    // Reading the text back must give the same double. For -0.0 this proves little, since -0.0
    // equals 0.0; the text comparison above is what guards the sign.
    EXPECT_EQ(std::stod(dezova::number_text(v)), v);
  }
  // 0.125 and -97.25 are exact in binary and lie halfway between two results; the tie goes to the
  // even digit, giving 0.12 and -97.2, not 0.13 and -97.3.
  EXPECT_EQ(dezova::number_text_fixed(0.125, 2), "0.12");
  EXPECT_EQ(dezova::number_text_fixed(41.60444, 4), "41.6044");
  EXPECT_EQ(dezova::number_text_fixed(-97.25, 1), "-97.2");
}

}  // namespace
