// The active pane's detectors, keyed per volume, the radials present and the
// tuning; their markers; the built-in alerts on a virtual clock; the rules
// pass once per volume; the pane frames of the window over a planted
// volume (one debris notification, the readout tooltip on its echo); and the
// hail-spike layer as the frame draws it.

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/alerts/cell_tracking.hpp"
#include "app/frame/map_area.hpp"
#include "app/frame/radar_overlays.hpp"
#include "app/pane/overlays/cursor_readout.hpp"
#include "app/pane/overlays/detections.hpp"
#include "app/pane/overlays/map_labels.hpp"
#include "app/pane/overlays/pane_notes.hpp"
#include "app/pane/overlays/radar_alerts.hpp"
#include "app/pane/overlays/radar_overlay_state.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/scan_intake.hpp"
#include "app/render/colormap.hpp"
#include "app/state/app.hpp"
#include "app/tests/pane/radar_scan_fixture.hpp"
#include "app/tests/pane/shapes_of.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/time_controls/scrubber.hpp"
#include "app/ui/time_controls/time_controls_body.hpp"
#include "app/ui/ui_state.hpp"
#include "dezova/radar/decode_tasks.hpp"
#include "test-support/data.hpp"
#include "test-support/run_program.hpp"

namespace gustline {
namespace {

using test_support::shapes_of;
// Expected places are worked out from this site with destination_point, which takes longitude
// first, then latitude, bearing in degrees and range in km, and answers {lon, lat}. Swapping the
// pair compiles and puts the target elsewhere.
constexpr double kDetectSiteLat = 41.6044, kDetectSiteLon = -88.0847;

// Debris inside its rotation, in a storm.
const planted_scan::Spec kTornado{.debris = true,
                                  .couplet = true,
                                  .couplet_row = planted_scan::kDebrisRow,
                                  .half_degree = true,
                                  .radials = 720};

// Centres the pane on the radar and gives it a scan made from the spec. Specs that leave minute
// alone share one volume time, so two different scans can look like the same volume to slots that
// outlive a call.
Pane detect_pane(const planted_scan::Spec& spec) {
  Pane p = new_pane("KLOT", 0.5, 0.5, 9);
  const auto [x, y] = mercator_fraction(kDetectSiteLon, kDetectSiteLat);
  p.center_x = x;
  p.center_y = y;
  p.scan = std::make_shared<PaneScan>(make_pane_scan(planted_scan::make(spec), "KLOT", 0));
  return p;
}

// The caller owns the slots: passing the same ones again is what lets a run reuse earlier results,
// and fresh ones force the detectors to run. With freezing_known false the freezing level stays
// unset, which only the ZDR tests want.
PaneDetections detect_run(const Pane& pane, DetectionSlots& slots, DetectorNeeds needs,
                          dezova::DetectorTuning tuning = {}, bool freezing_known = true) {
  DetectorRunInput in;
  in.pane = &pane;
  in.active = true;
  in.needs = needs;
  in.tuning = tuning;
  if (freezing_known) in.freezing_level = FreezingLevel{"KLOT", 3500};
  return run_pane_detectors(in, slots);
}

TEST(RadarDetections, DetectorsRunOncePerVolumeTuningAndGrowth) {
  DetectionSlots slots;
  const DetectorNeeds all{true, true, true, true};
  Pane pane = detect_pane(kTornado);
  const PaneDetections first = detect_run(pane, slots, all);
  ASSERT_FALSE(first.tds.empty()) << "the planted debris cluster";
  ASSERT_FALSE(first.couplets.empty()) << "the planted couplet";
  // The debris is planted at bearing 41.5 degrees, 23.4 km out. The slack of 0.05 degrees of
  // latitude is about 5.5 km.
  EXPECT_NEAR(first.tds[0].lat, destination_point(kDetectSiteLon, kDetectSiteLat, 41.5, 23.4)[1], 0.05);
  EXPECT_TRUE(first.tds_new);
  EXPECT_TRUE(first.couplets_new);

  // The flags tell of a run, not of a find: the last step's volume has no couplet planted and
  // couplets_new is still expected. The steps build on each other, so the 2.0 dB tuning of the
  // second is still in force in the third.
  struct Step {
    const char* what;
    std::function<void()> change;
    bool tds_new, couplets_new, tbss_rerun, zdr_rerun;
  };
  // Both lambdas dereference the slot, so they are valid only once a run that needs TBSS and ZDR
  // has filled it, as the first run above did.
  auto tbss_key = [&] { return slots.tbss->first; };
  auto zdr_key = [&] { return slots.zdr->first; };
  dezova::DetectorTuning tuning;
  const std::vector<Step> steps = {
      {"the same volume again copies the slots", [] {}, false, false, false, false},
      {"another zdr_min_db re-runs ZDR and TBSS only", [&] { tuning.zdr_min_db = 2.0f; }, false, false, true, true},
      {"a new volume re-runs all", [&] { pane.scan = detect_pane({.debris = true, .minute = 6}).scan; }, true, true,
       true, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // The keys are copied before the run, because the run may replace what the slots hold. Re-runs
    // of TBSS and ZDR are read from a changed key, while debris and couplets report theirs through
    // a flag.
    const DetectionKey tb = tbss_key(), zd = zdr_key();
    s.change();
    const PaneDetections again = detect_run(pane, slots, all, tuning);
    EXPECT_EQ(again.tds_new, s.tds_new);
    EXPECT_EQ(again.couplets_new, s.couplets_new);
    EXPECT_EQ(!(tbss_key() == tb), s.tbss_rerun);
    EXPECT_EQ(!(zdr_key() == zd), s.zdr_rerun);
  }

  // A live volume grows under its stamp: the detectors see its later chunks.
  Pane live = detect_pane({.debris = true, .radials = 30});
  // These slots serve both the 30-radial chunk and the grown volume. If the empty first answer
  // were taken for the whole volume, the second run would return it again and miss the debris.
  DetectionSlots live_slots;
  EXPECT_TRUE(detect_run(live, live_slots, all).tds.empty()) << "the first chunk holds no debris yet";
  std::uint64_t index = 0;
  RadarBuildKeys keys;
  const std::vector<float> elevations{0.5f, 1.5f};
  live.live = true;
  // Neither spec sets minute, so the grown scan carries the stamp of the first chunk and its
  // radial count goes from 30 to 720. The new run below therefore has to come from the growth and
  // not from a new volume time.
  ASSERT_EQ(install_pane_scan(live, index, keys, {"KLOT", 0, planted_scan::make(kTornado), true, elevations}),
            ScanInstall::installed);
  const PaneDetections grown = detect_run(live, live_slots, all);
  EXPECT_TRUE(grown.tds_new);
  EXPECT_FALSE(grown.tds.empty()) << "the grown volume's debris is found";
}

// Two kinds of nothing are kept apart: a detector that ran and found nothing fills its slot, while
// one that lacks an input leaves the slot alone and says what it waits for.
TEST(RadarDetections, EmptyResultsAreKeptAndZdrWaitsForItsSitesFreezingLevel) {
  DetectionSlots slots;
  const Pane no_cc = detect_pane({.correlation = false, .debris = true});
  EXPECT_TRUE(detect_run(no_cc, slots, {.tds = true}).tds.empty());
  EXPECT_FALSE(detect_run(no_cc, slots, {.tds = true}).tds_new) << "no retry until the key changes";

  const Pane pane = detect_pane({});
  DetectionSlots zdr_slots;
  // The last argument withholds the freezing level. An empty result stored now would pass for a
  // finished run.
  const PaneDetections waiting = detect_run(pane, zdr_slots, {.zdr = true}, {}, false);
  EXPECT_TRUE(waiting.wants_freezing_level);
  EXPECT_EQ(waiting.silence.zdr, "ZDR columns, bright band: no HRRR freezing level for KLOT yet")
      << "the layer says what it waits for";
  EXPECT_FALSE(zdr_slots.zdr) << "the slot stays as it was";
  // Filled in by hand, since detect_run can only supply a level for KLOT. The pane is a KLOT pane,
  // so a KMKX level must leave the detector waiting.
  DetectorRunInput other;
  other.pane = &pane;
  other.active = true;
  other.needs.zdr = true;
  other.freezing_level = FreezingLevel{"KMKX", 3500};
  EXPECT_TRUE(run_pane_detectors(other, zdr_slots).wants_freezing_level) << "another site's level does not count";
  // An inactive pane does not ask for a freezing level either, although the need is still set and
  // the level still belongs to another site.
  other.active = false;
  EXPECT_FALSE(run_pane_detectors(other, zdr_slots).wants_freezing_level) << "only the active pane runs";
}

// Debris needs its rotation and couplets need weather under them; a layer that
// finds nothing says why.
TEST(RadarDetections, DebrisAndCoupletsOnlyOverWeatherAndInRotation) {
  struct Case {
    const char* what;
    planted_scan::Spec spec;
    bool tds, couplets;
    std::string tds_note, couplet_note;
  };
  const std::string no_debris = "TDS: no debris signature inside a couplet";
  const std::string no_couplet = "Rotation: no couplet over weather echo";
  // Each case takes away one condition. Debris needs a couplet around it, so a couplet elsewhere
  // silences it but stays a find of its own; a couplet needs storm echo under it; and a volume
  // without correlation stops debris alone, with a note that names the missing field and not a
  // missing signature.
  const Case cases[] = {
      {"debris in its rotation", kTornado, true, true, "", ""},
      {"debris with the couplet 60 degrees away",
       {.debris = true, .couplet = true, .half_degree = true, .radials = 720},
       false,
       true,
       no_debris,
       ""},
      {"debris without rotation", {.debris = true}, false, false, no_debris, no_couplet},
      {"a couplet in 20 dBZ echo",
       {.couplet = true, .storm = false, .half_degree = true, .radials = 720},
       false,
       false,
       no_debris,
       no_couplet},
      {"no correlation",
       {.correlation = false,
        .debris = true,
        .couplet = true,
        .couplet_row = planted_scan::kDebrisRow,
        .half_degree = true,
        .radials = 720},
       false,
       true,
       "TDS: this volume has no correlation coefficient",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh slots for each case: the specs share one volume time and four of them have 720
    // radials, so with shared slots a case could be handed the result of the one before.
    DetectionSlots slots;
    const PaneDetections found = detect_run(detect_pane(c.spec), slots, {.tds = true, .couplets = true});
    EXPECT_EQ(!found.tds.empty(), c.tds);
    EXPECT_EQ(!found.couplets.empty(), c.couplets);
    EXPECT_EQ(found.silence.tds, c.tds_note);
    EXPECT_EQ(found.silence.couplets, c.couplet_note);
  }
  // The note stands on the map only while its layer is on.
  DetectionSlots slots;
  // Debris without rotation leaves both detectors with nothing to show, so a single result carries
  // both notes.
  const Pane quiet = detect_pane({.debris = true});
  const PaneDetections found = detect_run(quiet, slots, {.tds = true, .couplets = true});
  // Draws the same result under different layer switches. The detectors are not run again, so a
  // note that comes or goes does so through the switch alone.
  const auto texts = [&](const DetectionLayers& on) {
    std::vector<std::string> out;
    for (const auto& t :
         shapes_of<TextShape>(detection_marker_shapes(quiet, {0, 0, 800, 600}, true, on, found)))
      out.push_back(t.text);
    return out;
  };
  EXPECT_EQ(texts({.tds = true}), std::vector<std::string>{no_debris});
  EXPECT_EQ(texts({.tds = true, .couplets = true}), (std::vector<std::string>{no_debris, no_couplet}));
  EXPECT_TRUE(texts({}).empty());
}

TEST(RadarDetections, MarkersOnlyForLayersOnAndTheActivePane) {
  const Pane pane = detect_pane({});
  const PaneRect rect{0, 0, 800, 600};
  // Filled by hand so that the values sit on the limits under test; no detector runs here.
  PaneDetections found;
  const auto [lon, lat] = destination_point(kDetectSiteLon, kDetectSiteLat, 90, 20);
  found.tds = {{lat, lon, 9, 0.61f}};
  // 36 m/s is the limit between the two couplet styles, and 35.9 falls just under it. In knots 36
  // x 1.944 is 69.98, which the label rounds to 70.
  found.couplets = {{lat, lon, 4, 36.0f}, {lat, lon, 4, 35.9f}};
  found.zdr.bright_band_km = 3.2;
  const DetectionLayers all{true, true, true, true};
  EXPECT_TRUE(detection_marker_shapes(pane, rect, false, all, found).empty()) << "not the active pane";
  // An alert rule can make a detector run while its layer is off. The result is then there, but
  // must not reach the map.
  EXPECT_TRUE(detection_marker_shapes(pane, rect, true, {}, found).empty()) << "a detector run for a rule only";

  const ShapeList shapes = detection_marker_shapes(pane, rect, true, all, found);
  std::vector<std::string> texts;
  for (const auto& t : shapes_of<TextShape>(shapes)) texts.push_back(t.text);
  // Two couplets on one spot: both rings, one label (the stronger's) rather than a pile.
  EXPECT_EQ(texts,
            (std::vector<std::string>{"TDS ρ0.61", "melting layer ~3.2 km (bright band)", "ROT 70 kt"}));
  // Two rings and one dot make three: the stronger couplet's red ring, its dot of radius 3.5, then
  // the weaker one's orange ring. The debris marker adds no circle, and the shared label does not
  // cost the second couplet its ring.
  const auto circles = shapes_of<CircleShape>(shapes);
  ASSERT_EQ(circles.size(), 3u) << "36 m/s has its dot, 35.9 m/s only the ring";
  EXPECT_EQ(circles[0].colour, (ShapeColour{240, 60, 60, 255}));
  EXPECT_EQ(circles[1].radius, 3.5f);
  EXPECT_EQ(circles[2].colour, (ShapeColour{245, 160, 50, 255}));
}

// The alert sinks on a virtual clock.
struct AlertBench {
  // The contexts at the end work on the bench's own members, so a test can change the settings or
  // move the clock after construction and the next check sees it. Those members must stay declared
  // before the contexts, and a bench must not be copied or moved, since its lambdas hold this.
  Settings settings;
  RuleState rules_state;
  RadarAlertState state;
  // Noon on day 20000 after the epoch, in step with the hour callback below, which answers 12 for
  // any time. Time moves only when a test advances it, so cool-downs can be tested to the second.
  base::VirtualClock clock{base::SysTime{} + std::chrono::hours(24 * 20000 + 12)};
  // Title and body joined by " | ", with the urgent flag beside them.
  std::vector<std::pair<std::string, bool>> sent;
  int bells = 0;
  RuleContext rules{settings,
                    rules_state,
                    clock,
                    [](base::SysTime) { return 12; },
                    [this](const std::string& t, const std::string& b, bool u) { sent.push_back({t + " | " + b, u}); },
                    {},
                    std::nullopt};
  RadarAlertContext ctx{rules, state, [this] { ++bells; }};
};

TEST(RadarAlerts, DebrisAndCoupletLatchesAndThePlaceCooldown) {
  AlertBench b;
  const dezova::TdsCluster debris{41.7, -88.0, 6, 0.6f};
  // The second number is the running total of notifications. The first debris volume sends one,
  // the next is held by the latch, the volume without debris releases it, and the fourth sends the
  // second.
  const std::vector<std::pair<bool, int>> volumes = {{true, 1}, {true, 1}, {false, 1}, {true, 2}};
  for (const auto& [with, want] : volumes) {
    check_tds_alert(b.ctx, with ? std::vector{debris} : std::vector<dezova::TdsCluster>{});
    EXPECT_EQ(static_cast<int>(b.sent.size()), want);
  }
  EXPECT_EQ(b.bells, 2);
  EXPECT_EQ(b.sent[0].first, "⚠ Tornado Debris Signature | Low CC + high reflectivity detected on radar");
  EXPECT_TRUE(b.sent[0].second);
  // Still latched, because the last volume held debris.
  EXPECT_TRUE(b.state.tds_alerted);

  // A second bench, so that its count starts at zero and no debris notification mixes in.
  AlertBench r;
  const auto [clon, clat] = destination_point(kDetectSiteLon, kDetectSiteLat, 45, 30);
  // 30 m/s x 1.944 is 58.3, hence the 58 kt in both messages. The couplet lies 30 km from the
  // radar at bearing 45, hence "30 km NE".
  const dezova::RotationCouplet couplet{clat, clon, 5, 30.0f};
  r.settings.markers.resize(2);
  // Both places get one id and stand exactly on the couplet. The cool-down goes by id, so the
  // first to alert silences the second although their names differ.
  for (Marker& m : r.settings.markers) m.id = "a1", m.lat = clat, m.lon = clon;
  r.settings.markers[0].name = "Home";
  r.settings.markers[1].name = "Home again";
  r.settings.markers[0].alert_radius_mi = 0;
  check_rotation_alerts(r.ctx, {couplet}, "KLOT", kDetectSiteLon, kDetectSiteLat);
  ASSERT_EQ(r.sent.size(), 2u) << "the couplet, and one place: two places with one id share a cool-down";
  EXPECT_EQ(r.sent[0].first, "⟳ Rotation couplet | 58 kt rotational velocity — 30 km NE of KLOT");
  EXPECT_EQ(r.sent[1].first, "↻ Rotation near Home | 58 kt rotational velocity, 0 mi from Home")
      << "a radius of 0 matches a couplet at exactly the place";
  // One second short of the cool-down. The step of one more second below reaches exactly 600,
  // which already counts as over.
  r.clock.advance(std::chrono::seconds(599));
  check_rotation_alerts(r.ctx, {couplet}, "KLOT", kDetectSiteLon, kDetectSiteLat);
  EXPECT_EQ(r.sent.size(), 2u);
  r.clock.advance(std::chrono::seconds(1));
  check_rotation_alerts(r.ctx, {couplet}, "KLOT", kDetectSiteLon, kDetectSiteLat);
  EXPECT_EQ(r.sent.size(), 3u) << "600 s later the place alerts again, the latched couplet alert does not";
}

// The debris and rotation alarms sound the sounds chosen for them, at the
// alert volume, and nothing while alerts are muted.
TEST(RadarAlerts, DebrisAndRotationSoundTheirOwnChosenSounds) {
  const dezova::TdsCluster debris{41.7, -88.0, 6, 0.6f};
  const auto [clon, clat] = destination_point(kDetectSiteLon, kDetectSiteLat, 45, 30);
  const dezova::RotationCouplet couplet{clat, clon, 5, 30.0f};
  // The muted pass differs from the other in the mute switch alone: sound stays enabled and both
  // sounds stay chosen, so silence can only come from muting.
  for (const bool muted : {false, true}) {
    SCOPED_TRACE(muted ? "muted" : "sounding");
    AlertBench b;
    std::vector<std::pair<AlertSound, float>> played;
    // Replaced after the bench was built; the checks still find it because the radar context
    // reaches the rule context and holds no copy of it. It records the sound and volume and plays
    // nothing.
    b.rules.play_sound = [&](const AlertSound& sound, float volume) { played.emplace_back(sound, volume); };
    b.settings.alert_sound = true;
    b.settings.mute_alerts = muted;
    b.settings.alert_volume = 0.7f;
    // Debris and rotation get sounds of different kinds, so a check that reached for the wrong
    // setting would show up in the comparison.
    b.settings.tds_sound = alert_sound::Eas{};
    b.settings.rotation_sound = alert_sound::Custom{"/home/me/rotation.wav"};
    b.settings.markers.resize(1);
    b.settings.markers[0].id = "h";
    b.settings.markers[0].name = "Home";
    b.settings.markers[0].lat = clat;
    b.settings.markers[0].lon = clon;
    check_tds_alert(b.ctx, {debris});
    check_rotation_alerts(b.ctx, {couplet}, "KLOT", kDetectSiteLon, kDetectSiteLat);
    if (muted) {
      EXPECT_TRUE(played.empty());
      continue;
    }
    // The debris, the couplet, and the couplet near Home.
    const std::vector<AlertSound> want = {alert_sound::Eas{}, alert_sound::Custom{"/home/me/rotation.wav"},
                                          alert_sound::Custom{"/home/me/rotation.wav"}};
    // Must stop the test on a mismatch, since the loop below indexes played by the size of want.
    ASSERT_EQ(played.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(played[i].first, want[i]) << i;
      EXPECT_FLOAT_EQ(played[i].second, 0.7f);
    }
  }
}

TEST(RadarAlerts, RainWarnsOnItsSecondVolumeThenRestsUntilRearmed) {
  AlertBench b;
  b.settings.rain_alerts = true;
  // 110 km east of the radar, beyond the 102 km the volume covers: rain from
  // the west arrives from about 8 km out.
  const auto [plon, plat] = destination_point(kDetectSiteLon, kDetectSiteLat, 90, 110);
  b.settings.markers.resize(1);
  b.settings.markers[0].id = "p1";
  b.settings.markers[0].name = "Farm";
  b.settings.markers[0].lat = plat;
  b.settings.markers[0].lon = plon;
  // The direction is where the cells are heading, here east towards the place, at 20 kt or about
  // 37 km/h. The 8 km left take roughly 13 minutes, which is why the estimate is expected between
  // 10 and 20.
  const CellMotion east{90, 20};
  int minute = 0;
  // Each call stands for one new volume: the minute goes up so that its key differs from the last.
  // The bench clock does not follow, so rests counted in seconds pass only where the test advances
  // it.
  const auto volume = [&](float dbz, std::optional<CellMotion> motion) {
    const Pane pane = detect_pane({.dbz = dbz, .minute = minute++});
    // The image getter holds the local pane by reference and is therefore good only during the
    // check below. It hands back null when the sweep yields no image.
    RainCheckInput in{detection_cache_key(pane, 0, std::nullopt), true, motion, [&pane] {
                        auto im = pane_sweep_image(*pane.scan, 0, 0, false, nullptr);
                        return im ? *im : nullptr;
                      }};
    check_rain_arrival(b.ctx, in);
  };
  volume(30, east);
  // The estimate is stored from the first volume on, while the notification waits until a second
  // volume agrees.
  ASSERT_EQ(b.state.rain_arrivals.size(), 1u);
  EXPECT_GT(b.state.rain_arrivals[0].minutes, 10);
  EXPECT_LT(b.state.rain_arrivals[0].minutes, 20);
  EXPECT_TRUE(b.sent.empty()) << "one volume gives an estimate, no notification";
  volume(30, east);
  ASSERT_EQ(b.sent.size(), 1u);
  // Compares the start of the text only, as the number of minutes after "About" depends on the
  // estimate.
  EXPECT_EQ(b.sent[0].first.rfind("🌧 Rain reaching Farm | About ", 0), 0u) << b.sent[0].first;
  EXPECT_FALSE(b.sent[0].second) << "not urgent";
  b.clock.advance(std::chrono::seconds(600));
  volume(30, east);
  EXPECT_EQ(b.sent.size(), 1u) << "within 1800 s";
  // 10 dBZ counts as dry. Only 600 s have passed since the warning, so the next one comes from
  // re-arming and not from the end of the 1800 s rest. It takes two wet volumes again, just as the
  // first did.
  volume(10, east);
  volume(10, east);
  volume(30, east);
  volume(30, east);
  EXPECT_EQ(b.sent.size(), 2u) << "two dry volumes re-arm the place";
  // The echo is as wet as before, but a motion too slow to count gives no arrival time, and the
  // estimate of the earlier volume is dropped instead of left standing.
  volume(30, CellMotion{90, 1});
  EXPECT_TRUE(b.state.rain_arrivals.empty()) << "1 kt is no motion";
  b.settings.rain_alerts = false;
  volume(30, east);
  EXPECT_TRUE(b.state.rain_arrivals.empty());
}

TEST(RadarAlerts, MotionsFromADamagedProductAreLeftOut) {
  // One sound cell and two broken ones, the first through an infinite speed and the second through
  // a direction that is not a number. Either value taken into a mean would spoil the whole of it.
  StormCell a, bad, worse;
  a.movement_deg = 90.0f;
  a.movement_kt = 20.0f;
  bad.movement_deg = 90.0f;
  bad.movement_kt = std::numeric_limits<float>::infinity();
  worse.movement_deg = std::nanf("");
  worse.movement_kt = 10.0f;
  // With the broken cells left out, the mean is the one good cell's own motion: 90 degrees at 20
  // kt.
  const auto m = mean_storm_motion({a, bad, worse});
  ASSERT_TRUE(m);
  EXPECT_NEAR(m->direction_deg, 90, 1e-3);
  EXPECT_NEAR(m->speed_kt, 20, 1e-3);
  // With no usable cell left there is no motion at all, which callers must tell apart from a speed
  // of zero.
  EXPECT_FALSE(mean_storm_motion({bad, worse}));
}

TEST(RadarAlerts, TheRulesPassRunsOncePerVolumeAndTdsIgnoresThresholds) {
  AlertBench b;
  AlertRule rule;
  rule.trigger = rule_trigger::Tds{};
  // Far above anything the cluster below carries, so a rule that compared it would stay quiet. The
  // notification shows that a debris rule fires on presence alone.
  rule.threshold = 99;
  rule.enabled = true;
  b.settings.alert_rules = {rule};
  PaneDetections found;
  found.tds = {{41.7, -88.0, 6, 0.6f}};
  // The key stands for the volume; its last number is the radial count. The pass remembers the
  // last key in rule_slot and does nothing when it meets it again.
  const DetectionKey key{"KLOT", 0, 7, 720};
  run_radar_rule_pass(b.ctx, key, found, std::nullopt);
  ASSERT_EQ(b.sent.size(), 1u);
  // The log of detections is compared instead of the notifications, which could also stay at one
  // if a second pass ran but was held back.
  const std::size_t recent = b.rules_state.recent_detections.size();
  run_radar_rule_pass(b.ctx, key, found, std::nullopt);
  EXPECT_EQ(b.rules_state.recent_detections.size(), recent) << "the same volume is not passed twice";
  b.settings.alert_rules[0].enabled = false;
  // A new volume, 8 after 7, but with its single rule disabled. The slot keeps the old key, so
  // volume 8 is not marked as passed.
  run_radar_rule_pass(b.ctx, {"KLOT", 0, 8, 720}, found, std::nullopt);
  EXPECT_EQ(b.state.rule_slot, key) << "no enabled rule: no pass";
}

// A guard against false alarms: a recorded volume goes through decoding, the debris detector and
// the alert check, and must come out with no cluster and no notification.
TEST(RadarDetections, TheRealKlotVolumeRaisesNoDebrisAlarm) {
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  const std::string bytes = test_support::slurp(klot);
  auto scan = dezova::archive_decode_job(radar_archive::Bytes(bytes.begin(), bytes.end()));
  ASSERT_TRUE(scan);
  Pane pane = new_pane("KLOT", 0.5, 0.5, 8);
  pane.scan = std::make_shared<PaneScan>(
      make_pane_scan(std::make_shared<const radar_archive::RadarScan>(std::move(*scan)), "KLOT", 0));
  DetectionSlots slots;
  const PaneDetections found = detect_run(pane, slots, {.tds = true});
  AlertBench b;
  check_tds_alert(b.ctx, found.tds);
  EXPECT_TRUE(found.tds.empty());
  EXPECT_TRUE(b.sent.empty());
}

// The hail-spike layer through the frame's detector run: switched on over a
// volume with a spike behind a 62 dBZ core, the slot lists the spike and a
// marker with its label stands at the core; over a volume without one the
// layer says why it is silent; switched off, no marker, no line, no run.
TEST(RadarDetections, TheHailSpikeLayerMarksTheSpikeOnlyWhileSwitchedOn) {
  const PaneRect rect{0, 0, 1000, 700};
  // Two volumes, each with the layer on and off. The texts hold both kinds of line, the marker's
  // label and the note on silence, so an empty list means that neither is drawn.
  const struct {
    const char* what;
    bool spike, on;
    std::size_t listed;
    std::vector<std::string> texts;
  } cases[] = {
      {"on over a spike", true, true, 1, {"TBSS 62 dBZ"}},
      {"off over the same spike", true, false, 0, {}},
      {"on over a storm without one", false, true, 0, {"TBSS: no hail spike behind a 60 dBZ core"}},
      {"off over that storm", false, false, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestRecord app({.builtin_color_tables = true});
    app.panes = {detect_pane({.debris = !c.spike, .hail_spike = c.spike})};
    overlay_on(app.overlays, OverlayKind::Tbss) = c.on;
    test_support::UiHarness ui{1000, 700};
    ShapeList under;
    // The shapes are overwritten in each frame, so the checks below look at the third one, when
    // the slot has already been filled by an earlier frame.
    for (int i = 0; i < 3; ++i)
      ui.frame([&] {
        ImGui::Begin("map");
        under = radar_overlay_sections(app, 0, rect, BasemapKind{}, PaneInput{},
                                       [](std::string_view t, float size) {
                                         return ScreenPoint{0.6f * size * static_cast<float>(t.size()), size};
                                       })
                    .under;
        ImGui::End();
      });
    ASSERT_TRUE(app.radar_overlays);
    // An optional: empty means that the detector never ran, while a filled slot with an empty list
    // means that it ran and found nothing.
    const auto& slot = app.radar_overlays->detections.tbss;
    EXPECT_EQ(slot.has_value(), c.on) << "the detector runs for its layer only";
    EXPECT_EQ(slot ? slot->second.size() : 0u, c.listed);
    std::vector<TextShape> tbss_texts;
    for (const auto& t : shapes_of<TextShape>(under))
      if (t.text.starts_with("TBSS")) tbss_texts.push_back(t);
    std::vector<std::string> texts;
    for (const auto& t : tbss_texts) texts.push_back(t.text);
    EXPECT_EQ(texts, c.texts);
    // The marker: a closed triangle in the layer's yellow with its label just above.
    const auto triangles = std::ranges::count_if(shapes_of<PolylineShape>(under), [](const PolylineShape& p) {
      // The points are stored as plain x, y numbers, so six of them are the three corners.
      return p.closed && p.points.size() == 6 && p.colour.r == 250 && p.colour.g == 210 && p.colour.b == 60;
    });
    EXPECT_EQ(triangles, static_cast<long>(c.listed));
    if (c.listed == 0) continue;
    // The core: gate 90 of the radial at 300.5 degrees.
    const auto [lon, lat] = destination_point(kDetectSiteLon, kDetectSiteLat, 300.5,
                                              2.125 + 0.25 * planted_scan::kSpikeCoreGate);
    // The gate's range is 2.125 + 0.25 x 90 = 24.625 km. Projecting it with the pane's own view
    // gives the point where the marker has to stand.
    const ScreenPoint core = project_to_screen(app.panes[0], rect, lon, lat);
    ASSERT_EQ(tbss_texts.size(), 1u);
    EXPECT_NEAR(tbss_texts[0].x, core.x, 6);
    // Screen y grows downwards, so 9 less is above the core.
    EXPECT_NEAR(tbss_texts[0].y, core.y - 9, 6);
  }
}

// The silent detectors' lines on a pane the size of the window, with the
// time bar along its bottom (centred, as wide as the window lets it), under
// each state of what floats at its left (nothing, the panel down to the time
// bar, the drawer's 720-point page) and over a light basemap with its
// attribution: each line stands on a dark box, inside the pane, and neither
// its box nor its words meet the time bar, the attribution or what floats.
TEST(RadarDetections, TheSilenceLinesStandOnABoxClearOfTheTimeBarTheAttributionAndThePanel) {
  // A stand-alone measure, so the layout does not hang on a font. The same one goes to the drawing
  // and to the boxes computed below; with two different ones the overlap checks would mean
  // nothing.
  const MeasureText measure = [](std::string_view t, float size) {
    return ScreenPoint{0.55f * size * static_cast<float>(t.size()), size + 3};
  };
  enum class Left { nothing, panel, drawer };
  struct Size {
    float w, h;
  };
  const Size sizes[] = {{1280, 800}, {1920, 1080}, {1000, 700}, {800, 600}, {640, 480}};
  for (const Size& size : sizes)
    for (const Left left : {Left::nothing, Left::panel, Left::drawer})
      for (const bool one_line : {false, true}) {
      SCOPED_TRACE(::testing::Message() << size.w << " x " << size.h << ", at the left: " << static_cast<int>(left)
                                        << (one_line ? ", the hail spike layer alone" : ""));
      // The drawer's page ends 96 above the bottom; on a window narrower
      // than 1000 points it leaves no map beside it for the lines.
      if (left == Left::drawer && size.w < 1000) continue;
      TestRecord app({.builtin_color_tables = true});
      // Debris without rotation and without a hail spike silences all three layers, so each one
      // switched on owes exactly one line.
      app.panes = {detect_pane({.debris = true})};
      overlay_on(app.overlays, OverlayKind::Tbss) = true;
      overlay_on(app.overlays, OverlayKind::Tds) = !one_line;
      overlay_on(app.overlays, OverlayKind::Couplets) = !one_line;
      const PaneRect rect{0, 0, size.w, size.h};
      // The time bar as the window lays it out: centred, 8 up from the bottom.
      const float bar_w = scrubber_width(size.w);
      // 62 high and ending 8 above the bottom: in a window 800 high it runs from y 730 to 792.
      const PaneRect bar{(size.w - bar_w) / 2, size.h - 8 - 62, (size.w + bar_w) / 2, size.h - 8};
      std::optional<PaneRect> floating;
      // The panel stops 4 above the bar, at y 726 in a window 800 high. The drawer stops 96 above
      // the bottom, at 704, and reaches x 730.
      if (left == Left::panel) floating = PaneRect{10, 58, 310, bar.min_y - 4};
      if (left == Left::drawer) floating = PaneRect{10, 58, 730, size.h - 96};
      // The floating part is put up as a real ImGui window. It begins after the overlays are
      // drawn, so they can know its place only from the frame before; a single frame would not be
      // enough for this test.
      const auto window_at = [](const char* name, const PaneRect& r) {
        ImGui::SetNextWindowPos({r.min_x, r.min_y});
        ImGui::SetNextWindowSize({r.width(), r.height()});
        ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::End();
      };
      // The drawer's state has to name the page too, and the window below takes the same name.
      if (left == Left::drawer) app.ui->drawer.stack = {"Storm attributes"};
      test_support::UiHarness ui{size.w, size.h};
      ShapeList under;
      for (int i = 0; i < 3; ++i)
        ui.frame([&] {
          ImGui::Begin("map");
          // Cleared first, or each of the three frames would add another copy of the bar.
          app.map_overlay_rects.clear();
          app.map_overlay_rects.push_back(bar);  // this frame's strip, as the time bar's apply leaves it
          under = radar_overlay_sections(app, 0, rect, BasemapKind::carto_positron, PaneInput{}, measure).under;
          ImGui::End();
          window_at(kScrubberWindow, bar);
          if (left == Left::panel) window_at("panel", *floating);
          if (left == Left::drawer) window_at("Storm attributes", *floating);
        });
      // The credit is built apart from the overlays but for the same pane and basemap, so its box
      // is the one the lines have to avoid.
      const std::vector<TextShape> attribution = shapes_of<TextShape>(attribution_shapes(rect, BasemapKind::carto_positron, ""));
      ASSERT_EQ(attribution.size(), 1u);
      const PaneRect credit = text_shape_box(attribution[0], measure);
      // Strict comparisons: boxes that merely share an edge do not meet.
      const auto meet = [](const PaneRect& a, const PaneRect& b) {
        return a.min_x < b.max_x && b.min_x < a.max_x && a.min_y < b.max_y && b.min_y < a.max_y;
      };
      std::size_t lines = 0;
      for (const TextShape& t : shapes_of<TextShape>(under)) {
        // The colon singles out the notes on silence; a marker's label such as "TBSS 62 dBZ" has
        // none.
        if (!t.text.starts_with("TBSS:") && !t.text.starts_with("TDS:") && !t.text.starts_with("Rotation:")) continue;
        ++lines;
        SCOPED_TRACE(t.text);
        const PaneRect words = text_shape_box(t, measure);
        EXPECT_TRUE(rect.contains(words.min_x, words.min_y) && rect.contains(words.max_x, words.max_y));
        // Kept in a variable because the iterator found below is used long after the search;
        // searching a temporary list would leave nothing to point into.
        const auto all_rects = shapes_of<RectShape>(under);
        // A thickness of 0 marks a filled rectangle, and it must enclose the words on all four
        // sides. An outline would not count as a box.
        const auto box_it = std::ranges::find_if(all_rects, [&](const RectShape& r) {
          return r.thickness == 0 && r.min_x <= words.min_x && r.min_y <= words.min_y && r.max_x >= words.max_x &&
                 r.max_y >= words.max_y;
        });
        ASSERT_NE(box_it, all_rects.end()) << "no box behind the line";
        const PaneRect box{box_it->min_x, box_it->min_y, box_it->max_x, box_it->max_y};
        EXPECT_GE(box_it->colour.a, 200);
        // The weights for red, green and blue add up to 1, so black gives 0 and white 255. Under
        // 40 for the box and over 200 for the words keeps them well apart.
        EXPECT_LT(0.2126 * box_it->colour.r + 0.7152 * box_it->colour.g + 0.0722 * box_it->colour.b, 40)
            << "a dark box";
        EXPECT_GT(0.2126 * t.colour.r + 0.7152 * t.colour.g + 0.0722 * t.colour.b, 200) << "light words";
        // The top edge of the box has to lie in the lower half, below y 400 in a window 800 high.
        EXPECT_GT(box.min_y, rect.min_y + rect.height() / 2) << "out of the pane's lower corner";
        EXPECT_FALSE(meet(box, bar)) << "cut by the time bar";
        EXPECT_FALSE(meet(box, credit)) << "over the attribution";
        if (floating) EXPECT_FALSE(meet(box, *floating)) << "under the panel";
      }
      // Without this count the loop would pass on a frame that draws no line at all.
      EXPECT_EQ(lines, one_line ? 1u : 3u) << "each silent layer says why";
    }
}

TEST(RadarDetections, PaneFramesOverAPlantedVolumeAlertOnceAndReadOutTheEcho) {
  test_support::UiHarness ui{1000, 700};
  TestRecord app({.builtin_color_tables = true});
  std::vector<std::string> notes;
  // Takes the place of the real notifier and keeps the titles alone, so the number of entries is
  // the number of notifications.
  app.feeds.outputs.notify = [&](const Settings&, const std::string& t, const std::string&, bool) {
    notes.push_back(t);
  };
  app.panes = {detect_pane(kTornado)};
  app.panes[0].zoom = 9;
  overlay_on(app.overlays, OverlayKind::Tds) = true;
  const auto [lon, lat] = destination_point(kDetectSiteLon, kDetectSiteLat, 41.5, 23.4);
  const PaneRect rect{0, 0, 1000, 700};
  // The pointer stands on whole points: one on the planted echo.
  const ScreenPoint at = project_to_screen(app.panes[0], rect, lon, lat);
  // Builds the readout for a point and returns it only if its REF line reads within 0.6 of 55 dBZ.
  // A missing line, text that is no number and a NaN all give nothing; the negated comparison is
  // what catches the NaN.
  const auto strong_at = [&](ScreenPoint p) -> std::optional<std::string> {
    auto text = build_cursor_readout(
        {&app.panes[0], rect, true, true, p, app.settings.dealias_velocity, app.dealias_references.get(), true,
         nullptr, app.settings.velocity_unit});
    const std::string mark = "\n▸ REF ";
    const auto i = text ? text->find(mark) : std::string::npos;
    if (i == std::string::npos) return std::nullopt;
    char* end = nullptr;
    const char* begin = text->c_str() + i + mark.size();
    const float dbz = std::strtof(begin, &end);
    if (end == begin || !(std::fabs(dbz - 55.0f) < 0.6f)) return std::nullopt;
    return text;
  };
  std::optional<ScreenPoint> echo;
  // Tries a grid of 4 by 4 whole points from the rounded position rightwards and down: d = 6 is 2
  // to the right and 1 down. The first point that reads the echo wins.
  for (int d = 0; d < 16 && !echo; ++d) {
    const ScreenPoint p{std::round(at.x) + static_cast<float>(d % 4), std::round(at.y) + static_cast<float>(d / 4)};
    if (strong_at(p)) echo = p;
  }
  ASSERT_TRUE(echo) << "no whole point on the planted echo";
  ui.mouse_to(echo->x, echo->y);
  // The volume stays the same through all three frames, so the single title below shows that
  // repeated frames do not alert again.
  for (int i = 0; i < 3; ++i) ui.frame([&] { draw_map_area(app); });
  EXPECT_EQ(notes, (std::vector<std::string>{"⚠ Tornado Debris Signature"}));
  ASSERT_TRUE(app.radar_overlays);
  EXPECT_TRUE(app.radar_overlays->alerts.tds_alerted);
  // Built anew after the frames, so that the text looked for on screen comes from the state those
  // frames left behind.
  const auto readout = strong_at(*echo);
  ASSERT_TRUE(readout);
  EXPECT_TRUE(ui.find(*readout)) << "the readout shows as the pane's tooltip: " << *readout;
}

}  // namespace
}  // namespace gustline
