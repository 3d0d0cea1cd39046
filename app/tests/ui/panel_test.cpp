// The main panel: alerts in view (one card per alert, worst first, tags and
// expiry texts), the moment table, the storm-cell mean motion, values held
// to their ranges, the place-search answers taken by their origin, and the
// panel in the harness (tabs, a tilt, "From storm cells", an alert card,
// Enter in the search, "Fly to").

#include "app/tasks/layer_tickets.hpp"
#include "app/ui/panel/panel_body.hpp"
#include "app/ui/panel/site_rows.hpp"
#include "app/ui/panel/map_section.hpp"

#include <atomic>

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <limits>

#include "app/frame/panel_phase.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/render/mercator.hpp"
#include "app/state/app.hpp"
#include "app/tests/actions/recording_host.hpp"
#include "app/tests/moving_cell.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/ui_state.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/client_options.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a feature with one polygon and one alert. The area is always "Cook, IL", which is why the
// harness tests look for a card labelled "Tornado Warning / Cook, IL". The stroke is half
// transparent (alpha 128) on purpose: the card's colour is expected at alpha 255, so the test can
// tell whether the alpha was raised. Leaving out `expires` gives an alert with no expiry.
dezova::GeoFeature alert_feature(std::string id, std::string event, dezova::Ring ring,
                                 std::optional<base::UtcTime> expires = std::nullopt, std::string headline = "",
                                 std::optional<std::string> damage = std::nullopt) {
  dezova::GeoFeature f;
  f.rings = {std::move(ring)};
  f.stroke = {200, 0, 0, 128};
  dezova::AlertInfo a;
  a.id = std::move(id);
  a.event = std::move(event);
  a.headline = std::move(headline);
  a.area = "Cook, IL";
  a.expires = expires;
  a.damage_threat = std::move(damage);
  f.alert = std::move(a);
  return f;
}

// Takes west, south, east, north, the same order as the view's bounds, and closes the ring by
// repeating its first corner as the fifth point.
dezova::Ring box(double w, double s, double e, double n) {
  return {{w, s}, {e, s}, {e, n}, {w, n}, {w, s}};
}

// A fixed 18:00 UTC, passed in wherever a test needs the present time, so expiry texts and
// ordering do not depend on when the tests run.
const base::UtcTime kNow = std::chrono::sys_days{std::chrono::year{2026} / 5 / 20} + 18h;

TEST(AlertsInView, OneCardPerAlertWorstFirst) {
  // The features are listed out of order so that the result has to come from sorting. "far" lies
  // wholly east of the view's -86 edge and gets no card, while "edge" only shares that edge and
  // still gets one.
  std::vector<dezova::GeoFeature> features = {
      alert_feature("svr-late", "Severe Thunderstorm Warning", box(-88, 41, -87, 42), kNow + 50min),
      alert_feature("tor", "Tornado Warning", box(-89, 41, -88, 42), kNow + 30min),
      alert_feature("tor", "Tornado Warning", box(-80, 30, -79, 31), kNow + 30min),  // second polygon
      alert_feature("svr-none", "Severe Thunderstorm Warning", box(-88, 41, -87, 42)),
      alert_feature("svr-early", "Severe Thunderstorm Warning", box(-88, 41, -87, 42), kNow + 10min),
      alert_feature("far", "Tornado Warning", box(-70, 30, -69, 31), kNow),
      alert_feature("edge", "Flood Watch", box(-86, 40, -85, 41)),  // touches the view's east edge
      alert_feature("pds", "Tornado Watch", box(-88, 41, -87, 42), std::nullopt,
                    "PARTICULARLY DANGEROUS SITUATION"),
  };
  features.push_back(dezova::GeoFeature{});  // no alert: ignored
  const auto entries = alerts_in_view(features, {-90, 40, -86, 43});
  std::vector<std::string> ids;
  for (const auto& e : entries) ids.push_back(e.alert->id);
  // The level outranks the event: "pds" is only a Tornado Watch, yet its level of 3 puts it ahead
  // of the Tornado Warning. After that the event's priority decides, and the three severe
  // thunderstorm warnings, equal in both, go by expiry: 10 minutes, 50 minutes, then the one
  // without an expiry.
  EXPECT_EQ(ids, (std::vector<std::string>{"pds", "tor", "svr-early", "svr-late", "svr-none", "edge"}));
  // The middle of -89 and -88. The alert's second polygon would give -79.5, which is outside the
  // view, so a card that flew there would take the user away from what they were looking at.
  EXPECT_DOUBLE_EQ(entries[1].lon, -88.5);  // the first polygon's box
  EXPECT_DOUBLE_EQ(entries[1].lat, 41.5);
  EXPECT_EQ(entries[0].level, 3);
  const auto cards = alert_cards_view(entries, kNow);
  EXPECT_EQ(cards[0].tag, "DESTRUCTIVE");
  EXPECT_FALSE(cards[1].tag);
  EXPECT_EQ(cards[1].colour, (dezova::Rgba{200, 0, 0, 255}));
  // The choice carries the id together with the point to fly to, so a click on the card needs no
  // second lookup of the polygon.
  EXPECT_EQ(cards[1].choice, (AlertChoice{"tor", -88.5, 41.5}));
}

