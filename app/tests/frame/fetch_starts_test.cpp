// The frame's fetch starts on a record built by hand: what each start hands
// to the one seam (the record's task hook records the requests and their
// tickets, so nothing is fetched), when it starts again, and what it stamps.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>

#include "app/frame/feed_results.hpp"
#include "app/frame/fetch_starts/derived_layers.hpp"
#include "app/frame/fetch_starts/fetch_stages.hpp"
#include "app/frame/fetch_starts/grid_fetches.hpp"
#include "app/frame/fetch_starts/placefile_layers.hpp"
#include "app/frame/fetch_starts/site_layers.hpp"
#include "app/frame/fetch_starts/switched_feeds.hpp"
#include "app/frame/fetch_starts/view_feeds.hpp"
#include "app/ui/station_cards/station_cards_apply.hpp"
#include "app/pane/mosaic_sites.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/state/app.hpp"
#include "app/state/app_tasks.hpp"
#include "app/state/view_bounds.hpp"
#include "app/tests/frame/start_record.hpp"
#include "app/tests/tiles/tile_fixtures.hpp"
#include "base/runtime.hpp"
#include "test-support/http_server.hpp"
#include "test-support/wait.hpp"
#include "dezova/features/antenna_heights.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;
namespace rq = layer_request;
using K = GridOverlayKind;

using StartsRecord = StartRecord;

TEST(FetchStarts, TheSeamRecordsTheRequestAndTracksIt) {
  StartsRecord r;
  spawn_app_task({r.app, r.app, r.app}, rq::Recon{});
  ASSERT_EQ(r.started.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<rq::Recon>(r.started[0].first));
  const LayerSlot slot = layer_slot_of(LayerRequest{rq::Recon{}});
  EXPECT_TRUE(r.app.layer_requests.in_flight(slot));
  r.started[0].second.end();  // the fetch failed
  EXPECT_FALSE(r.app.layer_requests.in_flight(slot));
}

// The tropical layer asks every 900 s while its fetches come back; one that
// failed is asked again after 30 s, the wait doubling with each failure in a
// row up to the 900 s; switched off and on again it asks at once.
TEST(FetchStarts, AFailedTropicalFetchIsAskedAgainSoonerAndASwitchOnAsksAtOnce) {
  StartsRecord r;
  bool& on = overlay_on(r.app.overlays, OverlayKind::Tropical);
  on = true;
  LayerTicket ticket;
  // How many tropical requests a frame at `at` starts; the last one's ticket is kept.
  const auto step = [&](Instant at) {
    r.run(recon_tropical_starts(r.app, r.app, at));
    const auto n = r.of_kind<rq::Tropical>().size();
    if (!r.started.empty()) ticket = r.started.back().second;
    r.take();
    return n;
  };
  Instant t = r.t0;
  ASSERT_EQ(step(t), 1u);
  EXPECT_EQ(step(t + 901s), 0u) << "one fetch at a time";
  for (const auto wait : {30s, 60s, 120s, 240s, 480s, 900s, 900s}) {
    ticket.end();  // failed: ended without an answer
    EXPECT_EQ(step(t + wait - 1s), 0u) << wait.count();
    ASSERT_EQ(step(t + wait), 1u) << wait.count();
    t += wait;
  }
  // An answer: the layer's own 900 s again, and the next failure starts the back-off anew.
  ASSERT_TRUE(r.app.layer_requests.accept(ticket.id));
  EXPECT_EQ(step(t + 899s), 0u);
  ASSERT_EQ(step(t + 900s), 1u);
  t += 900s;
  ticket.end();
  EXPECT_EQ(step(t + 29s), 0u);
  ASSERT_EQ(step(t + 30s), 1u);
  t += 30s;
  ASSERT_TRUE(r.app.layer_requests.accept(ticket.id));
  // Off, then on a second later: asked at once, not 900 s after the last.
  on = false;
  EXPECT_EQ(step(t + 1s), 0u);
  on = true;
  EXPECT_EQ(step(t + 2s), 1u);
  EXPECT_EQ(tropical_retry_wait(0), 30s);
  EXPECT_EQ(tropical_retry_wait(200), 900s) << "no overflow of a long run of failures";
}

TEST(FetchStarts, MetarsFollowTheViewInABoxGrownByAFifth) {
  StartsRecord r;
  overlay_on(r.app.overlays, OverlayKind::Metar) = true;
  r.view(-88, 41.6, 4);
  r.run(view_feed_starts(r.app, r.t0));
  const auto first = r.of_kind<rq::MetarTaf>();
  ASSERT_EQ(first.size(), 1u);
  const ViewBounds v = active_pane_view_bounds(r.app);
  const double w = v.east - v.west, h = v.north - v.south;
  EXPECT_NEAR(first[0].box.west, v.west - 0.2 * w, 1e-9);
  EXPECT_NEAR(first[0].box.east, v.east + 0.2 * w, 1e-9);
  EXPECT_NEAR(first[0].box.south, v.south - 0.2 * h, 1e-9);
  EXPECT_NEAR(first[0].box.north, v.north + 0.2 * h, 1e-9);
  r.take();
  const double stored = 1.4 * w;  // the stored box's width
  const struct {
    double pan_deg;  // east of the first view's centre
    Instant at;
    bool starts;
  } cases[] = {
      {stored / 5, r.t0 + 10s, false},              // inside a quarter of the stored box
      {stored / 4 + 0.01, r.t0 + 10s, true},        // beyond it: at once
      {stored / 4 + 0.01, r.t0 + 10s + 74s, false},  // the new box holds the view
      {stored / 4 + 0.01, r.t0 + 10s + 75s, true},   // 75 s after the last start
  };
  for (const auto& c : cases) {
    r.view(-88 + c.pan_deg, 41.6, 4);
    r.run(view_feed_starts(r.app, c.at));
    EXPECT_EQ(r.of_kind<rq::MetarTaf>().size(), c.starts ? 1u : 0u) << c.pan_deg;
    r.take();
  }
}

