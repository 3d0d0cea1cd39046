// Chase warming against the loopback object store with a real volume, and
// the GPX attribute reader.

#include <gtest/gtest.h>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <cmath>

#include "app/alerts/chase.hpp"
#include "base/fs.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/data.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

using namespace std::chrono;

// The reader takes the first place where the key occurs, allows white space around the equals
// sign, and treats the next character, whatever it is, as the quote. The value runs to the same
// character again or to the end of the text.
TEST(ChaseLogField, ReadsQuotedNumbersAndRefusesTheRest) {
  struct Case {
    const char* text;
    const char* key;
    std::optional<double> expected;
  };
  const auto nan = std::numeric_limits<double>::quiet_NaN();
  // In lat=35.1 the 3 is taken as the quote, which leaves 5.1. A value without a closing quote is
  // read to the end, so 35.25 alone works, but with lon= behind it the text up to the next quote
  // is no number. In relation the letters lat are followed by ion and not by an equals sign, and
  // no later match is tried.
  const Case cases[] = {
      {R"(<trkpt lat="35.4676" lon="-97.5164">)", "lat", 35.4676},
      {R"(<trkpt lat="35.4676" lon="-97.5164">)", "lon", -97.5164},
      {R"(<trkpt lat='35.4676' lon='-97.5164'>)", "lon", -97.5164},
      {R"(<trkpt lat  =   "35.5" >)", "lat", 35.5},
      {"<trkpt lat=\t\" 35.5 \">", "lat", 35.5},
      // U+00A0 and U+3000 are white space too.
      {"<trkpt lat\xC2\xA0=\xE3\x80\x80\"35.5\">", "lat", 35.5},
      // An overlong form of a space is ill-formed, not white space.
      {"<trkpt lat=\"35.5\xC0\xA0\">", "lat", std::nullopt},
      {"<trkpt lat=\"\xE0\x80\xA0" "35.5\">", "lat", std::nullopt},
      {R"(<trkpt lat="35.25)", "lat", 35.25},
      {R"(<trkpt lat="35.25 lon="-97.1">)", "lat", std::nullopt},
      {"<trkpt lat=35.1", "lat", 5.1},
      {R"(<trkpt lat="+1.5e2">)", "lat", 150.0},
      {R"(<trkpt lat="inf">)", "lat", std::numeric_limits<double>::infinity()},
      {R"(<trkpt lat="nan">)", "lat", nan},
      {R"(<trkpt lat="">)", "lat", std::nullopt},
      {R"(<trkpt lat="north">)", "lat", std::nullopt},
      {R"(<trkpt lat=)", "lat", std::nullopt},
      {R"(<trkpt lat "35.1">)", "lat", std::nullopt},
      {R"(<trkpt lon="-97.1">)", "lat", std::nullopt},
      // The first occurrence counts, even inside a longer word.
      {R"(<trkpt relation="x" lat="35.1">)", "lat", std::nullopt},
      {R"(<wpt latitude="1" lat="35.1">)", "lat", std::nullopt},
      // A non-ASCII quote character is taken whole.
      {"<trkpt lat=\xC2\xAB"
       "35.75\xC2\xAB>",
       "lat", 35.75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = read_chase_log_field(c.text, c.key);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    // NaN is not equal to itself, so it needs its own check.
    if (std::isnan(*c.expected))
      EXPECT_TRUE(std::isnan(*got));
    else
      EXPECT_EQ(*got, *c.expected);
  }
}

// The store is built from bucket, so bucket has to be declared first. The runtime comes last and
// is therefore destroyed before the store it talks to.
class ChaseWarming : public ::testing::Test {
 protected:
  const std::string bucket{radar_archive::kArchiveBucket};
  test_support::TempHome home;
  test_support::ObjectStoreServer store{{bucket}};
  base::Runtime runtime;
};

TEST_F(ChaseWarming, NewestVolumeOfTodayLandsInTheCache) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLOT20220317_000842_V06");
  auto bytes = base::read_build_tree_file(path);
  ASSERT_TRUE(bytes);
  // The clock decides which day is listed: 03:00 on 17 March leads to the keys under 2022/03/17.
  base::VirtualClock clock{sys_days(2022y / March / 17) + 3h};
  const auto now = clock.now();
  store.put(bucket, "2022/03/17/KLOT/KLOT20220317_000842_V06", *bytes, now);
  // Its text is no volume, so choosing 00:02:00 over 00:08:42 could not pass the checks below.
  store.put(bucket, "2022/03/17/KLOT/KLOT20220317_000200_V06", "an older volume nobody fetches", now);
  test_support::LogCapture log;
  warm_chase_site(runtime, "KLOT", clock);
  EXPECT_TRUE(log.has("chase: warmed KLOT")) << (log.lines().empty() ? "" : log.lines().back());
  // The cached file is named after the last part of the key, without the day and site folders.
  const auto cached = base::read_build_tree_file(home.cache_home() / "gustline" / "cache" / "volumes" /
                                                 "KLOT20220317_000842_V06");
  ASSERT_TRUE(cached);
  EXPECT_EQ(*cached, *bytes);
}

TEST_F(ChaseWarming, FailuresAreDebugLinesAndAnEmptyDayIsSilent) {
  base::VirtualClock clock{sys_days(2022y / March / 17) + 3h};
  store.put(bucket, "2022/03/17/KTLX/KTLX20220317_000842_V06", "not a volume", clock.now());
  {
    // Each block has its own capture, so the silent case cannot see the failure line of this one.
    test_support::LogCapture log;
    warm_chase_site(runtime, "KTLX", clock);
    EXPECT_EQ(log.count("chase: warming KTLX failed: "), 1u);
    EXPECT_FALSE(log.has("warmed"));
  }
  {
    // Just after midnight nothing is archived for the new day yet.
    base::VirtualClock midnight{sys_days(2022y / March / 18) + 1min};
    test_support::LogCapture log;
    warm_chase_site(runtime, "KFWS", midnight);
    // Looks for the common prefix, so neither a success nor a failure line may appear.
    EXPECT_FALSE(log.has("chase:"));
  }
}

}  // namespace
}  // namespace gustline
