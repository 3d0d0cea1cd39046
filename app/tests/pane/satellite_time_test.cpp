// The GOES image time: the request window around the pane's scan, the pick
// of the nearest answered time, when a new request goes out, and the raster
// tiles emptied when the time changes.

#include "app/pane/satellite_time.hpp"

#include <gtest/gtest.h>

#include "app/tiles/tile_store.hpp"

namespace gustline {
namespace {

using namespace std::chrono;
using std::chrono::hours;

base::UtcTime utc(sys_days day, nanoseconds since_midnight) {
  return base::UtcTime{day.time_since_epoch() + since_midnight};
}
constexpr sys_days kMay20 = sys_days{year{2024} / May / 20};

TEST(SatelliteTime, TheRequestWindowFollowsTheScanAge) {
  const base::UtcTime now = utc(kMay20, hours(12));
  struct Case {
    const char* what;
    std::optional<base::SysTime> scan;
    bool historical;
    base::UtcTime start, end;
    std::int64_t hour;
  };
  const base::SysTime old_scan = floor<milliseconds>(utc(kMay20 - days(1), hours(21) + minutes(35) + seconds(10)));
  const std::int64_t hour_21 = duration_cast<hours>((kMay20 - days(1)).time_since_epoch()).count() + 21;
  const Case cases[] = {
      {"no scan", std::nullopt, false, now - hours(8), now, 0},
      {"a live scan", floor<milliseconds>(now - minutes(5)), false, now - hours(8), now, 0},
      {"exactly 4 h old", floor<milliseconds>(now - hours(4)), false, now - hours(8), now, 0},
      {"a scan in the future", floor<milliseconds>(now + hours(6)), false, now - hours(8), now, 0},
      // 07:59:59.999: the 07:00 hour.
      {"4 h and 1 ms old", floor<milliseconds>(now - hours(4) - milliseconds(1)), true, utc(kMay20, hours(6)),
       utc(kMay20, hours(9)), hour_21 + 24 - 21 + 7},
      {"a day old", old_scan, true, utc(kMay20 - days(1), hours(20)), utc(kMay20 - days(1), hours(23)), hour_21},
  };
  for (const Case& c : cases) {
    const SatelliteWindow w = gibs_request_window(c.scan, now);
    EXPECT_EQ(w.historical, c.historical) << c.what;
    EXPECT_EQ(w.start, c.start) << c.what;
    EXPECT_EQ(w.end, c.end) << c.what;
    if (c.historical) {
      EXPECT_EQ(w.hour, c.hour) << c.what;
    }
  }
}

TEST(SatelliteTime, TheNearestTimeWithinThirtyWholeMinutes) {
  const base::UtcTime target = utc(kMay20, hours(18));
  const auto at = [](int h, int m, int s) { return utc(kMay20, hours(h) + minutes(m) + seconds(s)); };
  struct Case {
    std::vector<base::UtcTime> times;
    std::optional<base::UtcTime> pick;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      // 1 830 s and 1 860 s away: the first is 30 whole minutes off.
      {{at(17, 29, 30), at(18, 31, 0)}, at(17, 29, 30)},
      // 1 860 s each: the earlier listed wins, and is 31 whole minutes off.
      {{at(17, 29, 0), at(18, 31, 0)}, std::nullopt},
      {{at(18, 31, 0), at(17, 29, 0)}, std::nullopt},
      // 30 min 59.9 s is still 30 whole minutes.
      {{at(18, 30, 59) + milliseconds(900)}, at(18, 30, 59) + milliseconds(900)},
      {{at(17, 50, 0), at(18, 10, 0)}, at(17, 50, 0)},
      {{at(17, 40, 0), at(18, 5, 0), at(17, 55, 0)}, at(18, 5, 0)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(find_closest_time_within_window(c.times, target), c.pick) << c.times.size();
}

struct Requests {
  struct One {
    std::shared_ptr<base::Channel<SatelliteTimes>> tx;
    BasemapKind kind;
    base::UtcTime start, end;
  };
  std::vector<One> made;
  SatelliteTimesStarter starter() {
    return [this](auto tx, BasemapKind k, base::UtcTime s, base::UtcTime e) { made.push_back({tx, k, s, e}); };
  }
};

void hold_tiles(TileStore& store) {
  store.requested.insert(TileKey{1, 2, 3, 4});
  store.held.put(TileKey{1, 2, 3, 4}, HeldTile{});
}

TEST(SatelliteTime, ALiveWindowAsksOnceAndTheNewestImageryIsShown) {
  SatelliteTimeState s;
  TileStore store;
  Requests r;
  const base::UtcTime now = utc(kMay20, hours(12));
  const auto scan = floor<milliseconds>(now - minutes(3));
  for (int h = 0; h < 30; h += 5)
    EXPECT_FALSE(update_satellite_time(s, &store, BasemapKind::goes_east, scan + hours(h), now + hours(h),
                                       r.starter()));
  ASSERT_EQ(r.made.size(), 1u);
  EXPECT_EQ(r.made[0].kind, BasemapKind::goes_east);
  EXPECT_EQ(r.made[0].start, now - hours(8));
  EXPECT_EQ(r.made[0].end, now);

  // The answer comes; without a pick the live imagery stays the newest.
  r.made[0].tx->send({now - minutes(20), now - minutes(10)});
  drain_satellite_times(s);
  EXPECT_EQ(s.times.size(), 2u);
  EXPECT_FALSE(s.results);
  EXPECT_FALSE(update_satellite_time(s, &store, BasemapKind::goes_east, scan, now, r.starter()));
  EXPECT_FALSE(s.time);

  // A pick on the time bar; a pick past the list is ignored.
  hold_tiles(store);
  s.pick = 0;
  EXPECT_TRUE(update_satellite_time(s, &store, BasemapKind::goes_east, scan, now, r.starter()));
  EXPECT_EQ(s.time, now - minutes(20));
  EXPECT_EQ(store.satellite_time, floor<milliseconds>(now - minutes(20)));
  EXPECT_TRUE(store.requested.empty());
  EXPECT_EQ(store.held.size(), 0u);
  EXPECT_FALSE(update_satellite_time(s, &store, BasemapKind::goes_east, scan, now, r.starter()));
  s.pick = 2;
  EXPECT_TRUE(update_satellite_time(s, &store, BasemapKind::goes_east, scan, now, r.starter()));
  EXPECT_FALSE(s.time);

  // Following the radar's clock: the time nearest the scan.
  s.follows_radar = true;
  EXPECT_TRUE(update_satellite_time(s, &store, BasemapKind::goes_east, scan, now, r.starter()));
  EXPECT_EQ(s.time, now - minutes(10));

  // Another GOES kind asks anew and forgets the answer and the pick.
  s.pick = 1;
  EXPECT_TRUE(update_satellite_time(s, &store, BasemapKind::goes_west_ir, scan, now, r.starter()));
  ASSERT_EQ(r.made.size(), 2u);
  EXPECT_TRUE(s.times.empty());
  EXPECT_FALSE(s.pick);
  EXPECT_FALSE(s.time);
  // The first request's late answer is discarded.
  EXPECT_FALSE(r.made[0].tx->send({now}));

  // Leaving the GOES basemaps clears the time and empties the tiles once.
  s.follows_radar = false;
  r.made[1].tx->send({now - minutes(30)});
  drain_satellite_times(s);
  s.pick = 0;
  EXPECT_TRUE(update_satellite_time(s, &store, BasemapKind::goes_west_ir, scan, now, r.starter()));
  hold_tiles(store);
  EXPECT_TRUE(update_satellite_time(s, &store, BasemapKind::liberty, scan, now, r.starter()));
  EXPECT_FALSE(s.time);
  EXPECT_FALSE(store.satellite_time);
  EXPECT_TRUE(store.requested.empty());
  EXPECT_EQ(s.kind, kNoSatelliteKind);
  EXPECT_FALSE(update_satellite_time(s, &store, BasemapKind::osm, scan, now, r.starter()));
  EXPECT_EQ(r.made.size(), 2u);
  // Coming back always asks again.
  update_satellite_time(s, &store, BasemapKind::goes_west_ir, scan, now, r.starter());
  EXPECT_EQ(r.made.size(), 3u);
}

TEST(SatelliteTime, AnOldScanAsksPerHourAndFallsBackToTheLastTime) {
  SatelliteTimeState s;
  TileStore store;
  Requests r;
  const base::UtcTime now = utc(kMay20 + days(1), hours(21) + minutes(35));
  const auto scan_at = [](int h, int m) { return floor<milliseconds>(utc(kMay20, hours(h) + minutes(m))); };
  EXPECT_FALSE(update_satellite_time(s, &store, BasemapKind::goes_east_fire, scan_at(21, 35), now, r.starter()));
  ASSERT_EQ(r.made.size(), 1u);
  EXPECT_EQ(r.made[0].start, utc(kMay20, hours(20)));
  EXPECT_EQ(r.made[0].end, utc(kMay20, hours(23)));
  // Scrubbing within the hour asks nothing; into the next hour asks again.
  update_satellite_time(s, &store, BasemapKind::goes_east_fire, scan_at(21, 58), now, r.starter());
  EXPECT_EQ(r.made.size(), 1u);
  update_satellite_time(s, &store, BasemapKind::goes_east_fire, scan_at(22, 5), now, r.starter());
  ASSERT_EQ(r.made.size(), 2u);
  EXPECT_EQ(r.made[1].start, utc(kMay20, hours(21)));

  // Following the radar with no time within 31 minutes: the last listed time.
  s.follows_radar = true;
  r.made[1].tx->send({utc(kMay20, hours(23)), utc(kMay20, hours(21))});
  drain_satellite_times(s);
  EXPECT_TRUE(update_satellite_time(s, &store, BasemapKind::goes_east_fire, scan_at(22, 5), now, r.starter()));
  EXPECT_EQ(s.time, utc(kMay20, hours(21)));
  // Back to a live scan: a new request, and the newest imagery until it answers.
  EXPECT_TRUE(update_satellite_time(s, &store, BasemapKind::goes_east_fire, floor<milliseconds>(now), now,
                                    r.starter()));
  EXPECT_EQ(r.made.size(), 3u);
  EXPECT_FALSE(s.time);
}

}  // namespace
}  // namespace gustline