TEST(FetchStarts, AViewNotLaidOutYetAsksForNothing) {
  StartsRecord r;
  for (auto k : {OverlayKind::Metar, OverlayKind::Gauges, OverlayKind::Pireps}) overlay_on(r.app.overlays, k) = true;
  r.pane().fields_on.insert(K::Mosaic);
  r.app.map_viewport_size = {0, 0};  // the first frame, before the map area's layout
  r.run(view_feed_starts(r.app, r.t0));
  r.run(river_gauge_starts(r.app, r.app, r.t0));
  r.run(mosaic_starts(r.app, r.app, r.t0));
  EXPECT_EQ(r.take(), 0u);
  r.app.map_viewport_size = {800, 600};
  r.view(-88, 41.6, 4);
  r.run(view_feed_starts(r.app, r.t0 + 1s));
  r.run(river_gauge_starts(r.app, r.app, r.t0 + 1s));
  r.run(mosaic_starts(r.app, r.app, r.t0 + 1s));
  EXPECT_EQ(r.take(), 4u);
}

TEST(FetchStarts, WideViewsStartNoMetarsOrSurveysButCamerasUpToTwentyDegrees) {
  const struct {
    double width;
    bool metars, webcams;
  } cases[] = {{11.9, true, true}, {12.5, false, true}, {19.5, false, true}, {20.5, false, false}};
  for (const auto& c : cases) {
    StartsRecord r;
    for (auto k : {OverlayKind::Metar, OverlayKind::Dat, OverlayKind::Webcams}) overlay_on(r.app.overlays, k) = true;
    r.view(-97, 38, c.width);
    r.run(view_feed_starts(r.app, r.t0));
    EXPECT_EQ(r.of_kind<rq::MetarTaf>().size(), c.metars ? 1u : 0u) << c.width;
    EXPECT_EQ(r.of_kind<rq::DamageSurveys>().size(), c.metars ? 1u : 0u) << c.width;
    EXPECT_EQ(r.of_kind<rq::Webcams>().size(), c.webcams ? 1u : 0u) << c.width;
  }
}

TEST(FetchStarts, AirQualityNeedsAKeyAndStartsAreNotDueForInstantsAhead) {
  StartsRecord r;
  overlay_on(r.app.overlays, OverlayKind::Aqi) = true;
  overlay_on(r.app.overlays, OverlayKind::Pireps) = true;
  r.view(-88, 41.6, 4);
  r.run(view_feed_starts(r.app, r.t0));
  EXPECT_TRUE(r.of_kind<rq::AirQuality>().empty());
  EXPECT_EQ(r.of_kind<rq::Pireps>().size(), 1u);
  r.take();
  r.app.settings.airnow_key = "k";
  r.app.fetch_starts.pireps_at = r.t0 + 1h;  // the clock went back an hour
  r.run(view_feed_starts(r.app, r.t0 + 200s));
  EXPECT_EQ(r.of_kind<rq::AirQuality>().size(), 1u);
  EXPECT_TRUE(r.of_kind<rq::Pireps>().empty());
}

// An open station card; `still` is its camera's still address, if any.
WatchedStation fetch_starts_card(std::string key, std::optional<std::string> still) {
  WatchedStation card;
  card.key = std::move(key);
  card.camera_still_url = std::move(still);
  return card;
}

