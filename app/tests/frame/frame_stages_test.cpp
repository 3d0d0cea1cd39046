// The frame's stages between the fetch starts and the map area, on records
// built by hand: future radar, the quiet-hours summary, the warning tour, the
// motion governor, the placefile layers with their visible items and the
// overlay mesh they join, the derived volume layers and lightning density.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "app/frame/feed_results.hpp"
#include "app/frame/fetch_starts/derived_layers.hpp"
#include "app/frame/fetch_starts/placefile_layers.hpp"
#include "app/frame/fetch_starts/start_rules.hpp"
#include "app/frame/frame_stages.hpp"
#include "app/frame/lightning.hpp"
#include "app/frame/overlay_mesh.hpp"
#include "app/frame/placefile_items.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/state/app.hpp"
#include "app/tests/frame/start_record.hpp"
#include "app/ui/ui_state.hpp"
#include "dezova/feeds/lightning/glm.hpp"
#include "radar-archive/volume/decode.hpp"
#include "test-support/data.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;
namespace rq = layer_request;
using K = GridOverlayKind;

using StagesRecord = StartRecord;

// Calls the frame's stage functions directly and checks what they return, what they leave in the
// record and what they hand to the outside. One StartRecord plays every part of the application,
// so it is passed several times to a single call, and time comes in as arguments: r.t0 for steady
// intervals, r.wall for the calendar. Requests collect in r.started until take() counts and
// empties them, and fetched answers go through layer_results to process_alert_feed_results. The
// stages remember earlier calls in the record, so within a test the order of the calls is part of
// what is tested.
TEST(FrameStages, ScrubbingPastTheNewestFrameShowsTheFutureRadarOnlyWhileThere) {
  StagesRecord r;
  Pane& p = r.pane();
  future_radar_step(r.app, r.app);
  EXPECT_FALSE(p.fields_on.contains(K::Hrrr)) << "a pane without frames";
  p.frame_keys = {"a", "b", "c"};
  // With three frames the newest is index 2, and each step beyond it is one forecast hour: cursor
  // 3 gives hour 1, cursor 4 gives hour 2. The cases share one record and run in order: going back
  // to cursor 1 hides the layer but leaves the hour at 2.
  const struct {
    std::size_t cursor;
    bool shown;
    std::uint8_t hour;
  } cases[] = {{2, false, 0}, {3, true, 1}, {4, true, 2}, {1, false, 2}};
  for (const auto& c : cases) {
    p.frame_cursor = c.cursor;
    future_radar_step(r.app, r.app);
    EXPECT_EQ(p.fields_on.contains(K::Hrrr), c.shown) << c.cursor;
    EXPECT_EQ(r.app.fetch_starts.hrrr_hour, c.hour) << c.cursor;
  }
  // The cursor still stands at 1 from the last case, so a step that took the layer off whenever
  // the cursor is among real frames would fail here.
  p.fields_on.insert(K::Hrrr);  // switched on by hand: left alone
  future_radar_step(r.app, r.app);
  EXPECT_TRUE(p.fields_on.contains(K::Hrrr));
}

