/*
 * Checks how aircraft reconnaissance bulletins become timed observations. read_hdob_bulletin is
 * tested on text first: field scaling, rejected lines, and the date that a header lends to the
 * lines below it. The feed tests then serve bulletins from a loopback server and check that
 * fetch_recon_observations merges them in time order and drops what is older than the window. That
 * window is measured from the process clock, so those tests fix the clock before fetching.
 */
#include "dezova/feeds/tropical/recon.hpp"

#include <gtest/gtest.h>

#include "base/clock.hpp"
#include "dezova/tests/feeds/tropical/tropical_fixtures.hpp"

namespace {

using namespace std::chrono;
using dezova::ReconObservation;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

// Builds the expected times from calendar parts in UTC.
sys_seconds recon_at(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s);
}

// Process time fixed for the test, put back afterwards.
struct FixedNow {
  // The clock belongs to the whole process, so code that takes no time argument sees the fixed
  // moment too.
  explicit FixedNow(sys_seconds t) {
    base::set_clock(std::make_shared<base::VirtualClock>(base::SysTime(t)));
  }
  // This installs a system clock and not whichever clock was set before, so two of these objects
  // should not overlap.
  ~FixedNow() { base::set_clock(std::make_shared<base::SystemClock>()); }
};

TEST(HdobBulletin, FieldsOfAnObservationLine) {
  // Positions are degrees and minutes, so 2630N is 26 + 30/60 = 26.5. Pressure and temperature are
  // in tenths: 8432 is 843.2 hPa and -012 is -1.2 degrees. The six-digit wind holds direction and
  // speed, so 115033 is 115 degrees at 33 knots.
  const auto obs = dezova::read_hdob_bulletin(
      "AF303 0904A DOLLY HDOB 26 20260916\n"
      "120530 2630N 06555W 8432 01534 0079 -012 +144 115033 034 031 001 00\n"
      "120600 2631N 06554W 0089 ///// 0078 //// +145 11603 035\n"
      "120630 2632N 06553W 0013 00105 0078 +251 +145 ///033\n"
      "120700 2633N 06552W 9999 00110 0078 +25.5 +145 1x5033 034 /// \n");
  ASSERT_EQ(obs.size(), 4u);
  const auto& a = obs[0];
  EXPECT_EQ(a.mission, "AF303");
  EXPECT_FLOAT_EQ(*a.pressure_hpa, 843.2f);
  EXPECT_EQ(a.height_m, 1534.0f);
  EXPECT_FLOAT_EQ(*a.temperature_c, -1.2f);
  EXPECT_EQ(a.wind_dir_deg, 115.0f);
  EXPECT_EQ(a.wind_kt, 33.0f);
  EXPECT_EQ(a.peak_wind_kt, 34.0f);
  EXPECT_EQ(a.sfmr_wind_kt, 31.0f);
  EXPECT_EQ(a.lat, 26.5);
  // West is negative, and the last two digits are minutes, not decimals.
  EXPECT_EQ(a.lon, -(65 + 55.0 / 60));
  EXPECT_EQ(a.time, recon_at(2026, 9, 16, 12, 5, 30));
  // 10 fields: a peak wind but no radiometer; a five-character wind gives neither half.
  const auto& b = obs[1];
  // A leading zero marks a dropped thousand: 0089 is 1000 + 8.9.
  EXPECT_FLOAT_EQ(*b.pressure_hpa, 1008.9f);
  EXPECT_FALSE(b.height_m);
  EXPECT_FALSE(b.temperature_c);
  // The wind 11603 is one character short, so splitting it could put a digit in the wrong half.
  EXPECT_FALSE(b.wind_dir_deg || b.wind_kt);
  EXPECT_EQ(b.peak_wind_kt, 35.0f);
  EXPECT_FALSE(b.sfmr_wind_kt);
  // 9 fields; a wind beginning with "/" gives neither half.
  EXPECT_FLOAT_EQ(*obs[2].pressure_hpa, 1001.3f);
  EXPECT_FLOAT_EQ(*obs[2].temperature_c, 25.1f);
  EXPECT_FALSE(obs[2].wind_dir_deg || obs[2].wind_kt || obs[2].peak_wind_kt || obs[2].sfmr_wind_kt);
  // Halves read on their own; a slash field is no value.
  EXPECT_FALSE(obs[3].wind_dir_deg);
  // The direction half 1x5 cannot be read, but the speed half 033 can and is kept.
  EXPECT_EQ(obs[3].wind_kt, 33.0f);
  // The division by ten applies even when the field has its own decimal point, so +25.5 gives
  // 2.55.
  EXPECT_FLOAT_EQ(*obs[3].temperature_c, 2.55f);
  EXPECT_FALSE(obs[3].sfmr_wind_kt);
}