TEST(FetchStarts, OpenStationCardsEnterTheStationBlockAndTheirStillsComeAgainEveryMinute) {
  StartsRecord r;
  std::vector<std::string> stills;
  r.view(-97.4, 35.6, 4);
  // The layer off and no card: nothing of the block starts.
  r.run(view_feed_starts(r.app, r.t0, stills));
  EXPECT_EQ(r.take(), 0u);
  EXPECT_TRUE(stills.empty());

  auto& cards = r.app.feeds.watched_stations;
  cards.push_back(fetch_starts_card("METAR:KOKC", "http://cam.test/a.jpg"));
  cards.push_back(fetch_starts_card("MESONET:NRMN", std::nullopt));
  cards.push_back(fetch_starts_card("METAR:KOUN", "http://cam.test/a.jpg"));
  cards.push_back(fetch_starts_card("TEMPEST:77", "http://cam.test/b.jpg"));
  const struct {
    std::chrono::seconds after;
    bool stills;  // and the station readings with them
  } cases[] = {{0s, true}, {59s, false}, {60s, true}, {90s, false}, {120s, true}};
  for (const auto& c : cases) {
    stills.clear();
    r.run(view_feed_starts(r.app, r.t0 + c.after, stills));
    EXPECT_EQ(r.of_kind<rq::Stations>().size(), c.stills ? 1u : 0u) << c.after.count();
    const std::vector<std::string> want =
        c.stills ? std::vector<std::string>{"http://cam.test/a.jpg", "http://cam.test/b.jpg"}
                 : std::vector<std::string>{};
    EXPECT_EQ(stills, want) << c.after.count() << " s: each address once, in card order";
    r.take();
  }

  // A view wider than 20 degrees, or every card closed, leaves the block out.
  r.view(-97.4, 35.6, 21);
  stills.clear();
  r.run(view_feed_starts(r.app, r.t0 + 200s, stills));
  EXPECT_TRUE(r.of_kind<rq::Stations>().empty());
  EXPECT_TRUE(stills.empty());
  r.view(-97.4, 35.6, 4);
  for (auto& card : cards) card.open = false;
  r.run(view_feed_starts(r.app, r.t0 + 300s, stills));
  EXPECT_TRUE(r.of_kind<rq::Stations>().empty());
  EXPECT_TRUE(r.of_kind<rq::DotCameras>().empty());
  EXPECT_TRUE(stills.empty());
  // The layer on again starts the readings; closed cards' stills are not asked for.
  overlay_on(r.app.overlays, OverlayKind::Stations) = true;
  r.run(view_feed_starts(r.app, r.t0 + 301s, stills));
  EXPECT_EQ(r.of_kind<rq::Stations>().size(), 1u);
  EXPECT_TRUE(stills.empty());
}

// A past scan of the active pane at `t`.
void show_past_scan(Pane& pane, base::SysTime t) {
  pane.live = false;
  auto scan = std::make_shared<PaneScan>();
  scan->name = "KLOT_past";
  scan->time = t;
  pane.scan = scan;
}

dezova::GeoFeature fetch_starts_warning(std::string title) {
  dezova::GeoFeature f;
  f.title = std::move(title);
  f.rings = {{{-88, 41}, {-87, 41}, {-87, 42}, {-88, 41}}};
  return f;
}

TEST(FetchStarts, APastScanShowsNoWarningsUntilItsSlotArrivesAndAFailedFetchIsAskedAgain) {
  StartsRecord r;
  overlay_on(r.app.overlays, OverlayKind::Alerts) = true;
  r.app.alert_features = {fetch_starts_warning("live warning")};
  collect_visible_warning_features(r.app);
  ASSERT_EQ(r.app.feeds.visible_warnings->size(), 1u);

  const base::SysTime t{std::chrono::sys_days{std::chrono::year{2024} / 5 / 6} + 20h + 1min};
  show_past_scan(r.pane(), t);
  const std::int64_t slot = five_minute_slot(t);
  r.run(view_feed_starts(r.app, r.t0));
  ASSERT_EQ(r.of_kind<rq::ArchivedWarnings>().size(), 1u);
  EXPECT_EQ(r.of_kind<rq::ArchivedWarnings>()[0].slot, slot);
  EXPECT_TRUE(r.app.feeds.visible_warnings->empty()) << "the live warnings are not those of the scan's time";
  // Scrubbing within the slot asks nothing more while the fetch runs.
  r.pane().scan->time = t + 2min;
  r.run(view_feed_starts(r.app, r.t0 + 1s));
  EXPECT_EQ(r.of_kind<rq::ArchivedWarnings>().size(), 1u);

  r.started[0].second.end();  // the fetch ended without an answer
  r.take();
  r.run(view_feed_starts(r.app, r.t0 + 2s));
  EXPECT_FALSE(r.app.feeds.archived_warnings_pending);
  r.run(view_feed_starts(r.app, r.t0 + 2s + kArchiveRetryDelay - 1s));
  EXPECT_TRUE(r.of_kind<rq::ArchivedWarnings>().empty());
  r.run(view_feed_starts(r.app, r.t0 + 2s + kArchiveRetryDelay));
  ASSERT_EQ(r.of_kind<rq::ArchivedWarnings>().size(), 1u);

  // The slot's warnings arrive: they are shown; back on the newest frame the live ones are.
  r.app.layer_results->send(LayerAnswer(layer_payload::ArchivedWarnings{slot, {fetch_starts_warning("old")}}));
  process_alert_feed_results(r.app, r.t0 + 40s);
  ASSERT_EQ(r.app.feeds.visible_warnings->size(), 1u);
  EXPECT_EQ((*r.app.feeds.visible_warnings)[0].title, "old");
  r.pane().live = true;
  r.run(view_feed_starts(r.app, r.t0 + 41s));
  ASSERT_EQ(r.app.feeds.visible_warnings->size(), 1u);
  EXPECT_EQ((*r.app.feeds.visible_warnings)[0].title, "live warning");
}