TEST(FrameStages, QuietHoursEndInOneSummaryOfWhatWasHeld) {
  // The start hour is inside the quiet period and the end hour is outside it. Hours of 24 and more
  // wrap round the day: 25 to 31 becomes 1 to 7, so hour 3 is quiet and hour 7 is not. Equal hours
  // make an empty period, not a whole day.
  const struct {
    std::uint32_t start, end;
    int quiet_hour, after_hour;
    bool summary;
  } cases[] = {
      {22, 7, 23, 7, true},  // over midnight, ends at 07:00
      {22, 7, 23, 6, false},  // still quiet at 06:59
      {8, 8, 8, 9, false},   // never in force
      {25, 31, 3, 7, true},  // as 1 to 7
  };
  for (const auto& c : cases) {
    StagesRecord r;
    std::vector<std::pair<std::string, std::string>> sent;
    r.app.feeds.outputs.notify = [&](const Settings&, const std::string& t, const std::string& b,
                                     bool urgent) {
      EXPECT_FALSE(urgent);
      sent.emplace_back(t, b);
    };
    r.app.settings.quiet_hours = true;
    r.app.settings.quiet_start_hour = c.start;
    r.app.settings.quiet_end_hour = c.end;
    // The summary belongs to the change from quiet to not quiet, so one call must first see the
    // quiet hour. In the 8 to 8 case this call finds no quiet period, and the seven entries added
    // next bring no summary.
    held_alert_summary_step(r.app, r.app, r.app, c.quiet_hour);
    // Seven entries are more than the summary lists: it names the first four titles and counts the
    // rest, 7 - 4 = 3, as "(+3 more)". The bodies are left out.
    for (int i = 1; i <= 7; ++i) r.app.quiet_pending_list->entries.emplace_back("Alert " + std::to_string(i), "body");
    held_alert_summary_step(r.app, r.app, r.app, c.after_hour);
    held_alert_summary_step(r.app, r.app, r.app, c.after_hour);  // a second frame sends nothing more
    // Checked after both later calls, so a summary sent on each of them would give two. The
    // assertion also guards the reads of sent[0] below.
    ASSERT_EQ(sent.size(), c.summary ? 1u : 0u) << c.start << "-" << c.end;
    if (!c.summary) continue;
    EXPECT_EQ(sent[0].first, "7 alerts while you were away");
    EXPECT_EQ(sent[0].second, "Alert 1\nAlert 2\nAlert 3\nAlert 4\n(+3 more)");
    EXPECT_TRUE(r.app.quiet_pending_list->entries.empty());
  }
  // A single entry takes the singular title and has no "more" line; an empty list gives no summary
  // at all, so nothing can be sent for it.
  const auto one = held_alert_summary({{"Tornado Warning", "b"}});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->first, "1 alert while you were away");
  EXPECT_EQ(one->second, "Tornado Warning");
  EXPECT_FALSE(held_alert_summary({}));
}

// Builds a closed triangle whose bounding box is centred on the given point. The kind keeps its
// default, which the tour accepts as a warning; a caller that wants a watch must set it
// afterwards.
dezova::GeoFeature stages_warning(std::string title, double lon, double lat) {
  dezova::GeoFeature f;
  f.title = std::move(title);
  f.rings = {{{lon - 0.5, lat - 0.5}, {lon + 0.5, lat - 0.5}, {lon + 0.5, lat + 0.5}, {lon - 0.5, lat - 0.5}}};
  return f;
}

TEST(FrameStages, TheTourVisitsTornadoWarningsFirstEveryTwelveSeconds) {
  StagesRecord r;
  r.app.alert_features = {stages_warning("Severe Thunderstorm Warning A", -90, 40),
                          stages_warning("Tornado Warning T", -95, 35),
                          stages_warning("Flood Warning B", -100, 45)};
  auto watch = stages_warning("Tornado Watch", -80, 30);
  // The title names a tornado, yet the feature must not become a stop: the tour is for warnings.
  watch.kind = dezova::FeatureKind::Watch;
  r.app.alert_features.push_back(watch);
  auto broken = stages_warning("Tornado Warning", std::nan(""), 40);
  broken.rings = {{{std::nan(""), std::nan("")}}};
  r.app.alert_features.push_back(broken);  // no finite point: no stop
  const auto stops = warning_tour_stops(r.app);
  // Three of the five features remain. The tornado warning moves from second place to the front,
  // and the other two keep the order of the list, -90 before -100.
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_EQ(stops[0].lon, -95);
  EXPECT_EQ(stops[1].lon, -90);
  EXPECT_EQ(stops[2].lon, -100);

  r.app.ui->streamer_tour = true;
  r.pane().zoom = 6;
  // The first step moves at once and lands on the second stop, -90, because the tour advances
  // before it shows a stop. It moves again when 12 s have passed since the last move, so 11 s is
  // too early, and at 24 s it wraps round to the first stop, -95.
  const struct {
    std::chrono::seconds at;
    bool moves;
    double lon;
  } cases[] = {{0s, true, -90}, {11s, false, -90}, {12s, true, -100}, {24s, true, -95}};
  for (const auto& c : cases) {
    EXPECT_EQ(warning_tour_step(r.app, r.app, r.app, r.t0 + c.at), c.moves) << c.at.count();
    // The pane's centre is a fraction of the world's width, so it is turned back into degrees
    // here: 0.25 * 360 - 180 = -90.
    EXPECT_NEAR(r.pane().center_x * 360 - 180, c.lon, 1e-9);
    EXPECT_TRUE(std::isfinite(r.pane().center_y));
  }
  // The tour's zoom is a lower limit: 6 was raised to 8.5, while the 10 set next survives the move
  // at 36 s, which is due 12 s after the one at 24 s.
  EXPECT_EQ(r.pane().zoom, 8.5);
  r.pane().zoom = 10;
  EXPECT_TRUE(warning_tour_step(r.app, r.app, r.app, r.t0 + 36s));
  EXPECT_EQ(r.pane().zoom, 10);
}

