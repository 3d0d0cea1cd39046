// The rule backtest against a loopback bucket holding the real KLOT volume
// under the names of one day, with a temporary cache folder; and the rule
// test of one volume's detections on its own.

#include "app/tasks/rule_backtest.hpp"

#include <gtest/gtest.h>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "app/alerts/scan_detections.hpp"
#include "app/platform/folders.hpp"
#include "app/tests/tornado_volume.hpp"
#include "dezova/radar/decode_tasks.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/data.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

using namespace std::chrono;
namespace rt = dezova::rule_trigger;

// Checks which detection makes a rule fire on hand-made lists, then replays whole days of volumes
// through run_rule_backtest. The fixture stores objects under dated keys in a loopback bucket,
// runs one replay at a time and returns the view of its progress. From that view the tests read
// the totals, the skipped volumes, the fire times and the closing message. The request log of the
// bucket shows what was listed or downloaded, so a test can tell a cached volume from a fetched
// one.
const std::string kRuleBacktestBucket(radar_archive::kArchiveBucket);
// Listings of one site and day are remembered for 20 s across the process, so
// each test replays a day of its own.
constexpr sys_days kRuleBacktestDay = 2022y / March / 17;

// The defaults give an enabled rule with no threshold that fires anywhere, so a test names just
// the conditions it narrows.
AlertRule rule_backtest_rule(RuleTrigger trigger, RulePlace place = rule_place::Anywhere{},
                             std::optional<double> threshold = std::nullopt, bool enabled = true) {
  AlertRule r;
  r.id = "r1";
  r.trigger = std::move(trigger);
  r.place = std::move(place);
  r.threshold = threshold;
  r.enabled = enabled;
  return r;
}

TEST(BacktestRuleTest, ThresholdsPlacesAndPositions) {
  Settings s;
  Marker m;
  m.id = "home";
  m.lon = -97.0;
  m.lat = 35.0;
  m.alert_radius_mi = 10;
  s.markers = {m};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The marker's radius is 10 miles. at_home50 lies 0.01 degrees west of it, a little over half a
  // mile at this latitude, and so inside. far50 is 7 degrees east and 5 degrees south, far
  // outside.
  const TriggerDetection at_home45{45.0, -97.0, 35.0}, at_home50{50.0, -97.01, 35.0},
      far50{50.0, -90.0, 30.0}, nan_value{nan, -97.0, 35.0}, nan_position{60.0, nan, 35.0},
      no_value{std::nullopt, -97.0, 35.0};
  struct Case {
    const char* what;
    AlertRule rule;
    std::vector<TriggerDetection> found;
    const TriggerDetection* want;  // into `found`, or none
    // Position in `found` of the detection expected back; a negative number means that none may
    // fire.
    int want_index;
  };
  // The threshold is inclusive: under 50 the list {45, 50} yields index 1. A NaN value is refused
  // under a threshold of 10 but accepted when the rotation rule has none. A detection without a
  // value can still fire a debris rule, even one with a threshold of 1000.
  const Case cases[] = {
      {"45 kt under a 50 kt threshold",
       rule_backtest_rule(rt::Rotation{}, rule_place::Marker{"home"}, 50),
       {at_home45},
       nullptr,
       -1},
      {"50 kt exactly",
       rule_backtest_rule(rt::Rotation{}, rule_place::Marker{"home"}, 50),
       {at_home45, at_home50},
       nullptr,
       1},
      {"past the threshold but outside the place",
       rule_backtest_rule(rt::Rotation{}, rule_place::Marker{"home"}, 50),
       {far50},
       nullptr,
       -1},
      {"a NaN value never qualifies",
       rule_backtest_rule(rt::Rotation{}, rule_place::Anywhere{}, 10),
       {nan_value},
       nullptr,
       -1},
      {"a rotation without threshold takes any value",
       rule_backtest_rule(rt::Rotation{}),
       {nan_value},
       nullptr,
       0},
      {"the threshold of a debris rule has no effect",
       rule_backtest_rule(rt::Tds{}, rule_place::Anywhere{}, 1000),
       {no_value},
       nullptr,
       0},
      {"a saved place that no longer exists",
       rule_backtest_rule(rt::Tds{}, rule_place::Marker{"gone"}),
       {no_value, at_home50},
       nullptr,
       -1},
      {"positions that are not numbers are refused",
       rule_backtest_rule(rt::Tbss{}),
       {nan_position, no_value},
       nullptr,
       1},
      {"the first in the detector's order",
       rule_backtest_rule(rt::ZdrColumn{}),
       {far50, no_value},
       nullptr,
       0},
  };
  // Cases are taken by reference because the check below compares addresses inside c.found; a list
  // copied for the call would never match.
  for (const auto& c : cases) {
    const TriggerDetection* got = first_firing_detection(c.rule, c.found, s);
    if (c.want_index < 0) {
      EXPECT_EQ(got, nullptr) << c.what;
    } else {
      // Compares pointers, not values, so an equal detection at another position would not pass.
      // It also means the result points into the caller's list and must not outlive it.
      EXPECT_EQ(got, &c.found[static_cast<std::size_t>(c.want_index)]) << c.what;
    }
  }
}