// A loop of the past steps between five-minute slots; where two slots hold
// the same warnings the visible list stays the one the overlay mesh was built
// from (its identity keys the mesh, whose rebuild drops the loop's kept
// pictures), and a slot with other warnings gives a new list.
TEST(FetchStarts, SlotsWithTheSameWarningsKeepOneVisibleList) {
  StartsRecord r;
  overlay_on(r.app.overlays, OverlayKind::Alerts) = true;
  const base::SysTime t{std::chrono::sys_days{std::chrono::year{2024} / 5 / 6} + 20h + 1min};
  const std::int64_t first = five_minute_slot(t), second = five_minute_slot(t + 5min),
                     third = five_minute_slot(t + 10min);
  const auto arrive = [&](std::int64_t slot, std::vector<dezova::GeoFeature> warnings) {
    r.app.layer_results->send(LayerAnswer(layer_payload::ArchivedWarnings{slot, std::move(warnings)}));
    process_alert_feed_results(r.app, r.t0);
  };
  show_past_scan(r.pane(), t);
  r.run(view_feed_starts(r.app, r.t0));
  arrive(first, {fetch_starts_warning("tornado warning")});
  arrive(second, {fetch_starts_warning("tornado warning")});
  arrive(third, {fetch_starts_warning("tornado warning"), fetch_starts_warning("severe thunderstorm warning")});
  const auto shown_at = [&](base::SysTime when) {
    r.pane().scan->time = when;
    r.run(view_feed_starts(r.app, r.t0 + 1s));
    return r.app.feeds.visible_warnings;
  };
  const auto a = shown_at(t);
  ASSERT_TRUE(a);
  ASSERT_EQ(a->size(), 1u);
  const auto b = shown_at(t + 5min);
  EXPECT_EQ(b, a) << "the same warnings in the next slot";
  const auto c = shown_at(t + 10min);
  ASSERT_EQ(c->size(), 2u);
  EXPECT_NE(c, a);
  const auto d = shown_at(t);
  EXPECT_EQ(*d, *a);
  EXPECT_NE(d, c) << "back to the first slot's warnings";
}

TEST(FetchStarts, MrmsProductPaths) {
  const struct {
    GridOverlayKind kind;
    std::uint16_t hail, rotation, lightning;
    std::string_view path;
  } cases[] = {
      {K::Mrms, 30, 30, 5, "CONUS/MergedReflectivityQCComposite_00.50"},
      {K::Lightning, 30, 30, 10, "CONUS/NLDN_CG_005min_AvgDensity_00.00"},
      {K::Lightning, 30, 30, 15, "CONUS/NLDN_CG_015min_AvgDensity_00.00"},
      {K::HailSwath, 45, 30, 5, "CONUS/MESH_Max_1440min_00.50"},
      {K::HailSwath, 240, 30, 5, "CONUS/MESH_Max_240min_00.50"},
      {K::Rotation, 30, 240, 5, "CONUS/RotationTrack30min_00.50"},
      {K::Rotation, 30, 120, 5, "CONUS/RotationTrack120min_00.50"},
      {K::Qpe24h, 30, 30, 5, "CONUS/MultiSensor_QPE_24H_Pass2_00.00"},
      {K::Cape, 30, 30, 5, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mrms_product_path(c.kind, c.hail, c.rotation, c.lightning), c.path) << static_cast<int>(c.kind);
}

TEST(FetchStarts, MrmsStartsOnceEvery120SecondsWhetherOrNotItsResultCame) {
  StartsRecord r;
  r.pane().fields_on.insert(K::Mrms);
  r.app.settings.precip_tint = true;  // the precipitation flags are fetched unshown
  r.run(grid_fetch_starts(r.app, r.app, r.app, r.t0));
  const auto first = r.of_kind<rq::Mrms>();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].product, "CONUS/MergedReflectivityQCComposite_00.50");
  EXPECT_EQ(first[1].overlay, static_cast<std::uint8_t>(K::PrecipType));
  r.take();
  for (auto at : {r.t0 + 1s, r.t0 + 119s}) {
    r.run(grid_fetch_starts(r.app, r.app, r.app, at));
    EXPECT_EQ(r.take(), 0u);
  }
  r.run(grid_fetch_starts(r.app, r.app, r.app, r.t0 + 120s));
  EXPECT_EQ(r.take(), 2u);
}

TEST(FetchStarts, AnotherHrrrParameterFieldEmptiesTheOldOneAndStartsAtOnce) {
  StartsRecord r;
  auto& field = r.app.contour_field;
  field = static_cast<ContourField>(7);
  r.run(hrrr_param_starts(r.app, r.app, r.t0));
  ASSERT_EQ(r.of_kind<rq::Contours>().size(), 1u);
  r.take();
  layer_payload::Contours three;
  three.lines.resize(3);
  r.app.feeds.contours.hand(std::move(three));
  r.run(hrrr_param_starts(r.app, r.app, r.t0 + 10s));
  EXPECT_EQ(r.take(), 0u);
  ASSERT_TRUE(r.app.feeds.contours);
  EXPECT_EQ(r.app.feeds.contours.answer()->lines.size(), 3u);
  field = static_cast<ContourField>(8);
  r.run(hrrr_param_starts(r.app, r.app, r.t0 + 11s));
  ASSERT_EQ(r.of_kind<rq::Contours>().size(), 1u);
  EXPECT_EQ(r.of_kind<rq::Contours>()[0].kind, 8);
  EXPECT_FALSE(r.app.feeds.contours);
  r.take();
  field = ContourField::Off;
  r.run(hrrr_param_starts(r.app, r.app, r.t0 + 12s));
  field = static_cast<ContourField>(8);
  r.run(hrrr_param_starts(r.app, r.app, r.t0 + 13s));
  EXPECT_EQ(r.take(), 1u);  // switched off and on: at once
}

