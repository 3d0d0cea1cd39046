// The point tools' start routines on a record without a runtime: what each
// click records, which requests it starts (a channel kept per request) and
// which answers the frame then takes.

#include <gtest/gtest.h>

#include <date/date.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "app/frame/map_area.hpp"
#include "app/ui/climatology/climatology_apply.hpp"
#include "app/ui/point_windows/point_windows_apply.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/point_queries.hpp"
#include "app/render/mercator.hpp"
#include "app/tests/test_record.hpp"
#include "app/ui/point_windows/point_windows_apply.hpp"
#include "app/ui/ui_state.hpp"
#include "base/clock.hpp"
#include "dezova/feeds/river/river.hpp"
#include "test-support/client_options.hpp"
#include "test-support/http_server.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

// Takes UTC text in just this form, such as 2024-06-21T09:15:00Z. Text that does not match leaves
// t at the epoch, so a typing slip shows up as a 1970 date.
base::SysTime point_starts_at(const char* iso) {
  std::istringstream in(iso);
  date::sys_seconds t;
  in >> date::parse("%Y-%m-%dT%H:%M:%SZ", t);
  return t;
}

// The process clock held at one instant for a test's span.
struct PointStartsClockAt {
  // The clock is shared by the whole process, so whatever reads it while this object lives sees t.
  explicit PointStartsClockAt(base::SysTime t) { base::set_clock(std::make_shared<base::VirtualClock>(t)); }
  // Puts back a new system clock, not the one that was set before, so two of these must not be
  // nested: the inner one's end would cancel the outer.
  ~PointStartsClockAt() { base::set_clock(std::make_shared<base::SystemClock>()); }
  // A copy would reset the clock when it ended, while the first object was still meant to hold it.
  PointStartsClockAt(const PointStartsClockAt&) = delete;
  PointStartsClockAt& operator=(const PointStartsClockAt&) = delete;
};

// The source is the one field filled, which is enough to tell whose answer ended up in the window.
dezova::PointForecast point_starts_forecast(const char* source) {
  dezova::PointForecast f;
  f.source = source;
  return f;
}