TEST(HdobBulletin, LinesNeedAGoodHeaderTimeAndPosition) {
  // A header that lacks a date or has an impossible one gives its lines no day to belong to, so
  // they are dropped. After the good AF304 header the lines fail one at a time for the reason
  // beside them. The last line is good: the no-break space separates fields, the carriage return
  // is ignored, and the $$ above it does not cancel the header.
  const auto obs = dezova::read_hdob_bulletin(
      "235900 2741N 06512W 6966 03084 9889 +106 +083 150095 098 089 003 03\n"  // before any header
      "AF303 0904A DOLLY HDOB 26\n"                                            // no date
      "235930 2741N 06512W 6966 03084 9889 +106 +083 150095 098 089 003 03\n"
      "AF303 0904A DOLLY HDOB 26 20260231\n"  // no such day
      "235930 2741N 06512W 6966 03084 9889 +106 +083 150095 098 089 003 03\n"
      "AF304 0904A DOLLY HDOB 27 20260916\n"
      "240000 2741N 06512W 6966 03084 9889 +106 +083 150095 098 089 003 03\n"   // hour 24
      "236100 2741N 06512W 6966 03084 9889 +106 +083 150095 098 089 003 03\n"   // minute 61
      "235960 2741N 06512W 6966 03084 9889 +106 +083 150095 098 089 003 03\n"   // second 60
      "235959 27x1N 06512W 6966 03084 9889 +106 +083 150095 098 089 003 03\n"   // no latitude
      "235959 2741N 06512W 6966 03084 9889 +106\n"                              // 8 fields
      "23595 2741N 06512W 6966 03084 9889 +106 +083 150095 098 089 003 03\n"    // five digits
      "235959 9141N 06512W 6966 03084 9889 +106 +083 150095 098 089 003 03\n"   // past the pole
      "235959 2741N 18112W 6966 03084 9889 +106 +083 150095 098 089 003 03\n"   // past the date line
      "235959 inf00N 06512W 6966 03084 9889 +106 +083 150095 098 089 003 03\n"  // not a number
      "$$\n"
      "235959 2741N\u00A006512W 6966 03084 9889 +106 +083 150095 098 089 003 03\r\n");
  ASSERT_EQ(obs.size(), 1u);
  EXPECT_EQ(obs[0].mission, "AF304");
  EXPECT_EQ(obs[0].time, recon_at(2026, 9, 16, 23, 59, 59));
}

TEST(HdobBulletin, ABulletinPastMidnightGoesOnToTheNextDay) {
  // The header carries one date for the whole bulletin, so the change of day must be worked out
  // from the times of the lines.
  const auto obs = dezova::read_hdob_bulletin(tropical_test::fixture("tropical/urnt15.knhc.txt"));
  std::vector<sys_seconds> times;
  for (const auto& o : obs) times.push_back(o.time);
  EXPECT_EQ(times,
            (std::vector<sys_seconds>{recon_at(2026, 9, 16, 23, 58, 30), recon_at(2026, 9, 16, 23, 59, 0),
                                      recon_at(2026, 9, 16, 23, 59, 30), recon_at(2026, 9, 17, 0, 0, 0),
                                      recon_at(2026, 9, 17, 0, 0, 30)}));
  // A line a little out of order stays on its day; a new header starts again from its own date.
  const auto more = dezova::read_hdob_bulletin(
      "AF303 0904A DOLLY HDOB 26 20261231\n"
      "235930 2741N 06512W 6966 03084 9889 +106 +083 150095 098 089 003 03\n"
      "235900 2741N 06512W 6966 03084 9889 +106 +083 150095 098 089 003 03\n"
      "000030 2741N 06512W 6966 03084 9889 +106 +083 150095 098 089 003 03\n"
      "AF303 0904A DOLLY HDOB 27 20270101\n"
      "000100 2741N 06512W 6966 03084 9889 +106 +083 150095 098 089 003 03\n");
  ASSERT_EQ(more.size(), 4u);
  EXPECT_EQ(more[1].time, recon_at(2026, 12, 31, 23, 59, 0));
  // The added day carries over into the next month and year.
  EXPECT_EQ(more[2].time, recon_at(2027, 1, 1, 0, 0, 30));
  // The new header already says 1 January, so the day added under the old header must not be added
  // again.
  EXPECT_EQ(more[3].time, recon_at(2027, 1, 1, 0, 1, 0));
}

// The client's initialiser reads the server address, so the server has to be declared first.
struct ReconFeed : ::testing::Test {
  test_support::FixtureServer server;
  base::HttpClient client{[this] {
    base::HttpClientOptions o;
    o.rewrites = {{std::string(dezova::service::kNwsTextServer), server.base_url()}};
    return o;
  }()};
};

