// The frame's GPS steps on the record: the fix intake and chase log, the
// radar follow in chase mode and the pre-warm of the radar ahead.

#include "app/frame/gps_steps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/alerts/cell_tracking.hpp"
#include "app/alerts/home_status.hpp"
#include "app/pane/pane.hpp"
#include "app/frame/menu_rows.hpp"
#include "app/tests/test_record.hpp"
#include "dezova/features/earth_distance.hpp"
#include "base/channel.hpp"
#include "test-support/gps_fake.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

// A latitude on `lon` just south of where the nearest radar turns from KLOT to KMKX.
double gps_steps_flip_lat(double lon) {
  for (double lat = 41.7; lat < 43.0; lat += 0.0005)
    if (nearest_nexrad_site(lat, lon) == "KMKX") return lat;
  return NAN;
}

// Two points a minute apart, arriving northbound at `knots` 1 km short of the flip.
ChaseTrack gps_steps_leg(double knots, std::int64_t t0 = 1000) {
  const double lon = -88.3;
  const double n_lat = gps_steps_flip_lat(lon) - 0.009;
  const double km = knots * 1.852 / 60.0;
  const auto p = destination_point(lon, n_lat, 180.0, km);
  return ChaseTrack{{{p[0], p[1], t0}, {lon, n_lat, t0 + 60}}, {}};
}