// Members are destroyed in reverse order, so the runtime goes first, before the store and the
// temporary home that a replay works with.
class Backtest : public ::testing::Test {
 protected:
  test_support::TempHome home;
  test_support::ObjectStoreServer store{{kRuleBacktestBucket}};
  base::Runtime runtime{base::RuntimeOptions{1, 2}};
  std::string real_bytes;

  // `time` is HHMMSS of the day.
  static std::string name_at(std::string_view time, sys_days day = kRuleBacktestDay) {
    // "000842" on the default day gives KLOT20220317_000842_V06. The time in the name matters: it
    // is the time that a firing volume reports.
    return fmt::format("KLOT{:%Y%m%d}_{}_V06", day, time);
  }
  void put(const std::string& name, std::string body, sys_days day = kRuleBacktestDay) {
    // For the default day the key starts with 2022/03/17/KLOT/. The day is in the key and again in
    // the name, so pass the same `day` here and to name_at.
    store.put(kRuleBacktestBucket, fmt::format("{:%Y/%m/%d}/KLOT/{}", day, name), std::move(body),
              base::SysTime(day));
  }
  std::size_t downloads() const {
    std::size_t n = 0;
    // Bucket listings carry list-type in their query; each request without it counts as a
    // download.
    for (const auto& r : store.requests()) n += r.query.find("list-type") == std::string::npos;
    return n;
  }
  std::size_t downloads_of(std::string_view name) const {
    std::size_t n = 0;
    // Matches the end of the path, since the dated folders come before the name. Repeated
    // downloads of one volume add up.
    for (const auto& r : store.requests()) n += r.path.ends_with(name);
    return n;
  }
  BacktestView replay(AlertRule r, Settings s = {}, sys_days day = kRuleBacktestDay) {
    auto progress = std::make_shared<BacktestProgress>();
    // The progress object is shared with the job and read as soon as this call returns, so the
    // checks rely on the replay having ended by then.
    run_rule_backtest(runtime, BacktestJob{std::move(r), "KLOT", day, std::move(s), progress});
    return progress->view();
  }
};

TEST_F(Backtest, EarlyEnds) {
  {
    const auto v = replay(rule_backtest_rule(rt::Warning{"Tornado"}));
    EXPECT_EQ(v.message, "only scan triggers can be replayed from the archive");
    EXPECT_EQ(store.list_count(kRuleBacktestBucket), 0u) << "nothing is listed for a feed trigger";
  }
  {
    // Nothing was put for this day, so the listing itself succeeds and is empty. Its message
    // differs from that of a failed listing, tested next.
    const auto v = replay(rule_backtest_rule(rt::Tds{}), {}, 2022y / April / 1);
    EXPECT_EQ(v.message, "no volumes archived for that site and day");
    EXPECT_EQ(v.total, 0u);
  }
  // A new day is needed here: a remembered listing would be answered without asking the store, and
  // the 503 would never be seen.
  store.fail_listings(503);
  const auto v = replay(rule_backtest_rule(rt::Rotation{}), {}, 2022y / April / 2);
  ASSERT_TRUE(v.message);
  EXPECT_TRUE(v.message->starts_with("listing KLOT for 2022-04-02 failed: ")) << *v.message;
  EXPECT_EQ(v.total, 0u);
  EXPECT_EQ(v.done, 0u);
}

TEST_F(Backtest, OnlyTheNewest24AreReplayedAndUnreadableOnesAreCounted) {
  // 30 volumes: the six earliest are never fetched; the newest 24 do not decode.
  constexpr sys_days day = 2022y / April / 3;
  // i / 2 is the hour and i % 2 the half hour: i = 5 is 023000, the last volume left out, i = 6 is
  // 030000, the first one replayed, and i = 29 is 143000.
  for (int i = 0; i < 30; ++i)
    put(name_at(fmt::format("{:02}{:02}00", i / 2, (i % 2) * 30), day), "not a volume", day);
  test_support::LogCapture log;
  const auto v = replay(rule_backtest_rule(rt::Tds{}), {}, day);
  EXPECT_EQ(v.total, 24u);
  // A volume that cannot be read counts as done as well as skipped, so `done` still reaches
  // `total` and the replay goes on to its end.
  EXPECT_EQ(v.done, 24u);
  EXPECT_EQ(v.skipped, 24u);
  EXPECT_TRUE(v.fire_times.empty());
  EXPECT_EQ(v.message, "done — would have fired 0 times (24 of 24 volumes could not be read)");
  EXPECT_EQ(log.count("backtest: skipping a volume: "), 24u);
  EXPECT_EQ(downloads_of(name_at("023000", day)), 0u) << "the earliest six stay unread";
  EXPECT_EQ(downloads_of(name_at("030000", day)), 1u);
  // One download for each replayed volume: one that does not decode is not fetched a second time.
  EXPECT_EQ(downloads(), 24u);
}

