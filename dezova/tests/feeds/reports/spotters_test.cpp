/*
 * Checks that placefile text about spotters becomes one record per usable object, and that a
 * download takes the same path. The parsing tests hand text straight to read_spotter_feed and
 * compare whole Spotter values, so name, detail, heading, position and time are checked together.
 * The last test puts a local server in place of the public host and expects
 * fetch_spotter_positions to return either an error text or the parsed list. A record needs a
 * position and a readable time, while a heading is optional.
 */
#include "dezova/feeds/reports/spotters.hpp"

#include <gtest/gtest.h>

#include "dezova/feeds/feed.hpp"
#include "dezova/tests/feeds/tropical/tropical_fixtures.hpp"

namespace {

using namespace std::chrono;
using dezova::Spotter;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

// Adding durations to sys_days gives a UTC time in whole seconds, with no time zone involved. The
// date is fixed, so feed text compared through this helper has to carry 15 December 2026.
sys_seconds spotters_at(int h, int mi, int s) {
  return sys_days(year(2026) / December / 15) + hours(h) + minutes(mi) + seconds(s);
}

TEST(SpotterFeed, TheNetworkFileInFeedOrder) {
  const auto spotters = dezova::read_spotter_feed(tropical_test::fixture("reports/gr.txt"));
  std::vector<std::string> names;
  for (const auto& s : spotters) names.push_back(s.name);
  // No time for "Nobody Timed", no longitude for "Bad Longitude", "Still Open" never ended.
  EXPECT_EQ(names, (std::vector<std::string>{"Alex Rivera", "Brook Chen", "Casey Dunn", "Dana Ellis",
                                             "Evan Ford", "Gale Hill", "Harper Ivy"}));
  // ASSERT rather than EXPECT, because the lines below index up to element 4 and would read past
  // the end of a shorter list.
  ASSERT_EQ(spotters.size(), 7u);
  EXPECT_EQ(spotters[0], (Spotter{"Alex Rivera", "Norman storm intercept", 270.0f, 35.2201, -97.4395,
                                  spotters_at(5, 56, 31)}));
  EXPECT_EQ(spotters[1], (Spotter{"Brook Chen", "OKC metro, stationary", std::nullopt, 35.4676, -97.5164,
                                  spotters_at(5, 48, 0)}));
  // The arrow came before the hover text; angle 000 is a heading of 0.
  EXPECT_EQ(spotters[3].heading, 0.0f);
  // The e-mail line came first: the name, time and detail moved up in its place.
  EXPECT_EQ(spotters[4],
            (Spotter{"Evan Ford", "Stillwater", std::nullopt, 36.1156, -97.0584, spotters_at(6, 0, 0)}));
  // No address may leak through any record, so the check covers the whole list and not only the
  // entry whose e-mail line came first.
  for (const auto& s : spotters) {
    EXPECT_EQ(s.name.find('@'), std::string::npos);
    EXPECT_EQ(s.detail.find('@'), std::string::npos);
  }
}

TEST(SpotterFeed, IconsWithinOneObject) {
  const auto spotters = dezova::read_spotter_feed(
      "Icon: 0,0,000,1,6,\"Orphan\\n2026-12-15 05:00:00 UTC\\nbefore any object\"\n"
      "End:\n"
      "  Object: 35.0, -97.0  \n"
      "Icon: 0,0,090,2,1\n"
      "Icon: 0,0,135.5,+2,1\n"
      "Icon: 0,0,000,1,6,\"First\\n2026-12-15 05:00:00 UTC\\nfirst detail\"\n"
      "Icon: 0,0,000,1,6,\"Second\"\n"
      "End:\n"
      "Object: 36.0,-98.0\n"
      "Icon: 0,0,000,1,6,\"Early\\n2026-12-15 05:00:00 UTC\\nearly detail\"\n"
      "Icon: 0,0,000,1,6,\"Late\\n2026-12-15 05:30:00 UTC\\n\\n  late detail \\nignored\"\n"
      "Icon: 0,0,north,2,1\n"
      "end:\n"
      "End:\r\n"
      "Object: 37.0,-99.0\n"
      "Icon: 0,0,000,1,6,\"Lost Time\\n2026-12-15 05:00:00 UTC\"\n"
      "Icon: 0,0,000,1,6,\"Lost Time\\n2026-12-15 05:00:00\"\n"
      "End:\n"
      "Object: 38.0,-100.0\n"
      "Icon: 0,0,000,1,6,\"No quotes closed\n"
      "Icon: 0,0,000,1,6,\"\\n Email: x@y \\n\"\n"
      "End:\n");
  // Four objects give two records. The third loses its time because its later hover text has a
  // time piece without the UTC mark, which replaces the good one; the fourth has one unclosed text
  // and one holding only an e-mail line. The icon before the first object has no position to
  // belong to.
  ASSERT_EQ(spotters.size(), 2u);
  // The later arrow wins; the later hover text brings only a name, so time and detail stay.
  EXPECT_EQ(spotters[0], (Spotter{"Second", "first detail", 135.5f, 35.0, -97.0, spotters_at(5, 0, 0)}));
  // Empty pieces are dropped; an angle that does not read leaves no heading.
  EXPECT_EQ(spotters[1], (Spotter{"Late", "late detail", std::nullopt, 36.0, -98.0, spotters_at(5, 30, 0)}));
  // Text that is no feed gives an empty list here, not an error.
  EXPECT_TRUE(dezova::read_spotter_feed("<html><body>502 Bad Gateway</body></html>").empty());
}

TEST(SpotterFeed, FetchedWithTheWeatherAgent) {
  test_support::FixtureServer server;
  base::HttpClientOptions o;
  // The rewrite sends requests for the public host to the local server, yet error texts still show
  // the public address, as the expected message below proves.
  o.rewrites = {{std::string(dezova::service::kSpotterNetwork), server.base_url()}};
  base::HttpClient client(o);
  auto r = dezova::fetch_spotter_positions(client);
  // Nothing is registered under the path yet, so the server answers 404.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "HTTP status client error (404 Not Found) for url (https://www.spotternetwork.org/feeds/gr.txt)");
  server.file("/feeds/gr.txt", tropical_test::fixture("reports/gr.txt"));
  r = dezova::fetch_spotter_positions(client);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->size(), 7u);
  // The failed first request is recorded too, so the successful one is the last.
  const auto req = server.requests().back();
  EXPECT_EQ(req.target, "/feeds/gr.txt");
  EXPECT_EQ(req.header("user-agent"), std::string(dezova::kWeatherUserAgent));
}

}  // namespace
