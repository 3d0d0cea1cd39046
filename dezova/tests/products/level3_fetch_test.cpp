/*
 * Checks how the newest Level III product is picked from a bucket listed by UTC day, and how one
 * is read from the text server, with Level3Services answering for both on loopback. A test puts
 * objects or failures on that server, fetches through its client, then compares the result with
 * the recorded requests and the captured log. Bucket fetches take a fixed clock, which decides the
 * days that count as today and yesterday. Objects mostly differ in latitude, so the latitude of
 * the result tells which one was chosen. The key, listing and volume-time helpers are also called
 * directly.
 */
#include "dezova/products/level3/fetch.hpp"

#include <gtest/gtest.h>

#include "level3_test_util.hpp"
#include "test-support/level3_writer.hpp"

namespace {

using namespace dezova::level3;
using level3_test::Level3Services;
using level3_test::LogCapture;
using namespace std::chrono;

// Without a volume time unless given one: the fetch then has nothing to hold
// against the key's time.
std::string product_bytes(std::uint16_t code, std::int32_t lat_milli = 35333, const char* volume = nullptr) {
  test_support::Level3Writer w;
  w.prod_code = code;
  w.lat_milli = lat_milli;
  w.volume_day = 0;
  if (volume) {
    const auto t = floor<seconds>(*base::parse_rfc3339(volume));
    const auto day = floor<days>(t);
    // The day field counts 1970-01-01 as day 1, hence the added one: 2024-05-07 is 19850 days
    // after the epoch and is written as 19851. Zero stays free to mean that no time was given.
    w.volume_day = static_cast<std::uint16_t>(day.time_since_epoch().count() + 1);
    // Seconds since midnight UTC, so 00:05:41 is written as 341.
    w.volume_seconds = static_cast<std::uint32_t>((t - day).count());
  }
  w.layers = {test_support::storm_id_packet({{40, 40, "A1"}})};
  const auto bytes = w.build();
  return std::string(bytes.begin(), bytes.end());
}

// The text must be valid RFC 3339, since the parse result is dereferenced unchecked.
base::VirtualClock level3_fetch_clock_at(const char* rfc3339) {
  return base::VirtualClock(*base::parse_rfc3339(rfc3339));
}

// Prefixes of the listing requests in the order they were sent; object downloads have longer paths
// and are left out. A listing without a prefix shows as "?", so it fails a comparison instead of
// going unseen.
std::vector<std::string> listed_prefixes(Level3Services& s) {
  std::vector<std::string> out;
  for (const auto& r : s.server().requests())
    if (r.path == "/bucket/") out.push_back(r.query_param("prefix").value_or("?"));
  return out;
}

TEST(Level3Fetch, NewestKeyOfTodayWithItsScanTime) {
  Level3Services s;
  s.put_object("TLX_NST_2024_05_07_00_01_10", product_bytes(58, 1000));
  s.put_object("TLX_NST_2024_05_07_00_05_41", product_bytes(58, 2000));
  // The latest key of the day belongs to another product, so picking it would show that the prefix
  // was not applied; its latitude would read 3.0.
  s.put_object("TLX_NMD_2024_05_07_00_09_00", product_bytes(141, 3000));
  const auto clock = level3_fetch_clock_at("2024-05-07T00:10:00Z");
  const auto got = fetch_latest_level3_product(s.client(), "TLX", "NST", clock);
  ASSERT_TRUE(got);
  EXPECT_FLOAT_EQ(got->product.lat, 2.0f);
  EXPECT_EQ(got->scan_time, sys_days(2024y / May / 7) + 5min + 41s);
  EXPECT_EQ(listed_prefixes(s), std::vector<std::string>{"TLX_NST_2024_05_07"});
  const auto requests = s.server().requests();
  // One listing and one download: once today gives a product, yesterday is not listed.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].query_param("list-type"), "2");
  EXPECT_EQ(requests[1].path, "/bucket/TLX_NST_2024_05_07_00_05_41");
}

TEST(Level3Fetch, EmptyTodayListsYesterday) {
  Level3Services s;
  s.put_object("TLX_NST_2024_05_06_23_50_02", product_bytes(58, 1000));
  s.put_object("TLX_NST_2024_05_06_23_58_41", product_bytes(58, 2000));
  const auto clock = level3_fetch_clock_at("2024-05-07T00:01:00Z");
  const auto got = fetch_latest_level3_product(s.client(), "TLX", "NST", clock);
  ASSERT_TRUE(got);
  EXPECT_FLOAT_EQ(got->product.lat, 2.0f);
  EXPECT_EQ(got->scan_time, sys_days(2024y / May / 6) + 23h + 58min + 41s);
  EXPECT_EQ(listed_prefixes(s), (std::vector<std::string>{"TLX_NST_2024_05_07", "TLX_NST_2024_05_06"}));
  // Across a month and a year.
  s.server().clear_requests();
  // No key matches either day, so the fetch fails, but both listings are still sent. The requests
  // were cleared first because listed_prefixes reads everything recorded so far.
  EXPECT_FALSE(
      fetch_latest_level3_product(s.client(), "TLX", "NST", level3_fetch_clock_at("2025-01-01T03:00:00Z")));
  EXPECT_EQ(listed_prefixes(s), (std::vector<std::string>{"TLX_NST_2025_01_01", "TLX_NST_2024_12_31"}));
}

TEST(Level3Fetch, UnparsableNewestFallsBackToYesterdayNotTheSecondNewest) {
  Level3Services s;
  s.put_object("TLX_NST_2024_05_06_23_58_41", product_bytes(58, 1000));
  s.put_object("TLX_NST_2024_05_07_00_01_10", product_bytes(58, 2000));
  // The three text lines are complete, but only the 5 bytes of "short" follow where an 18-byte
  // message header is needed.
  s.put_object("TLX_NST_2024_05_07_00_05_41", "SDUS34 KOUN 070005\r\r\nNSTTLX\r\r\nshort");
  LogCapture log;
  const auto got =
      fetch_latest_level3_product(s.client(), "TLX", "NST", level3_fetch_clock_at("2024-05-07T00:10:00Z"));
  ASSERT_TRUE(got);
  // Latitude 1.0 is yesterday's object; 2.0 would mean that today's second newest key had been
  // tried.
  EXPECT_FLOAT_EQ(got->product.lat, 1.0f);
  EXPECT_EQ(log.count({"WARN", "dezova::level3",
                       "level3 decode TLX_NST_2024_05_07_00_05_41: message too short: need 18 bytes at "
                       "message header block, have 5"}),
            1u);
}

// A stale or mislabelled object would pass for the newest product: its
// volume must lie within the tolerance of the time its key names.
TEST(Level3Fetch, AnObjectOfAnotherVolumeThanItsKeyNamesIsPassedOver) {
  Level3Services s;
  // This volume starts 6 min 31 s before the time in its key and passes; the next one is more than
  // three hours off and is refused.
  s.put_object("TLX_NST_2024_05_06_23_58_41", product_bytes(58, 1000, "2024-05-06T23:52:10Z"));
  s.put_object("TLX_NST_2024_05_07_00_05_41", product_bytes(58, 2000, "2024-05-06T21:00:00Z"));
  LogCapture log;
  const auto clock = level3_fetch_clock_at("2024-05-07T00:10:00Z");
  auto got = fetch_latest_level3_product(s.client(), "TLX", "NST", clock);
  ASSERT_TRUE(got) << got.error();
  EXPECT_FLOAT_EQ(got->product.lat, 1.0f);
  EXPECT_EQ(
      log.count({"WARN", "dezova::level3",
                 "TLX_NST_2024_05_07_00_05_41 holds the volume of 2024-05-06 21:00:00Z, not of the time "
                 "its key names"}),
      1u);
  // With no candidate left the check's text is the error.
  s.put_object("TLX_NST_2024_05_06_23_58_41", product_bytes(58, 1000, "2024-05-07T01:00:00Z"));
  // Yesterday's object now holds a volume 1 h 1 min 19 s after its key, so both days fail. The
  // error names yesterday's key, the last one tried.
  got = fetch_latest_level3_product(s.client(), "TLX", "NST", clock);
  ASSERT_FALSE(got);
  EXPECT_EQ(
      got.error(),
      "TLX_NST_2024_05_06_23_58_41 holds the volume of 2024-05-07 01:00:00Z, not of the time its key names");
}

// The limit is inclusive at 20 minutes: against a key of 00:05:41, 23:45:41 passes and one second
// earlier fails, and likewise 00:25:41 and 00:25:42 on the other side.
TEST(Level3Fetch, TheVolumeTimeToleranceHoldsBothWays) {
  struct Case {
    const char* volume;
    bool passes;
  } cases[] = {
      {"2024-05-07T00:05:41Z", true},  {"2024-05-06T23:45:41Z", true},   // 20 min before
      {"2024-05-06T23:45:40Z", false}, {"2024-05-07T00:25:41Z", true},   // 20 min after
      {"2024-05-07T00:25:42Z", false}, {"2023-05-07T00:05:41Z", false},  // a year off
  };
  for (const auto& c : cases) {
    const auto bytes = product_bytes(58, 1000, c.volume);
    const auto product = nexrad_level3::parse_level3_product(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    ASSERT_TRUE(product) << c.volume;
    EXPECT_EQ(static_cast<bool>(check_level3_volume_time(*product, "TLX_NST_2024_05_07_00_05_41")), c.passes)
        << c.volume;
  }
  // A key that names no time, or a product without a volume time: nothing to hold against.
  const auto bytes = product_bytes(58, 1000, "2001-01-01T00:00:00Z");
  const auto product = nexrad_level3::parse_level3_product(
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  ASSERT_TRUE(product);
  // The key stops at the minutes and so gives no time; the product passes although its volume is
  // 23 years away.
  EXPECT_TRUE(check_level3_volume_time(*product, "TLX_NST_2024_05_07_00_05"));
}

TEST(Level3Fetch, NonSuccessAnswersAreNotProducts) {
  Level3Services s;
  // Today's newest answers 403, yesterday's listing fails altogether.
  s.put_failing_object("TLX_NST_2024_05_07_00_05_41", 403);
  // This handler answers in place of the fixture's own listing. The 500 answer carries a
  // well-formed key on purpose: a fetch that read the body without looking at the status would go
  // on to download it.
  s.server().route("GET", "/bucket/", [](const test_support::FixtureRequest& r) {
    if (r.query_param("prefix") == "TLX_NST_2024_05_06")
      return test_support::FixtureResponse{500, {}, "<Key>TLX_NST_2024_05_06_23_00_00</Key>"};
    return test_support::FixtureResponse{
        200, {}, "<Contents><Key>TLX_NST_2024_05_07_00_05_41</Key></Contents>"};
  });
  // The object can really be downloaded, so the missing request below is due to the refused
  // listing and not to a missing file.
  s.put_object("TLX_NST_2024_05_06_23_00_00", product_bytes(58));
  LogCapture log;
  const auto got =
      fetch_latest_level3_product(s.client(), "TLX", "NST", level3_fetch_clock_at("2024-05-07T00:10:00Z"));
  ASSERT_FALSE(got);
  // The last failure, with the status and the address under it.
  EXPECT_TRUE(got.error().starts_with(
      "listing TLX_NST_2024_05_06: HTTP status server error (500 Internal Server Error) for url (https://"))
      << got.error();
  EXPECT_EQ(log.count({"WARN"}), 0u);  // nothing was handed to the parser
  for (const auto& r : s.server().requests()) EXPECT_NE(r.path, "/bucket/TLX_NST_2024_05_06_23_00_00");
}

TEST(Level3Fetch, KeysThatAreNotTimesStillGiveTheProduct) {
  Level3Services s;
  s.put_object("TLX_NST_2024_05_07_00_05", product_bytes(58));
  const auto got =
      fetch_latest_level3_product(s.client(), "TLX", "NST", level3_fetch_clock_at("2024-05-07T00:10:00Z"));
  ASSERT_TRUE(got);
  // Without seconds in the key there is no scan time, but the product is still returned; callers
  // must handle the empty value.
  EXPECT_FALSE(got->scan_time);
  EXPECT_EQ(got->product.prod_code, 58);
}

TEST(Level3Fetch, ScanTimeFromKey) {
  EXPECT_EQ(level3_key_scan_time("TLX_NST_2024_05_06_23_58_41"),
            sys_days(2024y / May / 6) + 23h + 58min + 41s);
  // Fields need no leading zeros.
  EXPECT_EQ(level3_key_scan_time("TLX_NST_2024_5_6_3_8_1"), sys_days(2024y / May / 6) + 3h + 8min + 1s);
  // Only six fields after the product are read.
  EXPECT_EQ(level3_key_scan_time("TLX_NST_2024_05_06_23_58_41_extra"),
            sys_days(2024y / May / 6) + 23h + 58min + 41s);
  // In turn: a missing field, month 13, 30 February, hour 24, minute 60, a letter in the seconds,
  // an empty key and a two-digit year.
  for (const char* bad :
       {"TLX_NST_2024_05_06_23_58", "TLX_NST_2024_13_06_23_58_41", "TLX_NST_2024_02_30_00_00_00",
        "TLX_NST_2024_05_06_24_00_00", "TLX_NST_2024_05_06_23_60_00", "TLX_NST_2024_05_06_23_58_4x", "",
        "TLX_NST_24_05_06_23_58_41"})
    EXPECT_FALSE(level3_key_scan_time(bad)) << bad;
}

TEST(Level3Fetch, LastListedKey) {
  EXPECT_EQ(last_listed_key("<Key>a</Key><Key>b</Key>"), "b");
  // An unclosed last key gives nothing rather than falling back to "a", so a listing cut short
  // cannot pass an older key off as the newest.
  EXPECT_EQ(last_listed_key("<Key>a</Key><Key>b"), std::nullopt);
  EXPECT_EQ(last_listed_key("<ListBucketResult></ListBucketResult>"), std::nullopt);
  EXPECT_EQ(last_listed_key(""), std::nullopt);
}

TEST(Level3Fetch, TextServerProductInLowerCaseWithItsUserAgent) {
  Level3Services s;
  s.put_text_product("p62ss", "ktlx", product_bytes(62));
  // The three-letter site goes into the path in lower case behind a "k": TLX becomes ktlx.
  const auto got = fetch_text_server_level3_product(s.client(), "TLX", "p62ss");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->prod_code, 62);
  const auto req = s.server().requests().at(0);
  EXPECT_EQ(req.path, Level3Services::text_path("p62ss", "ktlx"));
  EXPECT_EQ(req.header("user-agent"), std::string(kTextServerUserAgent));
  EXPECT_TRUE(kTextServerUserAgent.starts_with("gustline ("));
}

TEST(Level3Fetch, TextServerFailures) {
  Level3Services s;
  s.server().route("GET", Level3Services::text_path("48vwp", "ktlx"),
                   [](const test_support::FixtureRequest&) {
                     return test_support::FixtureResponse{404, {}, "SDUS34 KOUN 070005\r\r\nNot Found"};
                   });
  s.put_text_product("134il", "ktlx", "not a product at all");
  LogCapture log;
  EXPECT_FALSE(fetch_text_server_level3_product(s.client(), "tlx", "48vwp"));
  // The 404 body begins like a product, but the status is checked first, so the parser never sees
  // it and no warning is logged.
  EXPECT_EQ(log.count({"WARN"}), 0u);
  EXPECT_FALSE(fetch_text_server_level3_product(s.client(), "tlx", "134il"));
  // A 200 answer does reach the parser, and its failure is logged once with the directory and the
  // site.
  EXPECT_EQ(log.count({"WARN", "dezova::level3", "134il", "tlx", ": bad product description block"}), 1u)
      << (log.lines().empty() ? "" : log.lines().back());
  // A site that would change the path is sent percent-encoded.
  EXPECT_FALSE(fetch_text_server_level3_product(s.client(), "../x?y", "134il"));
  // The slash becomes %2F and the question mark %3F, so the site stays within one path segment and
  // starts no query; the dots are kept.
  EXPECT_EQ(s.server().requests().back().target,
            "/tgftp/SL.us008001/DF.of/DC.radar/DS.134il/SI.k..%2Fx%3Fy/sn.last");
}

}  // namespace