TEST(FetchStarts, MosaicSitesPutALowerCaseSiteFirstInCapitals) {
  const dezova::ViewBox box{-90.5, -85.5, 39.1, 44.1};
  const auto sites = choose_mosaic_sites("klot", box);
  ASSERT_EQ(sites.size(), 6u);
  EXPECT_EQ(sites[0], "KLOT");
  EXPECT_EQ(std::count(sites.begin(), sites.end(), "KLOT"), 1);
  EXPECT_NE(choose_mosaic_sites("KXYZ", box).front(), "KXYZ");  // unknown sites are no mosaic radar
}

TEST(FetchStarts, MosaicStartsWhenTheSiteListChangesOrWhenDue) {
  StartsRecord r;
  r.pane().fields_on.insert(K::Mosaic);
  r.view(-88, 41.6, 5);
  r.run(mosaic_starts(r.app, r.app, r.t0));
  ASSERT_EQ(r.of_kind<rq::Level3Mosaic>().size(), 1u);
  r.app.feeds.mosaic_sites = r.of_kind<rq::Level3Mosaic>()[0].sites;
  r.take();
  r.view(-88.01, 41.6, 5);  // panned: the same sites
  r.run(mosaic_starts(r.app, r.app, r.t0 + 5s));
  EXPECT_EQ(r.take(), 0u);
  r.view(-97, 35, 5);  // elsewhere: other sites
  r.run(mosaic_starts(r.app, r.app, r.t0 + 6s));
  EXPECT_EQ(r.take(), 1u);
  r.pane().live = false;
  r.run(mosaic_starts(r.app, r.app, r.t0 + 600s));
  EXPECT_EQ(r.take(), 0u);  // a pane in the archive has no live mosaic
}

TEST(FetchStarts, RiverGaugesRefetchWhenTheViewLeavesAQuarterOfThePaddedBox) {
  StartsRecord r;
  overlay_on(r.app.overlays, OverlayKind::Gauges) = true;
  r.app.map_viewport_size = {800, 600};
  r.view(-90, 40, 4);
  const ViewBounds v = active_pane_view_bounds(r.app);
  r.run(river_gauge_starts(r.app, r.app, r.t0));
  const auto first = r.of_kind<rq::RiverGauges>();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NEAR(first[0].box.east - first[0].box.west, 1.4 * (v.east - v.west), 1e-9);
  EXPECT_NEAR(first[0].box.north - first[0].box.south, 1.4 * (v.north - v.south), 1e-9);
  r.take();
  // A quarter of the padded box (1.4 times the view) east-west and north-south.
  const double qx = 1.4 * (v.east - v.west) / 4;
  const double qy = 1.4 * (v.north - v.south) / 4;
  const struct {
    double lon, lat;
    std::chrono::seconds at;
    bool starts;
  } cases[] = {
      {-90 + 0.85 * qx, 40, 10s, false},     // within a quarter, within 300 s
      {-90 + 1.07 * qx, 40, 10s, true},      // east beyond it
      {-90 + 1.07 * qx, 40.5 * 1, 20s, false},
      {-90 + 1.07 * qx, 40 + 1.1 * qy, 30s, true},  // north beyond it
      {-90 + 1.07 * qx, 40 + 1.1 * qy, 329s, false},
      {-90 + 1.07 * qx, 40 + 1.1 * qy, 330s, true},  // 300 s after the last start
  };
  for (const auto& c : cases) {
    r.view(c.lon, c.lat, 4);
    r.run(river_gauge_starts(r.app, r.app, r.t0 + c.at));
    EXPECT_EQ(r.take(), c.starts ? 1u : 0u) << c.at.count();
  }
  r.view(-90, 40, 15);  // wider than 12 degrees: none
  r.run(river_gauge_starts(r.app, r.app, r.t0 + 2000s));
  EXPECT_EQ(r.take(), 0u);
}

TEST(FetchStarts, WindWaitsTwoHundredMillisecondsForAChangeAndSixtySecondsForALostAnswer) {
  StartsRecord r;
  overlay_on(r.app.overlays, OverlayKind::Wind) = true;
  auto& s = r.app.fetch_starts;
  r.run(wind_field_starts(r.app, r.app, r.t0));
  EXPECT_EQ(r.take(), 1u);
  r.app.feeds.wind_fetch_started.reset();  // its answer came
  s.hrrr_hour = 1;
  const struct {
    Instant at;
    bool answered;
    std::size_t starts;
  } cases[] = {
      {r.t0 + 150ms, true, 0},          // changed, but within 200 ms
      {r.t0 + 200ms, true, 1},          // 200 ms after the last start
      {r.t0 + 200ms + 59s, false, 0},   // the hour moves on; the last one never answered
      {r.t0 + 200ms + 60s, false, 1},   // after 60 s it no longer blocks
  };
  for (const auto& c : cases) {
    if (c.answered) r.app.feeds.wind_fetch_started.reset();
    r.run(wind_field_starts(r.app, r.app, c.at));
    EXPECT_EQ(r.take(), c.starts);
    s.hrrr_hour = static_cast<std::uint8_t>(s.hrrr_hour + (c.starts ? 1 : 0));
  }
}