TEST_F(ReconFeed, FiveBulletinsInTimeOrderWithinTheWindow) {
  server.file("/data/raw/ur/urnt15.knhc..txt", tropical_test::fixture("tropical/urnt15.knhc.txt"));
  server.file("/data/raw/ur/urnt15.kwbc..txt", tropical_test::fixture("tropical/urnt15.kwbc.txt"));
  // The body is a good bulletin whose 23:58:00 line would fall inside the window, so its absence
  // from the result shows that the failed status alone rules it out.
  server.route("GET", "/data/raw/ur/urnt15.kbix..txt", [](const FixtureRequest&) {
    return FixtureResponse{503,
                           {},
                           "AF303 0904A DOLLY HDOB 26 20260916\n"
                           "235800 2741N 06512W 6966 03084 9889 +106 +083 150095 098 089 003 03\n"};
  });
  server.file("/data/raw/ur/urpn15.knhc..txt", tropical_test::fixture("tropical/urpn15.knhc.txt"));
  // An HTML page has no valid header line, so it adds no observations and does not disturb the
  // other files.
  server.file("/data/raw/ur/urpn15.kwbc..txt", tropical_test::fixture("tropical/hdob-error.html"));
  // Six hours back from 02:00 on the 17th puts the cutoff at 20:00 on the 16th. The clock has to
  // be fixed before the fetch, which reads it.
  FixedNow now(recon_at(2026, 9, 17, 2, 0, 0));
  const auto obs = dezova::fetch_recon_observations(client, 6);

  // Mission and time together show the merge: two lines of NOAA2, five of AF303 and two of AF307,
  // ordered by time and not by file.
  std::vector<std::pair<std::string, sys_seconds>> got;
  for (const auto& o : obs) got.emplace_back(o.mission, o.time);
  // NOAA2's morning bulletin is older than six hours; Dolly's bulletin crosses midnight.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, sys_seconds>>{
                     {"NOAA2", recon_at(2026, 9, 16, 23, 44, 0)},
                     {"NOAA2", recon_at(2026, 9, 16, 23, 44, 30)},
                     {"AF303", recon_at(2026, 9, 16, 23, 58, 30)},
                     {"AF303", recon_at(2026, 9, 16, 23, 59, 0)},
                     {"AF303", recon_at(2026, 9, 16, 23, 59, 30)},
                     {"AF303", recon_at(2026, 9, 17, 0, 0, 0)},
                     {"AF303", recon_at(2026, 9, 17, 0, 0, 30)},
                     {"AF307", recon_at(2026, 9, 17, 1, 0, 0)},
                     {"AF307", recon_at(2026, 9, 17, 1, 0, 30)},
                 }));
  // Guards the indexing below, which reaches as far as the eighth entry.
  ASSERT_EQ(obs.size(), 9u);
  EXPECT_FLOAT_EQ(*obs[7].pressure_hpa, 1008.9f);
  EXPECT_EQ(obs[7].lon, -(108 + 24.0 / 60));
  EXPECT_FALSE(obs[1].wind_kt);  // "11603": five characters
  // Each of the five bulletin files is requested once, including those that fail.
  EXPECT_EQ(server.request_count(), 5u);
  for (const auto& r : server.requests()) {
    EXPECT_EQ(r.header("user-agent"), std::string(dezova::kWeatherUserAgent));
    EXPECT_EQ(r.query, "");
  }
}

TEST_F(ReconFeed, ARepublishedLineIsListedTwiceAndStatusesOutsideSuccessAddNothing) {
  const std::string bulletin = tropical_test::fixture("tropical/urnt15.knhc.txt");
  server.file("/data/raw/ur/urnt15.knhc..txt", bulletin);
  server.file("/data/raw/ur/urpn15.kwbc..txt", bulletin);
  // 304 is not an error status, yet it lies outside the success range and brings no bulletin.
  server.route("GET", "/data/raw/ur/urnt15.kwbc..txt", [&](const FixtureRequest&) {
    return FixtureResponse{304, {}, ""};
  });
  // The clock stands on the bulletin's last line, so with a window of zero hours the cutoff equals
  // that time, and an observation exactly at the cutoff is kept.
  FixedNow now(recon_at(2026, 9, 17, 0, 0, 30));
  const auto obs = dezova::fetch_recon_observations(client, 0);
  ASSERT_EQ(obs.size(), 2u);  // the one at the cutoff, from both files
  // Equal observations from different files are not merged into one.
  EXPECT_EQ(obs[0], obs[1]);
  EXPECT_EQ(obs[0].time, recon_at(2026, 9, 17, 0, 0, 30));

  // Nothing served anywhere.
  test_support::FixtureServer empty;
  base::HttpClientOptions o;
  o.rewrites = {{std::string(dezova::service::kNwsTextServer), empty.base_url()}};
  EXPECT_TRUE(dezova::fetch_recon_observations(base::HttpClient(o), 6).empty());
  // The requests go on after a failure, so an unavailable file does not hide the ones after it.
  EXPECT_EQ(empty.request_count(), 5u);
  // A window beyond the calendar keeps everything rather than wrapping round.
  EXPECT_EQ(dezova::fetch_recon_observations(client, std::numeric_limits<std::int64_t>::max()).size(), 10u);
}

}  // namespace