// The count is of slow frames in a row. The first 29 are wiped out by one fast frame, so another
// 29 still do not trip it although 58 slow frames have passed; the next one is the thirtieth in a
// row and does.
TEST(FrameStages, TheGovernorTripsOnThirtySlowFramesInARow) {
  MotionGovernor g;
  const float slow = 0.05f, fast = 1.0f / 30.0f;  // exactly 1/30 s counts as fast
  for (int i = 0; i < 29; ++i) EXPECT_FALSE(motion_governor_step(g, false, slow));
  EXPECT_FALSE(motion_governor_step(g, false, fast));
  for (int i = 0; i < 29; ++i) EXPECT_FALSE(motion_governor_step(g, false, slow));
  EXPECT_FALSE(g.motion_reduced);
  EXPECT_TRUE(motion_governor_step(g, false, slow));
  EXPECT_TRUE(g.motion_reduced);
  // The return value marks the one frame on which the governor trips, not the state it is in; that
  // state is read from motion_reduced.
  EXPECT_FALSE(motion_governor_step(g, false, slow)) << "trips once";
  EXPECT_FALSE(motion_governor_step(g, true, fast));
  EXPECT_TRUE(g.reduce_motion_flag);
  EXPECT_TRUE(g.motion_reduced) << "never cleared while running";
}

TEST(FrameStages, PluginsRunOnTheirIntervalOneRunAtATime) {
  // A refresh below 5 s is raised to 5 s, so 0 and 3 behave alike, while 60 is used as it stands.
  const struct {
    std::uint32_t refresh;
    std::chrono::seconds again;
  } cases[] = {{0, 5s}, {3, 5s}, {60, 60s}};
  for (const auto& c : cases) {
    StagesRecord r;
    r.app.settings.plugins = {PluginConfig{"radar", "echo", {"x"}, c.refresh, true}};
    // The layers are made from the settings here, and the starts below work on those layers, so
    // the sync has to come first. A plug-in's layer key is its name behind "plugin:".
    sync_placefile_layers(r.app, r.app);
    ASSERT_EQ(r.app.feeds.placefile_layers.size(), 1u);
    EXPECT_EQ(r.app.feeds.placefile_layers[0].key, "plugin:radar");
    start_layer_requests({r.app, r.app, r.app}, placefile_layer_starts(r.app, r.app, r.app, r.t0, r.wall));
    ASSERT_EQ(r.started.size(), 1u);
    const auto& run = std::get<rq::Plugin>(r.started[0].first).invocation;
    EXPECT_EQ(run.name, "plugin:radar");
    EXPECT_EQ(run.view.site, "KLOT");
    EXPECT_EQ(run.view.product, "REF");
    EXPECT_EQ(run.view.time, r.wall);
    // Due again, but its run has not answered: none overlaps it.
    start_layer_requests({r.app, r.app, r.app},
                         placefile_layer_starts(r.app, r.app, r.app, r.t0 + c.again, r.wall));
    EXPECT_EQ(r.started.size(), 1u) << c.refresh;
    // Ending the run is what allows the next one. The attempt refused above must not have stamped
    // the layer as started: the interval still counts from t0, so for a refresh of 60 the layer is
    // not due at 59 s and is due at 60 s.
    r.started[0].second.end();
    r.take();
    start_layer_requests({r.app, r.app, r.app},
                         placefile_layer_starts(r.app, r.app, r.app, r.t0 + c.again - 1s, r.wall));
    EXPECT_EQ(r.take(), 0u) << c.refresh;
    start_layer_requests({r.app, r.app, r.app},
                         placefile_layer_starts(r.app, r.app, r.app, r.t0 + c.again, r.wall));
    EXPECT_EQ(r.take(), 1u) << c.refresh;
  }
}