TEST(AlertsInView, TagsRanksAndExpiryTexts) {
  struct TagCase {
    const char* headline;
    std::optional<std::string> damage;
    const char* tag;
  };
  // The first row has both an emergency headline and a catastrophic damage threat, and the
  // headline wins. The last row shows that the tag is upper case whatever the case of the feed's
  // text.
  const TagCase tags[] = {
      {"TORNADO EMERGENCY for Moore", std::string("CATASTROPHIC"), "TOR EMERGENCY"},
      {"warning", std::nullopt, "DESTRUCTIVE"},
      {"warning", std::string("considerable"), "DESTRUCTIVE"},
      {"warning", std::string("Catastrophic"), "CATASTROPHIC"},
  };
  for (const auto& c : tags) {
    dezova::AlertInfo a;
    a.headline = c.headline;
    a.damage_threat = c.damage;
    EXPECT_EQ(alert_impact_tag(a), c.tag) << c.headline;
  }
  struct RankCase {
    const char* event;
    int rank;
  };
  // Higher is more urgent. Three kinds of warning have ranks of their own (6, 5 and 4), a winter
  // storm warning comes below them at 3, then the watch and the statement. The upper-case flash
  // flood row shows that the event's case does not matter.
  const RankCase ranks[] = {{"Tornado Warning", 6},          {"FLASH FLOOD WARNING", 5},
                            {"Severe Thunderstorm Warning", 4}, {"Winter Storm Warning", 3},
                            {"Tornado Watch", 2},            {"Special Weather Statement", 1}};
  for (const auto& c : ranks) EXPECT_EQ(alert_event_priority(c.event), c.rank) << c.event;
  struct ExpiryCase {
    std::optional<base::UtcTime> at;
    const char* text;
  };
  // An expiry equal to the present already counts as expired. Minutes are cut off, not rounded: 59
  // min 59 s reads "59 min", since rounding would give 60 in a form that ends at the hour. From an
  // hour on, 61 minutes splits into 1h 1m, and a whole hour still shows its "0m".
  const ExpiryCase expiries[] = {
      {std::nullopt, "No expiry"},
      {kNow, "EXPIRED"},
      {kNow - 1min, "EXPIRED"},
      {kNow + 59min + 59s, "Expires in 59 min"},
      {kNow + 61min, "Expires in 1h 1m"},
      {kNow + 3h, "Expires in 3h 0m"},
  };
  for (const auto& c : expiries) EXPECT_EQ(alert_expiry_text(c.at, kNow), c.text) << c.text;
}