std::shared_ptr<PaneScan> fetch_starts_tilted_scan(std::string name, std::size_t tilts) {
  auto scan = std::make_shared<PaneScan>();
  scan->name = std::move(name);
  scan->tilt_count = tilts;
  for (std::size_t i = 0; i < tilts; ++i) scan->tilt_angles.push_back(0.5f + static_cast<float>(i));
  scan->moments[0] = true;
  scan->scan = std::make_shared<radar_archive::RadarScan>();
  return scan;
}

TEST(FetchStarts, BlockageJobsWaitForTheViewToSettle) {
  StartsRecord r;
  overlay_on(r.app.overlays, OverlayKind::Blockage) = true;
  r.pane().scan = fetch_starts_tilted_scan("v", 2);
  const auto first = blockage_start(r.app, r.app, r.app, r.t0);
  ASSERT_TRUE(first);
  EXPECT_DOUBLE_EQ(first->tilt_deg, 0.5);
  EXPECT_DOUBLE_EQ(first->antenna_height_m, dezova::radar_tower_height_m("KLOT"));
  const struct {
    double dx;  // the view moved east by this much
    std::uint64_t tilt;
    std::chrono::milliseconds after;  // since the first job
    bool starts;
  } cases[] = {
      {0, 0, 1000ms, false},      // the same view and tilt
      {0.001, 0, 1000ms, true},   // moved, the last job 1 s old
      {0.002, 0, 1300ms, false},  // moving on: 0.3 s since the last
      {0.002, 0, 1600ms, true},   // settled for 0.6 s
      {0.002, 1, 2300ms, true},   // another tilt
  };
  const double x0 = r.pane().center_x;
  for (const auto& c : cases) {
    r.pane().center_x = x0 + c.dx;
    r.pane().tilt = c.tilt;
    EXPECT_EQ(blockage_start(r.app, r.app, r.app, r.t0 + c.after).has_value(), c.starts) << c.after.count();
  }
  // The image for the view on show arrives: nothing more starts for it.
  std::vector<RgbaImage> uploaded;
  r.app.ui_textures = UiTextures([&](std::string name, const RgbaImage& image) {
    EXPECT_EQ(name, "blockage");
    uploaded.push_back(image);
    return std::make_shared<const UiTexture>(UiTexture{name, {}, image.width, image.height});
  });
  BlockageResult older, shown;
  older.image = {{0, 0, 0, 0}, 1, 1};
  shown.request = r.app.fetch_starts.blockage_started->first;
  shown.image = {{60, 30, 0, 120, 0, 0, 0, 0}, 2, 1};  // premultiplied: half of (120, 60, 0) at alpha 120 (about 47 %)
  r.app.fetch_starts.blockage_results->send(older);
  r.app.fetch_starts.blockage_results->send(shown);
  drain_blockage_results(r.app, r.app);
  EXPECT_FALSE(r.app.fetch_starts.blockage_started);
  ASSERT_EQ(uploaded.size(), 2u);  // each replaces the one before; the last stays
  ASSERT_TRUE(r.app.fetch_starts.blockage_texture);
  EXPECT_EQ(r.app.fetch_starts.blockage_texture->width, 2u);
  EXPECT_EQ(uploaded[1].pixels, (std::vector<std::uint8_t>{128, 64, 0, 120, 0, 0, 0, 0}))
      << "the toolkit draws straight alpha";
  EXPECT_FALSE(blockage_start(r.app, r.app, r.app, r.t0 + 5s));
  // Switched off, the image goes; on again it is computed anew.
  overlay_on(r.app.overlays, OverlayKind::Blockage) = false;
  EXPECT_FALSE(blockage_start(r.app, r.app, r.app, r.t0 + 6s));
  EXPECT_FALSE(r.app.fetch_starts.blockage_image);
  EXPECT_FALSE(r.app.fetch_starts.blockage_texture);
  overlay_on(r.app.overlays, OverlayKind::Blockage) = true;
  EXPECT_TRUE(blockage_start(r.app, r.app, r.app, r.t0 + 6s));
}