TEST(FrameStages, PlacefileLayersFollowTheSettingsAndTheirOwnRefresh) {
  StagesRecord r;
  r.app.settings.placefiles = {PlacefileConfig{"http://a/pf.txt", true, 1.0f}};
  sync_placefile_layers(r.app, r.app);
  // The second sync must find the layer by its source and keep it instead of adding another.
  sync_placefile_layers(r.app, r.app);
  ASSERT_EQ(r.app.feeds.placefile_layers.size(), 1u) << "one layer per source, however often the list is synced";
  EXPECT_TRUE(r.app.feeds.placefile_layers[0].enabled);
  start_layer_requests({r.app, r.app, r.app}, placefile_layer_starts(r.app, r.app, r.app, r.t0, r.wall));
  ASSERT_EQ(r.started.size(), 1u);
  EXPECT_EQ(std::get<rq::Placefile>(r.started[0].first).source, "http://a/pf.txt");
  // Its answer: a file that asks for 10 s is fetched again after 15 s.
  dezova::Placefile pf;
  // Ten seconds is below the shortest refresh for a placefile and is raised to 15 s.
  pf.refresh_seconds = 10;
  // The answer carries the id of the request it belongs to, which has to be read before take()
  // empties r.started.
  r.app.layer_results->send(LayerAnswer(r.started[0].second.id, layer_payload::Placefile{"http://a/pf.txt", pf}));
  r.take();
  // The answer is applied at t0 + 1s, but the next fetch is due at t0 + 15s, only 14 s later: the
  // refresh counts from the start of the fetch, not from its answer.
  process_alert_feed_results(r.app, r.t0 + 1s);
  ASSERT_TRUE(r.app.feeds.placefile_layers[0].loaded);
  start_layer_requests({r.app, r.app, r.app},
                       placefile_layer_starts(r.app, r.app, r.app, r.t0 + 14s, r.wall));
  EXPECT_EQ(r.take(), 0u);
  start_layer_requests({r.app, r.app, r.app},
                       placefile_layer_starts(r.app, r.app, r.app, r.t0 + 15s, r.wall));
  EXPECT_EQ(r.take(), 1u);
  // Off: no fetch; removed from the settings: its state goes.
  r.app.settings.placefiles[0].enabled = false;
  // The sync carries the switch from the settings into the existing layer. At 100 s the fetch is
  // long overdue, so the switch alone holds it back.
  sync_placefile_layers(r.app, r.app);
  EXPECT_FALSE(r.app.feeds.placefile_layers[0].enabled);
  start_layer_requests({r.app, r.app, r.app},
                       placefile_layer_starts(r.app, r.app, r.app, r.t0 + 100s, r.wall));
  EXPECT_EQ(r.take(), 0u);
  r.app.settings.placefiles.clear();
  sync_placefile_layers(r.app, r.app);
  EXPECT_TRUE(r.app.feeds.placefile_layers.empty());
}

TEST(FrameStages, PluginTimeComesFromTheFrameNameElseNow) {
  StagesRecord r;
  // The first name has a full six-digit time, read as 23:15:02 UTC on 1 May 2024. The second has
  // only four digits, which is not accepted as a time, so the wall time is used instead.
  r.pane().frame_keys = {"KLOT20240501_231502_V06", "KLOT20240501_2315"};
  r.pane().frame_cursor = 0;
  EXPECT_EQ(plugin_run_time(r.app, r.wall),
            base::UtcTime{std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + 23h + 15min + 2s});
  r.pane().frame_cursor = 1;
  EXPECT_EQ(plugin_run_time(r.app, r.wall), r.wall);
}