TEST(PanelValues, MomentTableAndRanges) {
  struct Case {
    dezova::Moment moment;
    VelocityUnit unit;
    MomentRange range;
  };
  // The last number is the factor from metres per second to the unit shown, and 1 where nothing is
  // converted. The limits do not follow the unit: velocity runs from -127 to 127 in knots and in
  // metres per second alike.
  const Case cases[] = {
      {dezova::Moment::Reflectivity, VelocityUnit::Knots, {-32, 95, "dBZ", 1}},
      {dezova::Moment::Velocity, VelocityUnit::Knots, {-127, 127, "kt", 1.943844f}},
      {dezova::Moment::SpectrumWidth, VelocityUnit::Mph, {0, 63, "mph", 2.236936f}},
      {dezova::Moment::Velocity, VelocityUnit::MetersPerSecond, {-127, 127, "m/s", 1}},
      {dezova::Moment::CorrelationCoefficient, VelocityUnit::Knots, {0, 1.05f, "", 1}},
      {static_cast<dezova::Moment>(7), VelocityUnit::Knots, {0, 1.05f, "", 1}},    // past the table: its last row
      {static_cast<dezova::Moment>(255), VelocityUnit::Mph, {0, 1.05f, "", 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(moment_threshold_range(c.moment, c.unit), c.range) << int(c.moment);
  struct Clamp {
    float v, lo, hi, fallback, want;
  };
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // A value that is not finite takes the fallback instead of the nearer limit, so infinity gives
  // 20 here and not 150. The fallback is held to the range as well: 400 becomes 359, and a
  // fallback that is itself not a number ends at the lower limit, 0. Finite values are simply
  // clamped, as 1e9 is to 150.
  const Clamp clamps[] = {{inf, 0, 150, 20, 20}, {-inf, 0, 150, 20, 20}, {nan, 0, 359, 400, 359},
                          {nan, 0, 359, nan, 0}, {1e9f, 0, 150, 0, 150}, {-5, 0, 150, 0, 0},
                          {42, 0, 150, 0, 42}};
  for (const auto& c : clamps) EXPECT_EQ(clamp_finite(c.v, c.lo, c.hi, c.fallback), c.want) << c.v;
  // 160 is the floor, and it holds even when the window is only 100 high, so the panel can be
  // asked to be taller than its window.
  EXPECT_EQ(main_panel_height(100), 160);
  EXPECT_EQ(main_panel_height(800), 658);
}

TEST(PanelValues, MeanCellMotionAveragesVectorsOfFiniteCells) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Averaging the plain degrees of 350 and 10 would give 180, the opposite way. As vectors the
  // sideways parts cancel and leave 0 degrees at 20 · cos 10°, about 19.7 kt. The direction is
  // compared with 0 directly, so a result just under 360 would fail here too.
  auto m = mean_cell_motion(std::vector{moving_cell(350, 20), moving_cell(10, 20)});
  ASSERT_TRUE(m);
  EXPECT_NEAR(m->dir_deg, 0, 1e-3);
  EXPECT_NEAR(m->speed_kt, 20 * std::cos(10 * std::numbers::pi / 180), 1e-3);
  // Only the first cell has both a direction and a finite speed; each of the others lacks one of
  // them and must be left out whole. If one slipped in, a NaN would spread through the sums, and a
  // cell without a direction would pull the mean off 270 at 30 kt.
  m = mean_cell_motion(std::vector{moving_cell(270, 30), moving_cell(nan, 50), moving_cell(90, nan),
                                   moving_cell(std::nullopt, 10), moving_cell(45, std::numeric_limits<float>::infinity())});
  ASSERT_TRUE(m);
  EXPECT_NEAR(m->dir_deg, 270, 1e-3);
  EXPECT_NEAR(m->speed_kt, 30, 1e-3);
  // With no usable cell there is no motion at all, rather than one of 0 kt that would look like a
  // real measurement.
  EXPECT_FALSE(mean_cell_motion(std::vector{moving_cell(nan, 10), moving_cell(std::nullopt, 5)}));
}

TEST(PlaceSearchAnswers, EachAnswerGoesToTheSearchThatAskedForIt) {
  test_support::TempHome home;
  TestRecord app({.panes = {"KLOT"}, .view = {.zoom = 6}});
  auto& ps = app.place_search;
  // Both searches wait at once and share one channel, so the origin sent with each answer is the
  // only thing that tells them apart. Taking answers by order of arrival would pin Norman on the
  // map and save Chicago as a marker.
  ps.search_pending = true;  // the panel's search is waiting
  ps.marker_search_busy = true;
  ps.marker_address = "1600 Main";
  // The markers page's answer arrives first: it is the markers page's.
  ps.place_results->send({PlaceSearchOrigin::Markers, dezova::PlaceMatch{"Norman, Oklahoma", 35.22, -97.44}});
  ps.place_results->send({PlaceSearchOrigin::Panel, dezova::PlaceMatch{"Chicago, Illinois", 41.88, -87.63}});
  const Instant now{};
  drain_place_search(app, now);
  ASSERT_EQ(app.settings.markers.size(), 1u);
  // The marker keeps the full place name, while the panel's pin below is cut at the comma:
  // "Chicago, Illinois" becomes "Chicago".
  EXPECT_EQ(app.settings.markers[0].name, "Norman, Oklahoma");
  EXPECT_EQ(app.settings.markers[0].id.size(), 8u);
  EXPECT_EQ(app.settings.markers[0].alert_radius_mi, 20);
  EXPECT_EQ(ps.marker_status, "Added \"Norman, Oklahoma\"");
  EXPECT_TRUE(ps.marker_address.empty());
  EXPECT_FALSE(ps.search_pending);
  EXPECT_FALSE(ps.marker_search_busy);
  ASSERT_TRUE(ps.search_pin);
  EXPECT_EQ(ps.search_pin->label, "Chicago");
  // The panel's answer moves the map, and the zoom rises from the record's 6 to at least 9. The
  // marker's answer must not move it, so the centre is Chicago's and not Norman's.
  EXPECT_NEAR(app.panes[0].center_x, mercator_x(-87.63), 1e-12);
  EXPECT_GE(app.panes[0].zoom, 9);
  // An error to the markers page keeps the typed address.
  ps.marker_address = "nowhere";
  ps.place_results->send({PlaceSearchOrigin::Markers, base::fail(std::string("No match for \"nowhere\""))});
  // Sent right behind the error, so one drain has to take a failure and a success. The spaces
  // around the name are trimmed for the pin's label.
  ps.place_results->send({PlaceSearchOrigin::Panel, dezova::PlaceMatch{"  Moore  ", 35.3, -97.5}});
  drain_place_search(app, now);
  EXPECT_EQ(ps.marker_status, "No match for \"nowhere\"");
  EXPECT_EQ(ps.marker_address, "nowhere");
  EXPECT_EQ(ps.search_pin->label, "Moore");
  EXPECT_EQ(app.settings.markers.size(), 1u);
}

// The view reads the active pane, not the first: its site (or "Pick a
// site"), its product's title (SRV only for velocity; a byte past the table
// reads the last row), its tilts and options, and the height the window leaves.
TEST(MainPanelView, TheActivePanesSiteProductTiltsAndOptions) {
  test_support::TempHome home;
  // The first pane has a site and the second, active one has none, so a view that read the first
  // pane by mistake would show KLOT where "Pick a site" is expected.
  TestRecord app({.panes = {"KLOT", std::nullopt}});
  app.active_pane = 1;
  struct Case {
    std::optional<std::string> site;
    dezova::Moment product;
    bool srv;
    const char* site_text;
    const char* product_text;
  };
  // A missing site and an empty one read the same. The spectrum width row leaves `srv` on to show
  // that the flag alone does not change the title.
  const Case cases[] = {
      {std::nullopt, dezova::Moment::Reflectivity, false, "Pick a site", "Rain intensity (reflectivity)"},
      {"", dezova::Moment::Velocity, false, "Pick a site", "Wind toward/away (velocity)"},
      {"KTLX", dezova::Moment::Velocity, true, "KTLX", "Storm rotation (SRV)"},
      {"KTLX", dezova::Moment::SpectrumWidth, true, "KTLX", "Turbulence (spectrum width)"},
      {"KTLX", static_cast<dezova::Moment>(200), false, "KTLX", "Debris and mixtures (CC)"},
  };
  for (const Case& c : cases) {
    Pane& pane = app.panes[1];
    pane.site = c.site;
    pane.product = c.product;
    pane.srv = c.srv;
    const MainPanelView v = main_panel_view(app, {1, 2, 3}, 800, kNow);
    EXPECT_EQ(v.site, c.site_text) << c.product_text;
    EXPECT_EQ(v.product, c.product_text);
  }
  Pane& pane = app.panes[1];
  auto scan = std::make_shared<PaneScan>();
  scan->tilt_angles = {0.5f, 1.5f};
  pane.scan = scan;
  pane.tilt = 1;
  pane.product = dezova::Moment::Velocity;
  pane.storm_motion_kt = std::numeric_limits<float>::quiet_NaN();
  // The thresholds are kept per moment and slot 1 is velocity's, so the product set above must be
  // velocity for these values to reach the options.
  pane.threshold_on[1] = true;
  pane.thresholds[1] = 10;
  app.settings.velocity_unit = VelocityUnit::Knots;
  const MainPanelView v = main_panel_view(app, {1, 2, 3}, 800, kNow);
  EXPECT_EQ(v.tilts, (std::vector<float>{0.5f, 1.5f}));
  EXPECT_EQ(v.tilt, 1u);
  EXPECT_EQ(v.options.moment, dezova::Moment::Velocity);
  EXPECT_TRUE(v.options.threshold_on);
  EXPECT_EQ(v.options.threshold, std::optional<float>(10));
  EXPECT_EQ(v.options.range.unit, "kt");
  EXPECT_EQ(v.options.motion_kt, 0);  // not a number: held to the range's default
  EXPECT_TRUE(app.panes[0].site);     // the first pane is not what the view shows
  EXPECT_EQ(v.height, 658);
  EXPECT_EQ(main_panel_view(app, {}, 200, kNow).height, 160);
}

// The members are built in this order and destroyed in reverse: the temporary home exists before
// the record is made and outlives it. The view is centred near the polygon that the tests below
// use for their warning, so the alert is in view from the first frame.
struct PanelHarness {
  test_support::TempHome home;
  TestRecord app{{.panes = {"KLOT"}, .view = {mercator_x(-88.08), mercator_y(41.6), 6}}};
  RecordingActionHost host;
  test_support::UiHarness ui{1280, 1400};
  PanelHarness() {
    app.map_viewport_size = {1280, 800};
    app.ui->panel->open = true;
    auto scan = std::make_shared<PaneScan>();
    scan->tilt_angles = {0.5f, 0.9f, 1.3f};
    app.panes[0].scan = scan;
    // The warnings feed answered: the tab counts what it gave, unmarked.
    const LayerSlot warnings = layer_slot_of(layer_request::ActiveAlerts{});
    app.freshness.started(warnings, "Warnings", app.clock->now());
    app.freshness.answered(warnings, app.clock->now());
  }
  // The panel's draw, then its apply row, as the frame runs them; the place
  // searches' answers first, as their intake row does.
  void draw() {
    drain_place_search(app, Instant{});
    if (const auto out = panel_phase(app, {1400, true})) apply_panel_row(app, *out, host, Instant{});
  }
  // Frames until the place search asked for has its answer.
  bool frames_until_searched() {
    // The answer is taken from the channel inside draw(), so the wait has to keep drawing frames;
    // merely sleeping would leave the search pending until the time limit. Call it only once a
    // search is pending, or it returns after a single frame.
    return test_support::wait_until(
        [&] {
          ui.frame([&] { draw(); });
          return !app.place_search.search_pending;
        },
        60s);
  }
};

TEST(MainPanelBody, TabsTiltsStormCellsAndAnAlertCard) {
  PanelHarness h;
  h.app.alert_features = {alert_feature("tor", "Tornado Warning", box(-88.3, 41.4, -88.1, 41.6), kNow + 30min)};
  const auto draw = [&] { h.draw(); };
  h.ui.frame(draw);
  EXPECT_TRUE(h.ui.find("panel", "Alerts (1)"));
  ASSERT_TRUE(h.ui.click("0.9°", draw));
  EXPECT_EQ(h.app.panes[0].tilt, 1u);
  // Velocity, storm-relative: the motion from the cells.
  h.app.panes[0].product = dezova::Moment::Velocity;
  h.app.feeds.cells.cells = {moving_cell(350, 20), moving_cell(10, 20)};
  // The harness finds what a frame has drawn, so a change made straight to the state needs a frame
  // before it can be looked for.
  h.ui.frame(draw);
  EXPECT_FALSE(h.ui.find("From storm cells"));
  ASSERT_TRUE(h.ui.click("Storm-relative", draw));
  EXPECT_TRUE(h.app.panes[0].srv);
  // Set to the opposite of the expected 0, so the check after the click cannot pass on a value
  // that was already there.
  h.app.panes[0].storm_motion_dir_deg = 180;
  ASSERT_TRUE(h.ui.click("From storm cells", draw));
  EXPECT_NEAR(h.app.panes[0].storm_motion_dir_deg, 0, 1e-3);
  EXPECT_NEAR(h.app.panes[0].storm_motion_kt, 19.696f, 1e-2);
  // The Alerts tab and its card: the map flies there.
  ASSERT_TRUE(h.ui.click("Alerts (1)", draw));
  // The open tab is held in the overlay switch itself and not in the panel's own state, so the
  // Alerts tab turns the switch on and the Data tab below turns it off again.
  EXPECT_TRUE(overlay_on(h.app.overlays, OverlayKind::AlertPanel));
  ASSERT_TRUE(h.ui.click("Tornado Warning / Cook, IL", draw));
  // The middle of the warning's box, -88.3 to -88.1 and 41.4 to 41.6, with the zoom raised from 6
  // to at least 8.
  EXPECT_NEAR(h.app.panes[0].center_x, mercator_x(-88.2), 1e-12);
  EXPECT_NEAR(h.app.panes[0].center_y, mercator_y(41.5), 1e-12);
  EXPECT_GE(h.app.panes[0].zoom, 8);
  ASSERT_TRUE(h.ui.click("Mute all alert sounds", draw));
  EXPECT_TRUE(h.app.settings.mute_alerts);
  ASSERT_TRUE(h.ui.click("Data", draw));
  EXPECT_FALSE(overlay_on(h.app.overlays, OverlayKind::AlertPanel));
  // A background from the Map section: the pane and the `basemap` setting.
  h.app.panes[0].basemap = BasemapKind::osm;
  h.ui.frame(draw);
  ASSERT_TRUE(h.ui.click("Background: " + std::string(basemap_label(BasemapKind::osm)), draw));
  ASSERT_TRUE(h.ui.click("basemap Carto Positron", draw));  // the picker's card
  EXPECT_EQ(h.app.panes[0].basemap, BasemapKind::carto_positron);
  // The pane holds the enum and the settings hold its text key, so both have to be written when a
  // background is picked.
  EXPECT_EQ(h.app.settings.basemap, basemap_key(BasemapKind::carto_positron));
  ASSERT_TRUE(h.ui.click("Smooth radar data", draw));
  EXPECT_EQ(h.app.panes[0].smooth, h.app.settings.smooth_radar);
  ASSERT_TRUE(h.ui.click("Close this panel", draw));
  EXPECT_FALSE(h.app.ui->panel->open);
}

// From the keyboard alone: the panel opened on its Alerts tab has the keys,
// the arrows walk to the warning's card, drawn with the focus frame, and
// Enter opens it as a click does.
TEST(MainPanelBody, TheAlertCardIsReachedWithTheArrowsAndOpenedWithEnter) {
  PanelHarness h;
  h.ui.enable_keyboard_navigation();
  h.app.alert_features = {alert_feature("tor", "Tornado Warning", box(-88.3, 41.4, -88.1, 41.6), kNow + 30min)};
  overlay_on(h.app.overlays, OverlayKind::AlertPanel) = true;
  h.app.ui->panel->focus_window = true;
  const auto draw = [&] { h.draw(); };
  // The focus asked for above and the panel's layout need a few frames to settle; arrows pressed
  // before that could go to no widget.
  for (int i = 0; i < 3; ++i) h.ui.frame(draw);
  ASSERT_TRUE(h.ui.find("panel", "Tornado Warning / Cook, IL"));
  const double x_before = h.app.panes[0].center_x;
  // Down to the card: the tabs' row, the mute switch, the card.
  for (int i = 0; i < 3; ++i) h.ui.press_key(ImGuiKey_DownArrow, draw);
  EXPECT_TRUE(ImGui::GetIO().NavVisible) << "no focus frame is shown";
  h.ui.press_key(ImGuiKey_Enter, draw);
  h.ui.frame(draw);
  EXPECT_NEAR(h.app.panes[0].center_x, mercator_x(-88.2), 1e-12) << "Enter did not open the card";
  EXPECT_NE(h.app.panes[0].center_x, x_before);
  // The mute switch is one step above the card, so a walk that stopped short would have toggled it
  // with Enter.
  EXPECT_FALSE(h.app.settings.mute_alerts);
}

TEST(MainPanelBody, EnterRunsTheBestMatchAndFlyToAsksForThePlace) {
  PanelHarness h;
  const auto draw = [&] { h.draw(); };
  h.ui.frame(draw);
  ASSERT_TRUE(h.ui.type_text("##panel search", "tool measure", draw));
  // The button is offered even though the text also matches a command; Enter prefers the command,
  // and "Fly to" remains the way to look the text up as a place.
  EXPECT_TRUE(h.ui.find("Fly to"));
  h.ui.press_key(ImGuiKey_Enter, draw);
  EXPECT_EQ(h.app.tool, MapTool::Measure);
  EXPECT_TRUE(h.app.ui->panel->search_text.empty());  // a command run clears the search
  // "Fly to" against a loopback place-search service.
  test_support::FixtureServer server;
  const std::string place = test_support::source_fixture("dezova/tests/fixtures/places/search-norman.json");
  // Each answer waits until the test has seen the search under way, so a
  // fast machine cannot answer before the frame after the click is checked.
  std::atomic<bool> answer{false};
  // The handler waits on `answer` outside the test's own flow, hence the atomic. The 60 s limit
  // keeps a failed test from hanging here for good.
  server.route("GET", "/search", [&](const test_support::FixtureRequest&) {
    test_support::wait_until([&] { return answer.load(); }, 60s);
    return test_support::FixtureResponse{200, {{"Content-Type", "application/json"}}, place};
  });
  // The runtime and the client have to be in place before the click that starts a search. The
  // client sends requests meant for the place-search service to the loopback server instead.
  h.app.runtime = std::make_unique<base::Runtime>(base::RuntimeOptions{1, 1});
  h.app.http_client = std::make_shared<base::HttpClient>(
      test_support::rewritten_client_options({{std::string(dezova::service::kPlaceSearch), server.base_url()}}));
  // The spaces are there to show the difference between what is sent and what is kept: the query
  // holds "Norman", the field still holds the text as typed.
  ASSERT_TRUE(h.ui.type_text("##panel search", "  Norman ", draw));
  ASSERT_TRUE(h.ui.click("Fly to", draw));
  EXPECT_TRUE(h.app.place_search.search_pending);
  ASSERT_TRUE(h.app.place_search.search_status);
  EXPECT_EQ(h.app.place_search.search_status->first, "Searching…");
  answer = true;
  ASSERT_TRUE(h.frames_until_searched());
  EXPECT_GE(h.app.panes[0].zoom, 9);
  EXPECT_NEAR(h.app.panes[0].center_x, mercator_x(-97.4394777), 1e-12);
  ASSERT_TRUE(h.app.place_search.search_pin);
  EXPECT_EQ(h.app.place_search.search_pin->label, "Norman");
  EXPECT_EQ(server.requests().at(0).query, "q=Norman&format=json&limit=1");
  EXPECT_EQ(h.app.ui->panel->search_text, "  Norman ");  // the field keeps what was typed

  // Enter on a text the catalogue has nothing for flies there, as the button does.
  h.app.ui->panel->search_text.clear();
  h.ui.frame(draw);
  ASSERT_TRUE(h.ui.type_text("##panel search", "Qqqzzz", draw));
  // The gate has to be closed again before Enter. Left open from the first search, it could let
  // the answer in before the pending check.
  answer = false;
  h.ui.press_key(ImGuiKey_Enter, draw);
  EXPECT_TRUE(h.app.place_search.search_pending);
  answer = true;
  ASSERT_TRUE(h.frames_until_searched());
  // Exactly one more request: Enter asked for the place once, and the first search was not
  // repeated.
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests().at(1).query, "q=Qqqzzz&format=json&limit=1");
}

}  // namespace
}  // namespace gustline