TEST(FetchStarts, LevelThreeRastersStartOnASiteChangeAndTheSitesFeedsFollowIt) {
  StartsRecord r;
  r.pane().fields_on.insert(K::Vil);
  overlay_on(r.app.overlays, OverlayKind::Hodo) = true;
  r.run(site_layer_starts(r.app, r.app, r.t0));
  ASSERT_EQ(r.of_kind<rq::Level3Grid>().size(), 1u);
  EXPECT_EQ(r.of_kind<rq::Level3Grid>()[0].site, "KLOT");
  EXPECT_EQ(r.of_kind<rq::WindProfile>().size(), 1u);
  r.take();
  r.app.feeds.wind_profile_site = "KLOT";
  r.app.feeds.wind_profile.resize(2);
  r.run(site_layer_starts(r.app, r.app, r.t0 + 60s));
  EXPECT_EQ(r.take(), 0u);
  r.pane().site = "KTLX";
  r.run(site_layer_starts(r.app, r.app, r.t0 + 61s));
  EXPECT_EQ(r.of_kind<rq::Level3Grid>().size(), 1u);
  EXPECT_EQ(r.of_kind<rq::WindProfile>().size(), 1u);
  EXPECT_TRUE(r.app.feeds.wind_profile.empty()) << "another site's profile is not shown for this one";
  EXPECT_EQ(r.app.fetch_starts.level3_site, std::optional<std::string>("KTLX"));
}

TEST(FetchStarts, FlightRestrictionsAskAgainAfterFiveSecondsWhileSomeAreLeft) {
  StartsRecord r;
  overlay_on(r.app.overlays, OverlayKind::Tfr) = true;
  r.app.feeds.flight_restrictions["4/1234"] = {};
  const struct {
    std::chrono::seconds at;
    std::uint64_t pending;
    bool starts;
  } cases[] = {
      {0s, 0, true},    {4s, 3, false},   // five seconds not yet passed
      {5s, 3, true},    {10s, 3, true},   // every five seconds while some are left
      {20s, 0, false},  {909s, 0, false}, // none left: the long interval again
      {910s, 0, true},
  };
  for (const auto& c : cases) {
    r.app.feeds.tfr_pending = c.pending;
    r.run(site_layer_starts(r.app, r.app, r.t0 + c.at));
    const auto started = r.of_kind<rq::FlightRestrictions>();
    EXPECT_EQ(started.size(), c.starts ? 1u : 0u) << c.at.count();
    if (!started.empty()) {
      EXPECT_EQ(started[0].known, (std::vector<std::string>{"4/1234"}));
    }
    r.take();
  }
}

TEST(FetchStarts, HrrrFieldFollowsTheForecastHourAtOnce) {
  StartsRecord r;
  r.pane().fields_on.insert(K::Hrrr);
  r.run(site_layer_starts(r.app, r.app, r.t0));
  EXPECT_EQ(r.take(), 1u);
  r.run(site_layer_starts(r.app, r.app, r.t0 + 1s));
  EXPECT_EQ(r.take(), 0u);
  r.app.fetch_starts.hrrr_hour = 3;
  r.run(site_layer_starts(r.app, r.app, r.t0 + 2s));
  ASSERT_EQ(r.of_kind<rq::HrrrField>().size(), 1u);
  EXPECT_EQ(r.of_kind<rq::HrrrField>()[0].hour, 3);
}

// The open station cards' stills are fetched again with the station block,
// at most every 60 s, once per address, also with the Stations layer off;
// closed cards and views wider than 20° fetch none. The fetches run on one
// worker in order: a task spawned after them has run once they all ended.
TEST(FetchStarts, OpenStationCardsFetchTheirStillsAgainEveryMinute) {
  test_support::FixtureServer server;
  server.file("/cams/oun.png", tile_fixtures::encode_png(4, 4), {{"Content-Type", "image/png"}});
  StartsRecord r;
  r.app.runtime = std::make_unique<base::Runtime>(base::RuntimeOptions{1, 1});
  r.app.http_client = std::make_shared<base::HttpClient>();
  const auto stills_fetched = [&] {
    std::atomic<bool> ran{false};
    r.app.runtime->spawn([&] { ran = true; });
    EXPECT_TRUE(test_support::wait_until([&] { return ran.load(); }, std::chrono::seconds(60)));
    std::size_t n = 0;
    for (const auto& q : server.requests()) n += q.path == "/cams/oun.png";
    return n;
  };
  r.view(-97.44, 35.18, 4);
  r.run(view_feed_starts(r.app, r.t0));
  EXPECT_TRUE(r.of_kind<rq::Stations>().empty()) << "no layer and no card: no station block";

  dezova::TrafficCamera camera;
  camera.id = "ok:1";
  camera.source = "OKDOT";
  camera.lat = 35.19;
  camera.lon = -97.44;
  camera.image_url = server.base_url() + "/cams/oun.png";
  r.app.feeds.dot_cameras.hand({camera});
  for (const char* id : {"NRMN", "OUNW"}) {
    dezova::StationObs s;
    s.station_id = id;
    s.name = id;
    s.lat = 35.18;
    s.lon = -97.44;
    open_station_card(r.app, r.app, r.app, s);
  }
  ASSERT_EQ(r.app.feeds.watched_stations.size(), 2u);
  EXPECT_EQ(stills_fetched(), 2u) << "each card asked once when its camera was attached";

  const struct {
    Instant at;
    double width;
    std::size_t more;
    bool block;
  } steps[] = {
      {r.t0 + 1s, 4, 1, true},    // two cards, one address: one fetch
      {r.t0 + 40s, 4, 0, false},  // within 60 s of the last
      {r.t0 + 61s, 4, 1, true},
      {r.t0 + 200s, 21, 0, false},  // wider than 20°
  };
  std::size_t total = 2;
  for (const auto& step : steps) {
    r.view(-97.44, 35.18, step.width);
    r.run(view_feed_starts(r.app, step.at));
    total += step.more;
    EXPECT_EQ(stills_fetched(), total) << step.width;
    EXPECT_EQ(r.of_kind<rq::Stations>().size(), step.block ? 1u : 0u) << "the cards' readings with their stills";
    r.take();
  }
  // Closed cards keep nothing going.
  for (auto& card : r.app.feeds.watched_stations) card.open = false;
  r.view(-97.44, 35.18, 4);
  r.run(view_feed_starts(r.app, r.t0 + 400s));
  EXPECT_EQ(stills_fetched(), total);
  EXPECT_TRUE(r.of_kind<rq::Stations>().empty());
}

}  // namespace
}  // namespace gustline