// The real volumes hold no rotation over weather: the rule replays a planted tornado.
TEST_F(Backtest, RotationRuleOverATornadoVolume) {
  real_bytes = tornado_volume::bytes();
  auto scan = dezova::archive_decode_job(radar_archive::Bytes(real_bytes.begin(), real_bytes.end()));
  ASSERT_TRUE(scan);
  // The detections are computed here with the same function family as the rule needs, so the zone
  // and threshold below follow from the volume itself and not from fixed numbers.
  const auto found = scan_trigger_detections(*scan, rt::Rotation{}, {});
  ASSERT_FALSE(found.empty()) << "the volume has couplets";
  EXPECT_FALSE(scan_trigger_detections(*scan, rt::Tds{}, {}).empty()) << "and debris inside them";
  // The strongest couplet, with a zone around it alone.
  const auto top = *std::ranges::max_element(found, {}, [](const TriggerDetection& d) { return *d.value; });
  Settings s;
  // A box of 0.02 degrees a side, about 2.2 km from south to north, centred on the couplet. The
  // rules below find it by its name, which must stay the same in both places.
  s.alert_polygons = {{"Couplet box",
                       {{top.lon - 0.01, top.lat - 0.01},
                        {top.lon + 0.01, top.lat - 0.01},
                        {top.lon + 0.01, top.lat + 0.01},
                        {top.lon - 0.01, top.lat + 0.01}}}};

  // Two names of the real volume and one broken volume between them.
  put(name_at("000842"), real_bytes);
  // Its place in the middle shows that a failure does not stop the volumes after it: 002100 must
  // still fire.
  put(name_at("001500"), "broken");
  put(name_at("002100"), real_bytes);
  test_support::LogCapture log;
  // The threshold equals the strongest value exactly, so this also relies on the inclusive
  // comparison. The settings are passed by copy and used again below.
  const auto hit = replay(rule_backtest_rule(rt::Rotation{}, rule_place::Zone{"Couplet box"}, *top.value), s);
  EXPECT_EQ(hit.total, 3u);
  EXPECT_EQ(hit.done, 3u);
  EXPECT_EQ(hit.skipped, 1u);
  // The times are those in the names, 00:08:42 and 00:21:00. The broken volume at 00:15 adds none.
  const std::vector<base::SysTime> want = {base::SysTime(kRuleBacktestDay) + 8min + 42s,
                                           base::SysTime(kRuleBacktestDay) + 21min};
  EXPECT_EQ(hit.fire_times, want) << "one time per volume that fires";
  EXPECT_EQ(hit.message, "done — would have fired 2 times (1 of 3 volumes could not be read)");
  EXPECT_EQ(log.count("backtest: skipping a volume: "), 1u);
  EXPECT_TRUE(std::filesystem::exists(*app_dir("cache") / "volumes" / name_at("000842")))
      << "downloaded volumes are kept in the cache";

  // Again, from the cache; past the strongest couplet it never fires, and a
  // disabled rule replays every volume without firing.
  const std::size_t before = downloads_of(name_at("000842"));
  // `top` holds the largest value in the volume, so 0.5 above it is out of reach for any couplet,
  // inside the box or not.
  const auto above =
      replay(rule_backtest_rule(rt::Rotation{}, rule_place::Zone{"Couplet box"}, *top.value + 0.5), s);
  EXPECT_TRUE(above.fire_times.empty());
  EXPECT_EQ(above.message, "done — would have fired 0 times (1 of 3 volumes could not be read)");
  EXPECT_EQ(downloads_of(name_at("000842")), before) << "the second replay reads the cached volume";
  // With no threshold and no place this rule would fire on the first couplet, so the empty result
  // comes from the disabled flag alone.
  const auto off = replay(rule_backtest_rule(rt::Rotation{}, rule_place::Anywhere{}, std::nullopt, false), s);
  EXPECT_EQ(off.done, 3u);
  EXPECT_TRUE(off.fire_times.empty());
}

}  // namespace
}  // namespace gustline