namespace gustline {
namespace {

TEST(SiteRows, FilterNetworksDistancesAndOrder) {
  // The arguments are the filter, the longitude before the latitude, the favourites, the column to
  // sort by and whether to reverse. Of the columns, 0 sorts by id, 1 by name and 3 by distance.
  const auto tx = site_rows("TX", -97.28, 35.33, {}, 0, false);
  ASSERT_FALSE(tx.empty());
  for (const auto& r : tx)
    EXPECT_TRUE(r.region == "TX" || r.id.find("TX") != std::string::npos || r.name.find("TX") != std::string::npos)
        << r.id;
  EXPECT_TRUE(std::is_sorted(tx.begin(), tx.end(), [](const PanelSiteRow& a, const PanelSiteRow& b) { return a.id < b.id; }));
  const auto all = site_rows("", 0, 0, {}, 0, false);
  EXPECT_EQ(all.size(), dezova::nexrad_sites().size() + dezova::tdwr_sites().size() + dezova::dwd_sites().size());
  const std::pair<std::span<const dezova::RadarSite>, std::string_view> networks[] = {
      {dezova::tdwr_sites(), "TDWR"}, {dezova::dwd_sites(), "DWD"}};
  for (const auto& [table, label] : networks)
    for (const auto& s : table) {
      // The filter also matches names and regions, so a short id can bring other rows with it; the
      // site is therefore looked up by id and not taken as the first row.
      const auto rows = site_rows(std::string(s.id), 0, 0, {}, 0, false);
      const auto it = std::find_if(rows.begin(), rows.end(), [&](const PanelSiteRow& r) { return r.id == s.id; });
      ASSERT_NE(it, rows.end()) << s.id;
      EXPECT_EQ(it->network, label) << s.id;
    }
  // At a site's own place the distance is 0; at its antipode half the circumference, never NaN.
  const auto& tlx = *std::find_if(dezova::nexrad_sites().begin(), dezova::nexrad_sites().end(),
                                  [](const auto& s) { return s.id == "KTLX"; });
  const std::vector<std::string> favourites = {"KTLX"};
  const auto near = site_rows("KTLX", tlx.lon, tlx.lat, favourites, 3, false);
  ASSERT_FALSE(near.empty());
  EXPECT_EQ(near[0].distance_km, 0);
  EXPECT_TRUE(near[0].favourite);
  // The opposite point has the longitude turned by 180 degrees and the latitude negated. This is
  // where rounding is most likely to break a great-circle formula, hence the check for a finite
  // number before the value.
  const auto far = site_rows("KTLX", tlx.lon + 180, -tlx.lat, favourites, 3, false);
  ASSERT_FALSE(far.empty());
  EXPECT_TRUE(std::isfinite(far[0].distance_km));
  // The Earth's diameter of 12742 km times pi is the circumference, and half of that is about
  // 20015 km.
  EXPECT_NEAR(far[0].distance_km, 12742 * std::numbers::pi / 2, 1);
  // By distance, and reversed.
  const auto by_distance = site_rows("", tlx.lon, tlx.lat, {}, 3, false);
  EXPECT_EQ(by_distance.front().id, "KTLX");
  const auto reversed = site_rows("", tlx.lon, tlx.lat, {}, 3, true);
  EXPECT_EQ(reversed.back().id, by_distance.front().id);
  // Equal names keep their table order.
  const auto by_name = site_rows("", 0, 0, {}, 1, false);
  for (std::size_t i = 1; i < by_name.size(); ++i) EXPECT_LE(by_name[i - 1].name, by_name[i].name);
}

}  // namespace
}  // namespace gustline