// Makes an item that differs from its siblings only in what decides its visibility. The threshold
// is the tallest view, in nautical miles, in which it is drawn, with 0 for no limit; without a
// range it is valid at any time.
dezova::PlacefileItem stages_polygon(float threshold, std::optional<dezova::TimeRange> range = {}) {
  dezova::PlacefileItem item;
  item.shape = dezova::placefile_shape::Polygon{{{{-88, 41}, {-87, 41}, {-87, 42}}}, {255, 0, 255, 255}};
  item.threshold = threshold;
  item.time_range = range;
  return item;
}

TEST(FrameStages, VisibleItemsByViewHeightTimeRangeAndSwitch) {
  // At the equator, zoom 0 and a 512-point map the view is 512/256 world
  // heights at 40075.017 km each.
  EXPECT_NEAR(view_height_nmi(512, 0, 0.5), 512.0 / 256 * 40075.017 / 1.852, 0.01);
  // One zoom level halves the height: about 43,277 nautical miles at zoom 0 becomes about 21,639
  // at zoom 1.
  EXPECT_NEAR(view_height_nmi(512, 1, 0.5), 512.0 / 256 * 40075.017 / 1.852 / 2, 0.01);

  StagesRecord r;
  // Both entries name the same source and so share one layer, but each draws it with its own
  // opacity.
  r.app.settings.placefiles = {PlacefileConfig{"http://a", true, 0.5f}, PlacefileConfig{"http://a", true, 0.25f}};
  r.app.settings.plugins = {PluginConfig{"radar", "x", {}, 60, true}};
  sync_placefile_layers(r.app, r.app);
  auto& layers = r.app.feeds.placefile_layers;
  dezova::Placefile pf;
  // Of the four items the first is always visible, the second only in a view under 120 nautical
  // miles, the third because a range includes its end, and the fourth not at all, as it begins one
  // nanosecond too late.
  pf.items = {stages_polygon(0), stages_polygon(120),
              stages_polygon(0, dezova::TimeRange{r.wall - 1h, r.wall}),
              stages_polygon(0, dezova::TimeRange{r.wall + 1ns, r.wall + 1h})};
  // The layer is looked up by its key, so the test does not depend on where the sync placed it
  // beside the plug-in's layer.
  std::ranges::find(layers, "http://a", &PlacefileLayer::key)->payload =
      std::make_shared<const dezova::Placefile>(pf);
  // The plug-in's layer has not loaded yet: it gives nothing.

  // Zoom so the view is just under 120 nautical miles tall, then just over.
  const float height = r.app.map_viewport_size[1];
  // This solves the view height formula for the zoom that gives exactly 120 nautical miles. It
  // leaves out the scale of latitude, so it holds only with center_y at 0.5, the equator.
  const double zoom_at_120 = std::log2(height / 256.0 * 40075.017 / 1.852 / 120.0);
  // More zoom means a lower view. Just under 120 nautical miles three items pass, and two entries
  // draw them, 3 * 2 = 6; just over it the item with the threshold drops out, 2 * 2 = 4.
  const struct {
    double zoom;
    std::size_t count;
  } cases[] = {{zoom_at_120 + 0.01, 6}, {zoom_at_120 - 0.01, 4}};
  for (const auto& c : cases) {
    r.pane().zoom = c.zoom;
    r.pane().center_y = 0.5;
    const auto items = collect_visible_placefile_items(r.app, r.app, r.app, r.app, r.wall);
    EXPECT_EQ(items.size(), c.count) << c.zoom;
    ASSERT_FALSE(items.empty());
    // Items come out in the order of the settings' entries, which decides the opacity at either
    // end.
    EXPECT_EQ(items.front().opacity, 0.5f);
    EXPECT_EQ(items.back().opacity, 0.25f);  // the same layer, twice
  }
  // A placefile switched off draws nothing, whatever its layer still holds.
  r.app.settings.placefiles[0].enabled = false;
  // No sync follows, so the layers have not heard of the change: the collection must read the
  // switch from the settings themselves.
  r.app.settings.placefiles[1].enabled = false;
  EXPECT_TRUE(collect_visible_placefile_items(r.app, r.app, r.app, r.app, r.wall).empty());
}

