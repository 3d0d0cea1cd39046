// The point metadata look-up against a loopback weather service: what it
// asks the service for, counted in the server's request log.

#include "dezova/feeds/nws_points.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/rfc3339.hpp"
#include "test-support/http_server.hpp"

namespace {

using test_support::FixtureRequest;
using test_support::FixtureResponse;
using namespace std::chrono_literals;

TEST(NwsPointLookup, AsksOncePerPointWhileTheAnswerIsKept) {
  struct Ask {
    double lat, lon;
    std::chrono::seconds later;  // the clock moved before the ask
    bool answers;                // the service's answer, if it is asked
    std::size_t asked_after;     // the requests of the point so far
    bool good;
  };
  const struct {
    const char* what;
    std::vector<Ask> asks;
  } cases[] = {
      {"the same point twice", {{35.2, -97.44, 0s, true, 1, true}, {35.2, -97.44, 0s, true, 1, true}}},
      {"the same four decimals",
       {{35.20001, -97.44002, 0s, true, 1, true}, {35.19999, -97.43998, 0s, true, 1, true}}},
      {"another point", {{35.2, -97.44, 0s, true, 1, true}, {35.3, -97.44, 0s, true, 2, true}}},
      {"kept 30 minutes",
       {{35.2, -97.44, 0s, true, 1, true}, {35.2, -97.44, 1799s, true, 1, true}, {35.2, -97.44, 1s, true, 2, true}}},
      {"a failure is not kept",
       {{35.2, -97.44, 0s, false, 1, false}, {35.2, -97.44, 0s, true, 2, true}, {35.2, -97.44, 0s, true, 2, true}}},
      {"a clock that went back keeps the answer",
       {{35.2, -97.44, 0s, true, 1, true}, {35.2, -97.44, -3600s, true, 1, true}}},
  };
  for (const auto& c : cases) {
    test_support::FixtureServer server;
    std::atomic<bool> answers = true;
    server.route_prefix("GET", "/points/", [&answers](const FixtureRequest&) {
      if (!answers) return FixtureResponse{503, {{"Content-Type", "text/html"}}, "<html>busy</html>"};
      return FixtureResponse{200, {{"Content-Type", "application/geo+json"}}, R"({"properties":{"cwa":"OUN"}})"};
    });
    base::HttpClientOptions o;
    o.rewrites = {{"https://api.weather.gov", server.base_url()}};
    const base::HttpClient client(o);
    base::VirtualClock clock{*base::parse_rfc3339("2024-06-15T14:20:00Z")};
    dezova::NwsPointLookup points(clock);
    for (std::size_t i = 0; i < c.asks.size(); ++i) {
      const Ask& a = c.asks[i];
      clock.set(clock.now() + a.later);
      answers = a.answers;
      const auto text = points.text(client, a.lat, a.lon);
      EXPECT_EQ(text.has_value(), a.good) << c.what << ", ask " << i;
      if (text) EXPECT_EQ(*text, R"({"properties":{"cwa":"OUN"}})") << c.what;
      EXPECT_EQ(server.requests().size(), a.asked_after) << c.what << ", ask " << i;
    }
  }
}

// Readers of one point at the same time (the forecast and the nearest
// station of a click, on two threads) share one request.
TEST(NwsPointLookup, ReadersAtOnceShareOneRequest) {
  test_support::FixtureServer server;
  server.route_prefix("GET", "/points/", [](const FixtureRequest&) {
    return FixtureResponse{200, {{"Content-Type", "application/geo+json"}}, R"({"properties":{}})"};
  });
  base::HttpClientOptions o;
  o.rewrites = {{"https://api.weather.gov", server.base_url()}};
  const base::HttpClient client(o);
  dezova::NwsPointLookup points;
  std::vector<std::thread> readers;
  std::atomic<int> good = 0;
  for (int i = 0; i < 4; ++i)
    readers.emplace_back([&] { good += points.text(client, 35.2, -97.44).has_value(); });
  for (auto& t : readers) t.join();
  EXPECT_EQ(good.load(), 4);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests().at(0).target, "/points/35.2000,-97.4400");
}

}  // namespace