namespace gustline {
namespace {

// How many requests of one kind were started.
template <class R>
std::size_t starts_of(const StartRecord& r) {
  return r.of_kind<R>().size();
}

// Each key of a feed goes with the request its layer starts, as the user
// typed it (the mPING key trimmed); the feeds that need one start nothing
// without it; each switched feed starts with its overlay and not without.
TEST(FetchStarts, EachFeedKeyGoesWithItsLayersRequest) {
  using Starts = std::vector<LayerRequest> (*)(App&, Instant);
  const Starts view_starts = [](App& app, Instant now) { return view_feed_starts(app, now); };
  const Starts mping_starts = [](App& app, Instant now) { return mping_fronts_starts(app, app, app, now); };
  const Starts aviation_starts = [](App& app, Instant now) { return site_layer_starts(app, app, now); };
  const Starts recon_starts = [](App& app, Instant now) { return recon_tropical_starts(app, app, now); };
  const struct {
    const char* what;
    OverlayKind overlay;
    Starts starts;
    std::size_t (*count)(const StartRecord&);
    std::function<void(Settings&)> key;  // none: the layer needs none
    std::function<bool(const StartRecord&)> carried;
    bool starts_without_key;
  } cases[] = {
      {"the Tempest token", OverlayKind::Stations, view_starts, starts_of<rq::Stations>,
       [](Settings& s) { s.tempest_token = "tempest-1"; },
       [](const StartRecord& r) { return r.of_kind<rq::Stations>().at(0).tempest_token == "tempest-1"; }, true},
      {"the Weather Underground key", OverlayKind::Stations, view_starts, starts_of<rq::Stations>,
       [](Settings& s) { s.wu_key = "wu-2"; },
       [](const StartRecord& r) { return r.of_kind<rq::Stations>().at(0).pws_key == "wu-2"; }, true},
      {"the Synoptic token", OverlayKind::Stations, view_starts, starts_of<rq::Stations>,
       [](Settings& s) { s.synoptic_token = "syn-3"; },
       [](const StartRecord& r) { return r.of_kind<rq::Stations>().at(0).synoptic_token == "syn-3"; }, true},
      {"the field mill's address", OverlayKind::Stations, view_starts, starts_of<rq::FieldMill>,
       [](Settings& s) { s.field_mill_url = "http://mill.test/now.json"; },
       [](const StartRecord& r) { return r.of_kind<rq::FieldMill>().at(0).address == "http://mill.test/now.json"; },
       false},
      {"the Windy key", OverlayKind::Webcams, view_starts, starts_of<rq::Webcams>,
       [](Settings& s) { s.windy_key = "windy-4"; },
       [](const StartRecord& r) { return r.of_kind<rq::Webcams>().at(0).windy_key == "windy-4"; }, true},
      {"the mPING key", OverlayKind::Mping, mping_starts, starts_of<rq::MpingReports>,
       [](Settings& s) { s.mping_key = "  mping-5\n"; },
       [](const StartRecord& r) { return r.of_kind<rq::MpingReports>().at(0).key == "mping-5"; }, false},
      {"aviation hazards", OverlayKind::Aviation, aviation_starts, starts_of<rq::AviationHazards>, nullptr,
       nullptr, true},
      {"reconnaissance", OverlayKind::Recon, recon_starts, starts_of<rq::Recon>, nullptr, nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartRecord r;
    r.view(-97.4, 35.6, 4);
    if (c.key) c.key(r.app.settings);
    r.run(c.starts(r.app, r.t0));
    EXPECT_EQ(c.count(r), 0u) << "the overlay off starts nothing";
    overlay_on(r.app.overlays, c.overlay) = true;
    r.run(c.starts(r.app, r.t0));
    ASSERT_EQ(c.count(r), 1u) << "the overlay on starts its feed";
    if (c.carried) {
      EXPECT_TRUE(c.carried(r)) << "with the key";
    }
    if (!c.key) continue;
    StartRecord bare;
    bare.view(-97.4, 35.6, 4);
    overlay_on(bare.app.overlays, c.overlay) = true;
    bare.run(c.starts(bare.app, bare.t0));
    EXPECT_EQ(c.count(bare), c.starts_without_key ? 1u : 0u) << "without its key";
  }
}

}  // namespace
}  // namespace gustline