TEST(FrameStages, TheMeshFollowsTheVisibleItemsNotOnlyTheLayerList) {
  StagesRecord r;
  r.app.settings.placefiles = {PlacefileConfig{"http://a", true, 1.0f}};
  sync_placefile_layers(r.app, r.app);
  update_overlay_mesh(r.app, r.wall);
  EXPECT_FALSE(r.app.overlay_mesh_ready) << "nothing loaded, nothing drawn";
  // Clears the upload flag and runs the update, so that a true result can only come from this call
  // and not from an earlier rebuild whose flag nobody took.
  const auto rebuilt = [&](base::UtcTime at) {
    r.app.overlay_mesh_upload = false;
    update_overlay_mesh(r.app, at);
    return r.app.overlay_mesh_upload;
  };
  // Content arrives after the layer list stopped changing.
  dezova::Placefile pf;
  // The range reaches one hour to either side of r.wall, so the checks a minute later see the same
  // visible item and the one at two hours sees none.
  pf.items = {stages_polygon(0, dezova::TimeRange{r.wall - 1h, r.wall + 1h})};
  r.app.layer_results->send(LayerAnswer(layer_payload::Placefile{"http://a", pf}));
  process_alert_feed_results(r.app, r.t0);
  EXPECT_TRUE(rebuilt(r.wall));
  ASSERT_TRUE(r.app.overlay_mesh_ready);
  EXPECT_FALSE(rebuilt(r.wall + 1min)) << "the same items";
  // A new file of the same content is new content; the mesh it was built
  // from stays whole while it is held.
  const auto held = r.app.feeds.placefile_layers[0].payload;
  // The content is equal but the object is new, and the mesh must tell files apart by object.
  // Since held keeps the old file alive, the new one cannot be given the same address.
  r.app.feeds.placefile_layers[0].payload = std::make_shared<const dezova::Placefile>(pf);
  EXPECT_TRUE(rebuilt(r.wall + 1min));
  EXPECT_FALSE(rebuilt(r.wall + 1min));
  // One owner is left, held itself, so the rebuild released the old file both from the layer and
  // from the mesh's record of its sources.
  EXPECT_EQ(held.use_count(), 1) << "the mesh no longer holds the file it replaced";
  // Its time range closes: the shape goes without any list change.
  EXPECT_TRUE(rebuilt(r.wall + 2h) || !r.app.overlay_mesh_ready);
  EXPECT_FALSE(r.app.overlay_mesh_ready);
  // Back in range, then switched off.
  EXPECT_TRUE(rebuilt(r.wall));
  r.app.settings.placefiles[0].enabled = false;
  sync_placefile_layers(r.app, r.app);
  // The time is back in range and the layer still has its payload, so the switch alone empties the
  // mesh.
  update_overlay_mesh(r.app, r.wall);
  EXPECT_FALSE(r.app.overlay_mesh_ready);
}