namespace gustline {
namespace {

TEST(MapSection, OfflinePackEstimateByBasemap) {
  const ViewBounds b{-90, 40, -86, 43};
  // The expected totals are built from the same tile counter as the estimate's bounds use, so the
  // cases check which layers and zooms are added up and not the tile arithmetic.
  const auto count = [&](std::uint8_t lo, std::uint8_t hi) {
    return count_tiles_in_bounds(b.west, b.south, b.east, b.north, lo, hi);
  };
  struct Case {
    const char* name;
    BasemapKind kind;
    std::pair<std::uint8_t, std::uint8_t> zooms;
    bool hires, vector, satellite;
    std::string_view mapbox;
    bool vector_known;
    bool available;
    std::uint64_t tiles;
  };
  // A total is the background's own tiles over the chosen zooms, plus one level of terrain (10, or
  // 12 when fine), plus the extras. Street tiles stop at 14, so a pack of 17 to 19 adds just that
  // level for them. A vector style such as light already is the street layer and is not counted
  // twice; its satellite row has 8 to 12 twice because the imagery is a set of its own.
  const Case cases[] = {
      {"GOES: no estimate", BasemapKind::goes_west_ir, {6, 6}, false, true, false, "", true, false, 0},
      {"Mapbox without a token", BasemapKind::mapbox_streets, {8, 12}, false, false, false, "", true, false, 0},
      {"Mapbox with a token", BasemapKind::mapbox_streets, {8, 12}, false, false, false, "pk.x", true, true,
       count(8, 12) + count(10, 10)},
      {"liberty never", BasemapKind::liberty, {9, 9}, false, true, true, "", true, false, 0},
      {"none never", BasemapKind::none, {9, 9}, false, true, true, "", true, false, 0},
      {"light before its source is known", BasemapKind::light, {8, 12}, false, true, false, "", false, false, 0},
      {"light with satellite", BasemapKind::light, {8, 12}, false, true, true, "", true, true,
       count(8, 12) + count(10, 10) + count(8, 12)},
      {"auto, a vector style whichever the theme", BasemapKind::automatic, {8, 12}, true, true, false, "", true, true,
       count(8, 12) + count(12, 12)},
      {"osm with street tiles at 17", BasemapKind::osm, {17, 19}, false, true, false, "", false, true,
       count(17, 19) + count(10, 10) + count(14, 14)},
      {"osm with the fine terrain", BasemapKind::osm, {8, 12}, true, false, false, "", false, true,
       count(8, 12) + count(12, 12)},
  };
  for (const auto& c : cases) {
    PackInputs in;
    in.kind = c.kind;
    in.bounds = b;
    in.zooms = c.zooms;
    in.hires_dem = c.hires;
    in.include_vector = c.vector;
    in.include_satellite = c.satellite;
    in.mapbox_token = c.mapbox;
    in.vector_source_known = c.vector_known;
    const auto e = offline_pack_estimate(in);
    EXPECT_EQ(e.available, c.available) << c.name;
    EXPECT_EQ(e.tiles, c.tiles) << c.name;
    // The zooms come back as they were asked for even when no pack is available; only the tiles
    // and the size fall to 0.
    EXPECT_EQ(e.min_zoom, c.zooms.first) << c.name;
    EXPECT_EQ(e.max_zoom, c.zooms.second) << c.name;
    // Each tile is taken as 0.025 MB, so 1000 tiles come to 25 MB.
    EXPECT_DOUBLE_EQ(e.megabytes, static_cast<double>(c.tiles) * 0.025) << c.name;
  }
  Settings s = default_settings();
  // The default settings have neither key, so the hint mentions them; with both set below, that
  // half is dropped.
  EXPECT_EQ(map_section_view(BasemapKind::osm, s, {}).hint,
            "Z cycles backgrounds · more styles with Mapbox/MapTiler keys in Settings");
  s.mapbox_key = "a";
  s.maptiler_key = "b";
  EXPECT_EQ(map_section_view(BasemapKind::osm, s, {}).hint, "Z cycles backgrounds");
  EXPECT_EQ(map_section_view(BasemapKind::osm, s, {}).background,
            "Background: " + std::string(basemap_label(BasemapKind::osm)));
}

}  // namespace
}  // namespace gustline