TEST(ChaseLookahead, SpeedCaseAndTrackShape) {
  ASSERT_FALSE(std::isnan(gps_steps_flip_lat(-88.3)));
  ASSERT_EQ(nearest_nexrad_site(gps_steps_leg(15).points.back().lat, -88.3), "KLOT");
  struct Case {
    const char* what;
    ChaseTrack track;
    const char* shown;
    std::optional<std::string> site;
  };
  const Case cases[] = {
      // The leg is built through the destination formula, so 15 knots comes
      // back a rounding step either side; a millionth above it is 15.
      {"15 knots", gps_steps_leg(15.000001), "KLOT", "KMKX"},
      {"14.9 knots", gps_steps_leg(14.9), "KLOT", std::nullopt},
      {"the shown site in lower case", gps_steps_leg(40), "kmkx", std::nullopt},
      {"no shown site", gps_steps_leg(40), "", "KMKX"},
      {"one point", ChaseTrack{{{-88.3, 42.0, 1000}}, {}}, "", std::nullopt},
      {"equal times", ChaseTrack{{{-88.3, 41.0, 1000}, {-88.3, 42.0, 1000}}, {}}, "", std::nullopt},
      {"time going back", ChaseTrack{{{-88.3, 41.0, 1000}, {-88.3, 42.0, 900}}, {}}, "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(chase_lookahead_site(c.track, c.shown), c.site);
  }
}

struct GpsStepsTest : ::testing::Test {
  // Below the zoom chase mode takes.
  TestRecord app{{.panes = {"KTLX"}, .view = {.zoom = 6}}};
  std::shared_ptr<base::Channel<GpsPosition>> fixes = base::make_channel<GpsPosition>();
  Instant t0{std::chrono::hours(100)};
  void SetUp() override { app.gps_fixes.emplace(fixes); }
};

TEST_F(GpsStepsTest, IntakeKeepsTheNewestUsableFix) {
  for (int i = 0; i < 10; ++i) fixes->send({-88.0 + i * 0.01, 41.0});
  gps_fix_intake(app, app, 5000);
  EXPECT_EQ(app.gps_fix, (GpsPosition{-87.91, 41.0}));
  EXPECT_TRUE(app.chase_track.points.empty()) << "the chase log is off";
  app.settings.chase_log = true;
  fixes->send({-87.5, 41.0});
  gps_fix_intake(app, app, 5001);
  EXPECT_EQ(app.chase_track.points, (std::vector<TrackPoint>{{-87.5, 41.0, 5001}}));
  for (const GpsPosition bad : {GpsPosition{NAN, 41.0}, GpsPosition{-87.0, INFINITY},
                                GpsPosition{-181.0, 41.0}, GpsPosition{-87.0, -90.5}}) {
    fixes->send(bad);
    gps_fix_intake(app, app, 9000);
    EXPECT_EQ(app.gps_fix, (GpsPosition{-87.5, 41.0}));
  }
  EXPECT_EQ(app.chase_track.points.size(), 1u);
  gps_fix_intake(app, app, 9999);  // nothing waiting
  EXPECT_EQ(app.chase_track.points.size(), 1u);
}

// The menu stops saying "GPS connected" once fixes stop coming: the position
// turns stale after 10 s without one, and when the reader is disconnected.
TEST_F(GpsStepsTest, APositionWithoutNewFixesTurnsStaleAndTheMenuSaysSo) {
  fixes->send({-88.0, 41.0});
  gps_fix_intake(app, app, 5000);
  EXPECT_FALSE(app.gps_position_stale);
  gps_fix_intake(app, app, 5010);
  EXPECT_FALSE(app.gps_position_stale);
  gps_fix_intake(app, app, 5011);
  EXPECT_TRUE(app.gps_position_stale) << "11 s without a fix";
  fixes->send({-88.0, 41.01});
  gps_fix_intake(app, app, 5012);
  EXPECT_FALSE(app.gps_position_stale) << "a new fix is fresh again";
  app.gps_fixes.reset();
  gps_fix_intake(app, app, 5013);
  EXPECT_TRUE(app.gps_position_stale) << "disconnected: the last fix stays, as old";

  struct Case {
    bool running, has_fix;
    GpsLink link;
    bool stale;
    std::string status;
    bool warning;
  };
  const Case cases[] = {
      {false, true, GpsLink::Fixed, false, "", false},
      {true, false, GpsLink::NoFix, false, "\xF0\x9F\x93\xA1 waiting for GPS fix\xE2\x80\xA6", false},
      {true, true, GpsLink::Fixed, false, "\xF0\x9F\x93\xA1 GPS connected", false},
      {true, true, GpsLink::Fixed, true, "\xF0\x9F\x93\xA1 GPS fix lost \xE2\x80\x94 position stale", true},
      {true, true, GpsLink::NoFix, false, "\xF0\x9F\x93\xA1 GPS fix lost \xE2\x80\x94 position stale", true},
      {true, true, GpsLink::Reconnecting, true,
       "\xF0\x9F\x93\xA1 gpsd lost \xE2\x80\x94 reconnecting\xE2\x80\xA6", true},
      {true, false, GpsLink::Reconnecting, false,
       "\xF0\x9F\x93\xA1 gpsd lost \xE2\x80\x94 reconnecting\xE2\x80\xA6", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const GpsRowView v = gps_row_view(c.running, c.has_fix, c.link, c.stale);
    EXPECT_EQ(v.connected, c.running);
    EXPECT_EQ(v.status, c.status);
    EXPECT_EQ(v.stale, c.warning);
  }
}

TEST_F(GpsStepsTest, ChaseModeFollowsEachNewFixOnce) {
  app.gps_fix = GpsPosition{-88.0, 41.7};
  gps_follow_step(app, app, app, t0);
  EXPECT_EQ(app.panes[0].site, "KTLX") << "chase mode is off";
  app.chase_mode = true;
  gps_follow_step(app, app, app, t0);
  EXPECT_EQ(app.panes[0].site, "KLOT");
  EXPECT_EQ(app.panes[0].zoom, 8.0);
  // The user pans away and changes the radar: the same fix leaves it so.
  app.panes[0].site = "KILX";
  app.panes[0].center_x = 0.1;
  app.panes[0].zoom = 10.0;
  gps_follow_step(app, app, app, t0 + 1s);
  EXPECT_EQ(app.panes[0].site, "KILX");
  EXPECT_EQ(app.panes[0].center_x, 0.1);
  app.gps_fix = GpsPosition{-88.0, 41.71};
  gps_follow_step(app, app, app, t0 + 2s);
  EXPECT_EQ(app.panes[0].site, "KLOT");
  EXPECT_EQ(app.panes[0].zoom, 10.0) << "the larger of the pane's zoom and 8";
  // Chase mode off and on again: the same fix re-centres at once.
  app.chase_mode = false;
  gps_follow_step(app, app, app, t0 + 3s);
  EXPECT_FALSE(app.last_followed_fix);
  app.panes[0].site = "KILX";
  app.chase_mode = true;
  gps_follow_step(app, app, app, t0 + 4s);
  EXPECT_EQ(app.panes[0].site, "KLOT");
}

TEST_F(GpsStepsTest, PrewarmNeedsTheChaseLogAndRepeatsAfter120Seconds) {
  app.chase_mode = true;
  app.chase_track = gps_steps_leg(40);
  const auto n = app.chase_track.points.back();
  auto new_fix = [&](double nudge) { app.gps_fix = GpsPosition{n.lon + nudge, n.lat}; };
  new_fix(0.0);
  gps_follow_step(app, app, app, t0);
  EXPECT_FALSE(app.last_prewarm) << "the chase log is off";
  app.settings.chase_log = true;
  new_fix(1e-6);
  gps_follow_step(app, app, app, t0);
  ASSERT_TRUE(app.last_prewarm);
  EXPECT_EQ(*app.last_prewarm, (std::pair<std::string, Instant>{"KMKX", t0}));
  new_fix(2e-6);
  gps_follow_step(app, app, app, t0 + 119s);
  EXPECT_EQ(app.last_prewarm->second, t0) << "suppressed at 119 s";
  new_fix(3e-6);
  gps_follow_step(app, app, app, t0 + 120s);
  EXPECT_EQ(app.last_prewarm->second, t0 + 120s);
  // The same fix again is no new fix: nothing runs.
  gps_follow_step(app, app, app, t0 + 500s);
  EXPECT_EQ(app.last_prewarm->second, t0 + 120s);
}

// A drive eastward past KLOT, fed to a real gpsd by gpsfake: "Connect GPS"
// reaches it through the port seam, chase mode comes on, the pane is pointed
// at KLOT and the chase log grows fix by fix.
TEST(GpsDrive, ChaseModeFollowsTheFakeDaemonPastKlot) {
  test_support::TempDir dir;
  std::vector<test_support::NmeaFix> drive;
  for (int i = 0; i < 40; ++i) drive.push_back({41.58, -88.30 + 0.002 * i, true});
  test_support::write_nmea_log(dir.path() / "klot.nmea", drive);
  const test_support::SharedBindPort held;
  const auto port = held.port();
  const auto fake = test_support::start_reporting_gpsfake(dir.path() / "klot.nmea", port, 0.2);
  ASSERT_TRUE(fake) << "gpsfake is not installed, or its daemon never reported";

  TestRecord app({.panes = {"KTLX"}, .view = {.zoom = 6}});  // below the zoom chase mode takes
  app.settings.chase_log = true;
  test_support::ScopedEnv rewrite("GUSTLINE_TEST_REWRITE", "https://unused.example=http://127.0.0.1:9");
  test_support::ScopedEnv gpsd("GUSTLINE_TEST_GPSD_PORT", std::to_string(port).c_str());
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        apply_gps_row_action(app, GpsRowAction::Connect);
        return app.gps_fixes.has_value();
      },
      20s))
      << "gpsd never answered";
  EXPECT_TRUE(app.chase_mode) << "connecting turns chase mode on";
  EXPECT_TRUE(gps_row_view(true, app.gps_fix.has_value()).status.ends_with("waiting for GPS fix\xE2\x80\xA6"));

  std::int64_t unix_now = 1'778'868'000;
  Instant now{std::chrono::hours(200)};
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        ++unix_now;
        now += 1s;
        gps_fix_intake(app, app, unix_now);
        gps_follow_step(app, app, app, now);
        return app.chase_track.points.size() >= 4;
      },
      60s))
      << "the track holds " << app.chase_track.points.size() << " points";
  EXPECT_EQ(app.panes[0].site, "KLOT");
  EXPECT_EQ(app.panes[0].zoom, 8.0);
  ASSERT_TRUE(app.gps_fix);
  EXPECT_NEAR(app.gps_fix->latitude, 41.58, 1e-4);
  EXPECT_EQ(gps_row_view(true, true).status, "\xF0\x9F\x93\xA1 GPS connected");
  // Every point is a fix of the drive, eastward, each at least 40 m past the last.
  for (std::size_t i = 1; i < app.chase_track.points.size(); ++i) {
    const auto& a = app.chase_track.points[i - 1];
    const auto& b = app.chase_track.points[i];
    EXPECT_GT(b.lon, a.lon);
    EXPECT_GE(dezova::great_circle_km(a.lon, a.lat, b.lon, b.lat, 12742.0) * 1000.0, 40.0);
  }
  apply_gps_row_action(app, GpsRowAction::Disconnect);
  EXPECT_FALSE(app.gps_fixes);
}

}  // namespace
}  // namespace gustline