TEST(FrameStages, DerivedLayersStartOneComputationPerKey) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLOT20220317_000842_V06");
  std::ifstream in(path, std::ios::binary);
  const radar_archive::Bytes bytes{std::istreambuf_iterator<char>(in), {}};
  auto decoded = radar_archive::decode_archive_volume(bytes);
  ASSERT_TRUE(decoded);
  auto scan = std::make_shared<PaneScan>(
      make_pane_scan(std::make_shared<const radar_archive::RadarScan>(std::move(*decoded)), "KLOT", 0));
  // The later steps need a volume of several tilts, because one with a single tilt starts no
  // computation.
  ASSERT_GE(scan->tilt_count, 2u);
  scan->name = "KLOT20220317_000842_V06";

  StagesRecord r;
  r.pane().scan = scan;
  EXPECT_FALSE(derived_layer_start(r.app, r.app, r.app, r.app, r.t0)) << "nothing wanted";
  r.pane().fields_on.insert(K::VilLocal);
  auto job = derived_layer_start(r.app, r.app, r.app, r.app, r.t0);
  ASSERT_TRUE(job);
  // Showing one kind asks for all four volume grids, so the others are ready if they are switched
  // on later. The key's mask stays narrower than the request.
  EXPECT_EQ(job->request.wanted, 0x0F) << "the volume group whole";
  EXPECT_EQ(r.app.fetch_starts.derived_key->mask, 0x02);
  EXPECT_FALSE(job->request.freezing_levels);
  EXPECT_FALSE(derived_layer_start(r.app, r.app, r.app, r.app, r.t0 + 1s)) << "the same key";
  r.app.settings.etop_dbz = 30;
  // The echo top threshold is part of the key, so changing it starts a new computation even though
  // only VIL is shown.
  EXPECT_TRUE(derived_layer_start(r.app, r.app, r.app, r.app, r.t0 + 2s));
  EXPECT_FALSE(derived_layer_start(r.app, r.app, r.app, r.app, r.t0 + 3s));

  // Hail on a live pane: the freezing level is asked for; when it comes for
  // this site the key changes and the hail group is computed.
  r.pane().fields_on.insert(K::HailPosh);
  // Switching hail on changes the key and gives a job at once. The fetch of the freezing levels is
  // started beside it and lands in r.started, whereas the computation is handed back to the
  // caller.
  EXPECT_TRUE(derived_layer_start(r.app, r.app, r.app, r.app, r.t0 + 4s));
  ASSERT_EQ(r.started.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<rq::FreezingLevels>(r.started[0].first));
  r.app.feeds.freezing_levels = FreezingLevelsAt{"KLOT", 3200.7, 6100};
  auto hail = derived_layer_start(r.app, r.app, r.app, r.app, r.t0 + 5s);
  ASSERT_TRUE(hail);
  ASSERT_TRUE(hail->request.freezing_levels);
  EXPECT_EQ(hail->request.freezing_levels->first, 3200.7);
  // The key keeps whole metres, 3200.7 cut to 3200, so a change within the same metre starts
  // nothing new, while the computation itself gets the exact value.
  EXPECT_EQ(r.app.fetch_starts.derived_key->freezing_m, 3200);
  // Scrubbing back: the hail group is dropped.
  r.pane().live = false;
  // Hail is still switched on and its freezing levels are known, but the pane is no longer live,
  // so both the request and the key return to what they were for VIL alone.
  auto past = derived_layer_start(r.app, r.app, r.app, r.app, r.t0 + 6s);
  ASSERT_TRUE(past);
  EXPECT_EQ(past->request.wanted, 0x0F);
  EXPECT_EQ(r.app.fetch_starts.derived_key->mask, 0x02);

  // The computation itself: all four volume grids are kept with the volume,
  // valid at its time, each named for the renderer.
  DerivedLayerJob inputs = *past;
  inputs.listed.reset();
  // The volume and the copied inputs are taken before the job is moved away, since together they
  // are what the kept grids are looked up by.
  const auto volume = past->scan;
  run_derived_layer_job({}, std::move(*past));
  const auto kept = kept_derived_grids(volume, inputs);
  ASSERT_TRUE(kept);
  std::vector<GridOverlayKind> got;
  for (const DerivedGrid& g : *kept) {
    ASSERT_TRUE(g.upload);
    got.push_back(g.upload->kind);
    EXPECT_NE(g.upload->id, 0u);
    EXPECT_EQ(g.valid, inputs.request.valid_time);
  }
  // The order is fixed as well as the set: the check below takes the VIL grid as entry 1.
  EXPECT_EQ(got, (std::vector<GridOverlayKind>{K::CompositeLocal, K::VilLocal, K::VilDensity, K::EtopLocal}));
  // Shown on the map, the shown kind's entry is the kept grid itself: a loop
  // with a derived layer on holds each grid's codes once.
  r.app.grid_overlays[K::VilLocal];
  // The map entry made just above is still empty. This call returns no job, yet it fills the entry
  // from the grids kept with the volume.
  EXPECT_FALSE(derived_layer_start(r.app, r.app, r.app, r.app, r.t0 + 7s)) << "kept: nothing to compute";
  ASSERT_TRUE(r.app.grid_overlays.at(K::VilLocal));
  // Comparing the addresses of the codes, not their values, proves that the storage is shared.
  EXPECT_EQ(r.app.grid_overlays.at(K::VilLocal)->codes.data(), (*kept)[1].upload->codes.data())
      << "the entry holds its own copy of the kept VIL grid's codes";

  // A volume of one tilt starts nothing, frame after frame.
  r.pane().scan->tilt_count = 1;
  r.pane().scan->name = "one tilt";
  EXPECT_FALSE(derived_layer_start(r.app, r.app, r.app, r.app, r.t0 + 8s));
  EXPECT_FALSE(derived_layer_start(r.app, r.app, r.app, r.app, r.t0 + 9s));
}