// A click looks in the caches by cell before it asks anything. The answers are sent by hand
// through the channels the click left in the state, then taken as a frame would take them.
TEST(PointStarts, ForecastClicksShareA005DegreeCellWhileItsAnswersAreFresh) {
  TestRecord app;
  // A made-up steady time. The routines are handed the current time, so 15 minutes can pass
  // without waiting.
  const auto t0 = std::chrono::steady_clock::time_point{} + 100h;
  start_point_forecast(app, app, -97.49, 35.01, t0);
  auto& f = app.ui->point_windows;
  EXPECT_TRUE(app.ui->point_windows->forecast_open);
  ASSERT_TRUE(f->forecast_point);
  EXPECT_EQ((*f->forecast_point)[1], 35.01);
  // Each coordinate is divided by 0.05 and rounded to the nearest whole number: 35.01 gives 700.2,
  // so 700, and -97.49 gives -1949.8, so -1950. The latitude comes first in the key though the
  // call takes the longitude first.
  EXPECT_EQ(f->forecast_key, (ForecastCellKey{700, -1950}));
  EXPECT_TRUE(std::holds_alternative<PointForecastLoading>(f->forecast));
  ASSERT_TRUE(f->forecast_rx && f->observation_rx && f->gauge_rx);
  EXPECT_EQ(f->gauge_key, (ForecastCellKey{700, -1950}));
  ASSERT_TRUE(f->forecast_rx->send(point_starts_forecast("NWS OUN")));
  ASSERT_TRUE(f->observation_rx->send(PointObservation{"KOUN", {}}));
  // A failed look-up is stored as it came, like a found gauge.
  ASSERT_TRUE(f->gauge_rx->send(PointGauge{std::string("HTTP 503"), std::nullopt, 0}));
  // Taking an answer files it in the cache under the cell it was asked for and drops its channel;
  // an absent channel means that nothing is being fetched.
  take_point_window_answers(app, t0 + 1s);
  EXPECT_FALSE(f->forecast_rx);
  EXPECT_FALSE(f->observation_rx);
  EXPECT_FALSE(f->gauge_rx);
  ASSERT_EQ(f->gauge_cache.count(ForecastCellKey{700, -1950}), 1u);
  // The failure is cached with the cell, so the first case below asks for no gauge again within
  // the 15 minutes. A failed forecast is treated otherwise and is not cached.
  EXPECT_EQ(f->gauge_cache.at(ForecastCellKey{700, -1950}).gauge.error, "HTTP 503");
  ASSERT_TRUE(std::holds_alternative<dezova::PointForecast>(f->forecast));
  EXPECT_EQ(std::get<dezova::PointForecast>(f->forecast).source, "NWS OUN");
  EXPECT_EQ(f->observation_cache.count(ForecastCellKey{700, -1950}), 1u);

  struct Case {
    const char* what;
    double lat, lon;
    // Counted from the moment the answers were taken, t0 + 1s, not from the first click.
    std::chrono::seconds after_answer;
    bool fetches;
  };
  // The cell edge lies between the points: 35.02 / 0.05 is 700.4 and stays in row 700, 35.026 /
  // 0.05 is 700.52 and goes to row 701. Freshness ends at exactly 900 s, and a negative age counts
  // as fresh.
  const Case cases[] = {
      {"the same cell within 15 minutes", 35.02, -97.48, 899s, false},
      {"row 701", 35.026, -97.48, 10s, true},
      {"the same cell at 900 s", 35.02, -97.48, 900s, true},
      {"a clock that went back", 35.02, -97.48, -60s, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A marker value: if a cache hit merely skipped the request, this text would stay on show in
    // place of the cached forecast.
    f->forecast = std::string("shown before the click");
    start_point_forecast(app, app, c.lon, c.lat, t0 + 1s + c.after_answer);
    EXPECT_EQ(f->forecast_rx != nullptr, c.fetches);
    EXPECT_EQ(f->observation_rx != nullptr, c.fetches);
    EXPECT_EQ(f->gauge_rx != nullptr, c.fetches);
    EXPECT_EQ(std::holds_alternative<PointForecastLoading>(f->forecast), c.fetches);
    if (!c.fetches) {
      ASSERT_TRUE(std::holds_alternative<dezova::PointForecast>(f->forecast));
      EXPECT_EQ(std::get<dezova::PointForecast>(f->forecast).source, "NWS OUN");
    }
    // The requests are dropped unanswered, so the next case starts with no channel and the cache
    // still holds the first answers with their first time.
    f->forecast_rx.reset();
    f->observation_rx.reset();
    f->gauge_rx.reset();
  }
}

// A forecast click reads the point's metadata for its forecast and for its
// nearest station: the weather service (a loopback server here) is asked for
// the point once, both answers arrive, and a click on the next cell asks for
// its own point once more.
TEST(PointStarts, AForecastClickAsksThePointsServiceOnce) {
  test_support::FixtureServer server;
  // Makes a handler that owns its body text and returns it for whatever request its route matches.
  const auto geojson = [](std::string body) {
    return [body = std::move(body)](const test_support::FixtureRequest&) {
      return test_support::FixtureResponse{200, {{"Content-Type", "application/geo+json"}}, body};
    };
  };
  // Matched by prefix because the path goes on with the coordinates. The URLs in the body name the
  // real service; the client's rewriting below sends them to this server too.
  server.route_prefix("GET", "/points/",
                      geojson(R"({"type":"Feature","properties":{"cwa":"OUN",)"
                              R"("forecast":"https://api.weather.gov/gridpoints/OUN/41,33/forecast",)"
                              R"("observationStations":"https://api.weather.gov/gridpoints/OUN/41,33/stations"}})"));
  server.route("GET", "/gridpoints/OUN/41,33/forecast",
               geojson(R"({"type":"Feature","properties":{"periods":[{"number":1,"name":"Today",)"
                       R"("startTime":"2024-06-15T09:00:00-05:00","isDaytime":true,"temperature":88,)"
                       R"("temperatureUnit":"F","shortForecast":"Sunny"}]}})"));
  server.route("GET", "/gridpoints/OUN/41,33/stations",
               geojson(R"({"type":"FeatureCollection","features":[{"type":"Feature",)"
                       R"("properties":{"stationIdentifier":"KOUN","name":"Norman"}}]})"));
  server.route("GET", "/stations/KOUN/observations",
               geojson(R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{)"
                       R"("timestamp":"2024-06-15T14:00:00+00:00",)"
                       R"("temperature":{"unitCode":"wmoUnit:degC","value":30.5}}}]})"));
  // The click also looks for a river gauge. An empty list answers that request on the loopback
  // server.
  server.route_prefix("GET", "/nwps/", geojson(R"({"gauges":[]})"));
  // Both tasks of a click run at once, as on the window's pool.
  TestRecord app({.runtime = RuntimeThreads{1, 3}});
  // Two services are mapped to the one loopback server. This must be in place before the first
  // click, or the requests would go out to the network.
  app.http_client = std::make_shared<base::HttpClient>(test_support::rewritten_client_options(
      {{"https://api.weather.gov", server.base_url()},
       {std::string(dezova::service::kWaterPrediction), server.base_url()}}));
  const auto points_asked = [&] {
    return std::ranges::count_if(server.requests(), [](const auto& r) { return r.path.starts_with("/points/"); });
  };
  auto& f = app.ui->point_windows;
  const auto t0 = std::chrono::steady_clock::time_point{} + 100h;
  // Clicks, then plays the frame by taking answers until the forecast and the observation are in,
  // for at most 60 s. Looking for the cell's key in the cache ties the wait to this click; the
  // gauge is not waited for.
  const auto click = [&](double lon, double lat, ForecastCellKey key) {
    start_point_forecast(app, app, lon, lat, t0);
    return test_support::wait_until(
        [&] {
          take_point_window_answers(app, t0);
          return !f->forecast_rx && !f->observation_rx && f->observation_cache.contains(key);
        },
        60s);
  };
  ASSERT_TRUE(click(-97.44, 35.2, forecast_cell_key(35.2, -97.44))) << "the click's answers never came";
  ASSERT_TRUE(std::holds_alternative<dezova::PointForecast>(f->forecast));
  EXPECT_EQ(std::get<dezova::PointForecast>(f->forecast).source, "NWS OUN");
  EXPECT_EQ(f->observation_cache.begin()->second.observation.station_id, "KOUN");
  // Forecast and nearest station both start from the point's metadata; if each fetched it for
  // itself, the count would be 2.
  EXPECT_EQ(points_asked(), 1) << "the forecast and the nearest station each asked for the point";
  // Another cell: 35.4 / 0.05 is row 708, where 35.2 gave 704. The metadata of the first point
  // cannot serve it, so the count rises by one.
  ASSERT_TRUE(click(-97.3, 35.4, forecast_cell_key(35.4, -97.3)));
  EXPECT_EQ(points_asked(), 2);
  bool second_point = false;
  // The path carries both coordinates with four decimals, latitude first.
  for (const auto& r : server.requests()) second_point |= r.path == "/points/35.4000,-97.3000";
  EXPECT_TRUE(second_point);
}

// A new click replaces the channels, so an answer is tied to the request that opened its channel
// and cannot land in a later one's place.
TEST(PointStarts, ANewerForecastClickDropsTheLateAnswerAndAFailureFillsTheSlot) {
  TestRecord app;
  const auto t0 = std::chrono::steady_clock::time_point{} + 100h;
  start_point_forecast(app, app, -97.49, 35.01, t0);
  // Keeps the channel in hand as the running request would, so that the test can answer after the
  // second click has replaced it.
  const auto first = app.ui->point_windows->forecast_rx;
  const auto first_gauge = app.ui->point_windows->gauge_rx;
  start_point_forecast(app, app, -96.0, 36.0, t0 + 2s);
  // The refusal shows that the channel was closed, not just forgotten: the test's own pointer
  // still keeps the object alive.
  EXPECT_FALSE(first->send(point_starts_forecast("late")));
  EXPECT_FALSE(first_gauge->send(PointGauge{})) << "the first cell's gauge never lands under the second's key";
  EXPECT_EQ(app.ui->point_windows->gauge_key, (ForecastCellKey{720, -1920}));
  // The answer is either a forecast or an error text. The text takes the forecast's place in the
  // window, so loading ends on a failure too.
  ASSERT_TRUE(app.ui->point_windows->forecast_rx->send(std::string("no forecast office for this point")));
  take_point_window_answers(app, t0 + 3s);
  ASSERT_TRUE(std::holds_alternative<std::string>(app.ui->point_windows->forecast));
  EXPECT_EQ(std::get<std::string>(app.ui->point_windows->forecast), "no forecast office for this point");
  EXPECT_TRUE(app.ui->point_windows->forecast_cache.empty()) << "a failure is not cached";
}

// The label names the station and the launch, and the launch time follows the volume on show or,
// without one, the clock. Far from the stations the balloon request is left out while the model
// sounding still runs.
TEST(PointStarts, SoundingLabelsTheNearestBalloonLaunchOrNothingBeyond800Km) {
  struct Case {
    const char* what;
    double lon, lat;
    // An empty name stands for a pane with no scan at all.
    const char* volume;  // the active pane's volume name
    const char* label;
  };
  // A volume from 22:30Z leads to that day's 12Z launch, one from 11:30Z to its 00Z launch. Both
  // labels say 20 May although the clock is held at 21 June, so the volume's time wins; without a
  // volume, 09:15Z on the clock gives 00Z of 21 June.
  const Case cases[] = {
      {"evening volume", -97.44, 35.18, "KTLX20240520_223000_V06", "72357 (Norman, OK) 20 May 12Z"},
      {"morning volume", -97.44, 35.18, "KTLX20240520_113000_V06", "72357 (Norman, OK) 20 May 00Z"},
      {"no volume: the clock", -97.44, 35.18, "", "72357 (Norman, OK) 21 Jun 00Z"},
      {"mid-Atlantic, far from every station", -45.0, 35.0, "", ""},
  };
  const PointStartsClockAt clock_at(point_starts_at("2024-06-21T09:15:00Z"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRecord app({.panes = {std::nullopt}});
    if (*c.volume) {
      app.panes[0].scan = std::make_shared<PaneScan>();
      app.panes[0].scan->name = c.volume;
    }
    // Left over from an earlier click on purpose: the old error has to go in each case, also where
    // no new balloon request is started.
    app.ui->point_windows->observed_sounding_error = "old error";
    start_sounding_at(app, app, app, c.lon, c.lat);
    ASSERT_TRUE(app.ui->point_windows->sounding_point);
    EXPECT_TRUE(app.ui->point_windows->model_sounding_loading) << "the model sounding runs wherever the point is";
    EXPECT_EQ(app.ui->point_windows->observed_sounding_label, c.label);
    EXPECT_FALSE(app.ui->point_windows->observed_sounding_error);
    // A balloon request is under way exactly where a label is shown.
    EXPECT_EQ(app.ui->point_windows->observed_results.waiting(), *c.label != '\0');
  }
}

// The far click starts no balloon request that would replace the old one, so the old one has to be
// cancelled outright.
TEST(PointStarts, ASoundingClickFarFromEveryStationDropsTheLastClicksBalloonRequest) {
  const PointStartsClockAt clock_at(point_starts_at("2024-06-21T09:15:00Z"));
  TestRecord app;
  start_sounding_at(app, app, app, -97.44, 35.18);
  ASSERT_TRUE(app.ui->point_windows->observed_results.waiting());
  start_sounding_at(app, app, app, -45.0, 35.0);
  EXPECT_FALSE(app.ui->point_windows->observed_results.waiting()) << "Norman's late answer must not label mid-Atlantic";
  EXPECT_EQ(app.ui->point_windows->observed_sounding_label, "");
  EXPECT_FALSE(app.ui->point_windows->observed_results.poll());
}

// The first click finds no tornado database: it starts the load and keeps the point to select by
// later. The second finds one and selects within the call.
TEST(PointStarts, ClimatologyWaitsForTheTornadoDatabaseOrSelectsAtOnce) {
  TestRecord app;
  // The history and the error left by an earlier click must both be cleared, or they would show
  // under the new point.
  app.ui->climatology->history = dezova::WarningHistory{};
  app.ui->climatology->tracks.error = "HTTP 503";
  start_climatology_at(app, app, -97.44, 35.18, point_starts_at("2024-06-21T09:15:00Z"));
  EXPECT_TRUE(app.ui->climatology->open);
  EXPECT_FALSE(app.ui->climatology->history);
  EXPECT_FALSE(app.ui->climatology->tracks.error);
  EXPECT_TRUE(app.ui->climatology->history_reply);
  ASSERT_TRUE(app.ui->climatology->pending_point);
  EXPECT_TRUE(app.ui->climatology->tracks.loading);
  EXPECT_TRUE(app.ui->climatology->selection.empty());

  const dezova::TornadoTrack near{35.2, -97.4, 35.3, -97.3, 2013, 5, 20, 5};
  const dezova::TornadoTrack far{40.0, -90.0, 40.1, -90.1, 2011, 4, 27, 4};
  // Plays the end of the load by hand: the flag goes down and the database appears, with the far
  // track first so that picking the first entry would fail.
  app.ui->climatology->tracks.loading = false;
  app.ui->climatology->tracks.database = std::make_shared<const std::vector<dezova::TornadoTrack>>(
      std::vector<dezova::TornadoTrack>{far, near});
  start_climatology_at(app, app, -97.44, 35.18, point_starts_at("2024-06-21T09:15:00Z"));
  EXPECT_FALSE(app.ui->climatology->pending_point);
  // The near track starts about 0.04 degrees from the click and is selected; the far one lies
  // several degrees away and is not.
  EXPECT_EQ(app.ui->climatology->selection, std::vector<dezova::TornadoTrack>{near});
}

TEST(PointStarts, TheMapToolsStartTheirQueriesAtTheClickedPoint) {
  // The view is centred on the point itself, so a click at (400, 300), the middle of the 800 by
  // 600 pane, lands on -97.44, 35.18.
  TestRecord app({.panes = {std::nullopt}, .view = {mercator_x(-97.44), mercator_y(35.18)}});
  const PaneRect rect{0, 0, 800, 600};
  app.tool = MapTool::Forecast;
  handle_map_click(app, 0, rect, {400, 300});
  ASSERT_TRUE(app.ui->point_windows->forecast_point);
  // The longitude goes to Mercator and back through the click, so a tiny rounding difference is
  // allowed.
  EXPECT_NEAR((*app.ui->point_windows->forecast_point)[0], -97.44, 1e-6);
  EXPECT_TRUE(app.ui->popover_anchor) << "the forecast popover opens beside the click";
  app.tool = MapTool::Sounding;
  handle_map_click(app, 0, rect, {400, 300});
  // Cut at 16 characters, before the launch time: no clock is held here, so the date in the label
  // depends on when the test runs.
  EXPECT_EQ(app.ui->point_windows->observed_sounding_label.substr(0, 16), "72357 (Norman, O");
  app.tool = MapTool::Climatology;
  handle_map_click(app, 0, rect, {400, 300});
  EXPECT_TRUE(app.ui->climatology->point);
}

}  // namespace
}  // namespace gustline