TEST(FrameStages, LightningDensityOnceAMinuteWithItsJumpAMinuteLater) {
  StagesRecord r;
  r.app.glm_feed = std::make_shared<dezova::SharedGlmFeed>();
  const auto wall = base::SysTime{std::chrono::sys_days{std::chrono::year{2024} / 5 / 6} + 20h};
  // Puts all flashes at one point, so that a later batch raises the density where the earlier one
  // already was.
  const auto flashes_at = [&](base::SysTime t, int n) {
    for (int i = 0; i < n; ++i) r.app.glm_feed->feed.flashes.push_back(dezova::GlmFlash{-88.0, 41.6, 0, t});
  };
  int fired = 0;
  r.app.feeds.outputs.notify = [&](const Settings&, const std::string&, const std::string&, bool) {
    ++fired;
  };
  flashes_at(wall - 1min, 3);
  EXPECT_FALSE(lightning_density_step(r.app, r.app, r.app, r.app, r.t0, wall)) << "nothing wants it";

  // A jump rule alone: grids every minute, nothing for the display.
  AlertRule jump;
  jump.name = "jump";
  jump.trigger = rule_trigger::GlmJump{};
  jump.place = rule_place::Anywhere{};
  jump.enabled = true;
  r.app.settings.alert_rules = {jump};
  ASSERT_TRUE(lightning_density_step(r.app, r.app, r.app, r.app, r.t0, wall));
  EXPECT_EQ(fired, 0) << "the first grid has nothing to rise from";
  // The grid was computed for the rule alone and no pane shows it, so nothing may be queued for
  // the display.
  EXPECT_FALSE(r.app.layer_results->try_recv());
  // The minute is counted on the steady clock from the last grid: 59 s is too soon, 60 s is
  // enough.
  EXPECT_FALSE(lightning_density_step(r.app, r.app, r.app, r.app, r.t0 + 59s, wall + 59s));
  // Five more flashes join the three at the same point, and the next grid is compared with the
  // previous one. The rule needs that first grid, which is why it could not fire on the first
  // step.
  flashes_at(wall + 30s, 5);
  ASSERT_TRUE(lightning_density_step(r.app, r.app, r.app, r.app, r.t0 + 60s, wall + 60s));
  EXPECT_EQ(fired, 1) << "the rise since the previous grid";
  // The jump is also recorded as a detection, beside the notification that was counted.
  EXPECT_EQ(r.app.feeds.rules.recent_detections.size(), 1u);

  // Shown on a pane: the grid reaches the display as a grid of its own kind.
  r.pane().fields_on.insert(K::GlmFed);
  // No flashes were added since the last grid; what is new is that a pane shows the layer, and
  // that is enough for the grid to be sent to the display.
  ASSERT_TRUE(lightning_density_step(r.app, r.app, r.app, r.app, r.t0 + 120s, wall + 120s));
  auto shown = r.app.layer_results->try_recv();
  ASSERT_TRUE(shown);
  const auto* grid = std::get_if<layer_payload::Grid>(&shown->payload);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->overlay, static_cast<std::uint8_t>(K::GlmFed));
}

}  // namespace
}  // namespace gustline
