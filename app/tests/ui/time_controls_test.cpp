// The time controls: the scrubber's geometry, labels and seeks, the hand-off
// texts, the archive-day row, the loop settings' limits and the GOES bar's
// frame choice as plain views; then the scrubber, the loop settings and the
// GOES bar drawn by the frame's phase in the headless harness.

#include "app/ui/time_controls/scrubber.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <date/tz.h>
#include <imgui.h>
#include <fmt/core.h>

#include "app/frame/phases.hpp"
#include "app/tests/frame/phase_walk.hpp"
#include "app/pane/overlays/radar_overlay_state.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/state/app.hpp"
#include "app/tests/actions/recording_host.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/time_controls/goes_bar.hpp"
#include "app/ui/time_controls/loop_settings.hpp"
#include "app/ui/time_controls/time_controls_view.hpp"

namespace gustline {
namespace {

using namespace std::chrono;

// Keys of one site every `step` minutes from `start` (UTC).
std::vector<std::string> time_keys(sys_seconds start, minutes step, std::size_t n) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < n; ++i) {
    // Times are counted from the start rather than stepped from the last key, and the split into
    // day and time of day below carries a list past midnight into the next date.
    const auto t = start + step * static_cast<int>(i);
    const auto day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss hms{t - day};
    // The fields are zero padded to fixed widths, as the reader of these keys goes by position:
    // 20:00 on May 20 becomes KLOT20240520_200000_V06.
    keys.push_back(fmt::format("KLOT{:04}{:02}{:02}_{:02}{:02}{:02}_V06", static_cast<int>(ymd.year()),
                               static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                               hms.hours().count(), hms.minutes().count(), hms.seconds().count()));
  }
  return keys;
}

// A fraction f of the width lies at x = 100 + 900 f, which is how the expected positions below are
// turned into pixels.
constexpr ScrubberRect kStrip{100, 500, 1000, 534};  // 900 wide

TEST(ScrubberView, SlotsBandsAndPlayhead) {
  const auto keys = time_keys(sys_days{2024y / May / 20} + 20h, 5min, 10);
  struct Case {
    const char* what;
    std::size_t n;
    std::uint8_t pending;
    std::size_t current;
    bool at_latest;
    std::uint64_t loop;
    // Slot k of n has its centre at (k + 0.5) / n, with pending frames counted in n. Cursor 3 with
    // ten frames and two pending is 3.5 / 12, or x = 362.5.
    float playhead, loop_from, loop_to;  // fractions of the width; loop_from < 0: no band
    float pending_from;                  // < 0: no band
  };
  // The loop band appears when at_latest is set and runs between slot centres, ending at the
  // newest loaded frame even if the playhead is on a pending slot. A loop of 4 over 10 covers
  // slots 6 to 9, so it spans 6.5 / 11 to 9.5 / 11. The pending band starts at the centre of the
  // first pending slot, 10 in these rows.
  const Case cases[] = {
      {"one frame sits in the middle", 1, 0, 0, true, 10, 0.5f, 0.5f, 0.5f, -1},
      {"ten frames and two pending", 10, 2, 3, false, 10, 3.5f / 12, -1, -1, 10.5f / 12},
      {"loop 0 covers the last frame only", 10, 0, 9, true, 0, 9.5f / 10, 9.5f / 10, 9.5f / 10, -1},
      {"a loop longer than the frames starts at slot 0", 10, 0, 9, true, 40, 9.5f / 10, 0.5f / 10, 9.5f / 10, -1},
      {"a loop of 4 over 10", 10, 1, 10, true, 4, 10.5f / 11, 6.5f / 11, 9.5f / 11, 10.5f / 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> some(keys.begin(), keys.begin() + static_cast<long>(c.n));
    // The null zone at the end asks for labels in UTC.
    const auto v = timeline_scrubber_view({some, c.current, c.loop, c.at_latest, c.pending, nullptr}, kStrip);
    ASSERT_TRUE(v);
    const auto at = [](float f) { return kStrip.x0 + 900 * f; };
    EXPECT_EQ(v->slots, c.n + c.pending);
    EXPECT_FLOAT_EQ(v->track_top, kStrip.y1 - 12);
    EXPECT_NEAR(v->playhead_x, at(c.playhead), 1e-3);
    EXPECT_NEAR(v->played.x1, at(c.playhead), 1e-3);
    // Pending frames take up slots but get no tick.
    EXPECT_EQ(v->ticks.size(), c.n);
    // Presence is asserted first, so a band that is missing or unexpected ends the test instead of
    // slipping past the guarded checks below.
    ASSERT_EQ(v->loop_band.has_value(), c.loop_from >= 0);
    if (v->loop_band) {
      EXPECT_NEAR(v->loop_band->x0, at(c.loop_from), 1e-3);
      EXPECT_NEAR(v->loop_band->x1, at(c.loop_to), 1e-3);
    }
    ASSERT_EQ(v->pending_band.has_value(), c.pending_from >= 0);
    if (v->pending_band) {
      EXPECT_NEAR(v->pending_band->x0, at(c.pending_from), 1e-3);
      // The pending band runs to the strip's right edge, not to the centre of the last slot as the
      // loop band would.
      EXPECT_FLOAT_EQ(v->pending_band->x1, kStrip.x1);
    }
  }
  EXPECT_FALSE(timeline_scrubber_view({{}, 0, 10, true, 0, nullptr}, kStrip)) << "no frames: no strip";
}

TEST(ScrubberView, HourLabelsKeepTheirDistancesInEitherClock) {
  // Three hours of five-minute frames from 19:55Z: 36 slots of 25 px.
  const auto keys = time_keys(sys_days{2024y / May / 20} + 19h + 55min, 5min, 36);
  const auto utc = timeline_scrubber_view({keys, 0, 10, false, 0, nullptr}, kStrip);
  ASSERT_TRUE(utc);
  std::vector<std::string> texts;
  // Far enough left that the first label passes the gap check without a case of its own.
  float last = -1e9f;
  for (const auto& l : utc->labels) {
    texts.push_back(l.text);
    EXPECT_GE(l.x - last, kScrubberLabelGap);
    EXPECT_GE(l.x - kScrubberLabelEdge, kStrip.x0);
    EXPECT_LE(l.x + kScrubberLabelEdge, kStrip.x1);
    last = l.x;
  }
  // 19Z sits 12.5 px from the left end: no label; 20Z, 21Z and 22Z each 300 px apart.
  EXPECT_EQ(texts, (std::vector<std::string>{"20Z", "21Z", "22Z"}));
  // 20:00Z is the second key, so its label stands at the centre of slot 1: 100 + 1.5 x 25 = 137.5.
  EXPECT_NEAR(utc->labels[0].x, scrubber_slot_x(kStrip, 36, 1), 1e-3);

  // Chicago is five hours behind UTC in May, so the same three slots read 3, 4 and 5 PM. The hours
  // change on the same frames in both clocks, which keeps the distances equal.
  const auto* chicago = date::locate_zone("America/Chicago");
  const auto local = timeline_scrubber_view({keys, 0, 10, false, 0, chicago}, kStrip);
  ASSERT_TRUE(local);
  texts.clear();
  for (const auto& l : local->labels) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"3 PM", "4 PM", "5 PM"}));

  // Unreadable keys get a tick, no label, and leave the remembered hour alone.
  std::vector<std::string> odd = {"KLOT20240520_2", "KLOT2024052x_200000", "KLOT20240520_200000_V06",
                                  "KLOT20240520_20x000", "KLOT20240520_205500_V06"};
  // Five slots of 200 px. The third key, at x = 500, brings in 20Z. The key at 20:55 is in the
  // same hour and gets no second label, even with an unreadable key between them; had that key
  // reset the remembered hour, 20Z would appear twice.
  const auto v = timeline_scrubber_view({odd, 0, 10, false, 0, nullptr}, {0, 0, 1000, 34});
  ASSERT_TRUE(v);
  EXPECT_EQ(v->ticks.size(), 5u);
  ASSERT_EQ(v->labels.size(), 1u);
  EXPECT_EQ(v->labels[0].text, "20Z");
}

// At a UI scale of 2 the strip's hour labels are drawn twice as large as at
// 1, as the control row's text above them is, inside a strip grown with
// them, and spaced for their width; at 1 they stay as they were.
TEST(ScrubberView, HourLabelsFollowTheInterfacesZoom) {
  const auto keys = time_keys(sys_days{2024y / May / 20} + 19h + 55min, 5min, 36);
  struct Drawn {
    float label_height = 0, text_height = 0;
    std::size_t labels = 0;
  };
  // Each zoom gets a harness of its own, because ScaleAllSizes multiplies the style it finds and a
  // second call on the same style would compound.
  const auto drawn_at = [&](float zoom) {
    test_support::UiHarness ui;
    ImGui::GetStyle().ScaleAllSizes(zoom);
    ImGui::GetIO().FontGlobalScale = zoom;
    // The inputs carry the zoom separately from ImGui's style and font scale: the view computes
    // label size and spacing from it and does not read ImGui, so all three have to agree here.
    ScrubberInputs in{keys, 0, 10, false, 0, nullptr};
    in.zoom = zoom;
    const auto draw = [&] {
      ImGui::SetNextWindowPos({100, 300});
      // A height of 0 lets ImGui fit the window to its content, so a taller strip at scale 2 is
      // not clipped by the test itself.
      ImGui::SetNextWindowSize({900 * zoom, 0});
      ImGui::Begin("scrubber");
      note_window("scrubber");
      (void)show_timeline_scrubber(ScrubberControls{}, in);
      ImGui::End();
    };
    // An automatically sized window knows its content's size after one frame, so positions are
    // read after the second.
    ui.frame(draw);
    ui.frame(draw);
    Drawn d;
    const auto strip = ui.find("scrubber", "timeline strip");
    const auto title = ui.find("scrubber", "frame label");  // the row's text
    // The lambda returns a value, and gtest's ASSERT macros compile in void functions only; hence
    // an EXPECT followed by an early return with what was gathered so far.
    EXPECT_TRUE(strip && title);
    if (!strip || !title) return d;
    d.text_height = title->max_y - title->min_y;
    for (const char* hour : {"20Z", "21Z", "22Z"}) {
      const auto label = ui.find("scrubber", hour);
      // A missing hour is skipped here and shows up in the count, which is asserted to be 3 for
      // both scales.
      if (!label) continue;
      ++d.labels;
      d.label_height = label->max_y - label->min_y;
      // A label that grew while the strip did not would stick out above or below it.
      EXPECT_GE(label->min_y, strip->min_y) << hour;
      EXPECT_LE(label->max_y, strip->max_y) << hour;
    }
    return d;
  };
  const Drawn one = drawn_at(1), two = drawn_at(2);
  ASSERT_EQ(one.labels, 3u);
  ASSERT_EQ(two.labels, 3u);
  EXPECT_NEAR(two.label_height, 2 * one.label_height, 1.0f);
  // Beside the row's text, as at scale 1.
  EXPECT_NEAR(two.label_height / two.text_height, one.label_height / one.text_height, 0.05f);
  // The view's spacing grows with the labels: on a strip of 450, 21Z and
  // 22Z stand 150 apart, room for two labels at scale 1, too little for two
  // of twice the width (20Z is too near the end at either).
  ScrubberInputs narrow{keys, 0, 10, false, 0, nullptr};
  // On 450 px the 36 slots are 12.5 px wide, so 20Z, 21Z and 22Z fall at 18.75, 168.75 and 318.75.
  narrow.zoom = 1;
  const auto at_one = timeline_scrubber_view(narrow, {0, 0, 450, 34});
  ASSERT_TRUE(at_one);
  EXPECT_EQ(at_one->labels.size(), 2u);
  EXPECT_FLOAT_EQ(at_one->label_size, 11);
  narrow.zoom = 2;
  const auto at_two = timeline_scrubber_view(narrow, {0, 0, 450, 68});
  ASSERT_TRUE(at_two);
  EXPECT_EQ(at_two->labels.size(), 1u);
  EXPECT_FLOAT_EQ(at_two->label_size, 22);
  // The track's distance from the strip's bottom doubles too, from 12 to 24.
  EXPECT_FLOAT_EQ(at_two->track_top, 68 - 24);
}

TEST(ScrubberSeek, PointerToSlotAndWhatTheSeekDoes) {
  struct Case {
    std::size_t slots;
    float x;
    std::size_t k;
  };
  // Twelve slots on this strip are 75 px wide, so the first border is at x = 175 and 550 falls in
  // slot (550 - 100) / 75 = 6. The right edge itself would compute to 12 and is held to 11; points
  // left of the strip and a NaN give slot 0, so the result can be used as an index.
  const Case cases[] = {{1, 100, 0},     {1, 999, 0},   {12, 1000, 11},  {12, 5000, 11}, {12, -50, 0},
                        {12, 174.9f, 0}, {12, 175.1f, 1}, {12, 550, 6},  {12, std::nanf(""), 0}};
  for (const auto& c : cases) EXPECT_EQ(scrubber_seek_index(kStrip, c.slots, c.x), c.k) << c.slots << " " << c.x;

  Pane p;
  p.frame_keys = time_keys(sys_days{2024y / May / 20} + 20h, 5min, 10);
  // Ten loaded frames have slots 0 to 9, and the two pending ones extend the range a seek may
  // reach to 11.
  p.pending_frames = 2;
  p.frame_cursor = 4;
  p.playing = true;
  p.live = true;
  // A seek to another slot stops playback, and live is worked out anew from the slot reached: on
  // for 9, the newest loaded frame, off for the pending slot 11.
  apply_scrubber_outcome_to_pane(p, {.seek = 11}, 10);
  EXPECT_EQ(p.frame_cursor, 11u);
  EXPECT_FALSE(p.playing);
  EXPECT_FALSE(p.live) << "a pending slot is not the newest frame";
  apply_scrubber_outcome_to_pane(p, {.seek = 9}, 10);
  EXPECT_TRUE(p.live) << "the last loaded frame follows live again";
  // Playback is switched on again so that the next two calls can tell a seek that changes nothing
  // from a step that stops it.
  p.playing = true;
  apply_scrubber_outcome_to_pane(p, {.seek = 9}, 10);
  EXPECT_TRUE(p.playing) << "a seek onto the current slot changes nothing";
  // Stepping back from 9 leaves the newest frame, so live goes off along with playback.
  apply_scrubber_outcome_to_pane(p, {.button = ScrubberButton::Previous}, 10);
  EXPECT_EQ(p.frame_cursor, 8u);
  EXPECT_FALSE(p.live);
  EXPECT_FALSE(p.playing);
  // Going live lands on the newest loaded frame, 9, and not on slot 11, though two frames are
  // still pending.
  apply_scrubber_outcome_to_pane(p, {.go_live = true}, 10);
  EXPECT_EQ(p.frame_cursor, 9u);
  EXPECT_TRUE(p.live);
}

// Play on the newest frame plays the loop and keeps it going; from an older
// frame it plays on as the Loop switch says.
TEST(ScrubberPlay, AtTheNewestFrameTheLoopRuns) {
  struct Case {
    std::size_t cursor;
    bool live;
    bool looping_after;
  };
  // The second row has live off and still loops: what counts is that the cursor stands on the
  // newest frame, not the live flag. From frame 4 the switch stays as it was set, off.
  const Case cases[] = {{9, true, true}, {9, false, true}, {4, false, false}};
  for (const auto& c : cases) {
    Pane p;
    p.frame_keys = time_keys(sys_days{2024y / May / 20} + 20h, 5min, 10);
    p.frame_cursor = c.cursor;
    p.live = c.live;
    p.looping = false;
    apply_scrubber_outcome_to_pane(p, {.button = ScrubberButton::Play}, 10);
    EXPECT_TRUE(p.playing) << c.cursor;
    EXPECT_EQ(p.looping, c.looping_after) << c.cursor;
    EXPECT_LT(p.frame_cursor, 9u) << "the loop starts before the newest frame";
    // The button is a toggle, so a second press pauses.
    apply_scrubber_outcome_to_pane(p, {.button = ScrubberButton::Play}, 10);
    EXPECT_FALSE(p.playing) << c.cursor;
  }
}

TEST(ScrubberHandOffTexts, AgesWidthsFreshnessAndRain) {
  // At most two units are shown and the rest is cut off, so 61 s is 1m. Past a year the text turns
  // to a decimal: 400 days over 365 is about 1.1y. A negative age is held to 0s.
  const std::pair<std::int64_t, const char*> ages[] = {{59, "59s"},     {61, "1m"},        {3 * 3600 + 300, "3h5m"},
                                                      {3 * 86400, "3d"}, {400 * 86400, "1.1y"}, {-5, "0s"}};
  for (const auto& [a, text] : ages) EXPECT_EQ(scan_age_text(a), text) << a;
  // The width is the pane's less 160, held between 420 and 900: 1000 gives 840, 2000 gives 900 and
  // 500 is raised to 420. In a pane of 400 that minimum would not fit, so it gives way to the
  // pane's width less 16, 384.
  const std::pair<float, float> widths[] = {{500, 420}, {400, 384}, {2000, 900}, {1000, 840}};
  for (const auto& [w, want] : widths) EXPECT_FLOAT_EQ(scrubber_width(w), want) << w;
  const sys_seconds now{seconds{1'700'000'000}};
  // Fresh ends just before 15 minutes, 900 s being out already. A scan dated ahead of the clock
  // counts as fresh.
  EXPECT_TRUE(scan_is_fresh(now - 899s, now));
  EXPECT_FALSE(scan_is_fresh(now - 900s, now));
  EXPECT_TRUE(scan_is_fresh(now + 5s, now));
  // The soonest arrival wins, wherever it stands in the list, and of two equal ones the first
  // listed. 7.4 minutes is shown as 7.
  const ScrubberRainArrival rain[] = {{"Joliet", 12}, {"Aurora", 7.4f}, {"Elgin", 7.4f}};
  EXPECT_EQ(rain_chip_text(rain), "🌧 Aurora ~7 min");
  EXPECT_FALSE(rain_chip_text({}));
}

TEST(ArchiveDayRow, StepsAndPicksOnTheUtcCalendar) {
  const year_month_day today = 2024y / May / 20;
  // The second member is the live flag. Stepping back clears it, and the calendar supplies the
  // leap day: March 1 goes to February 29 in 2024 and to February 28 in 2023.
  EXPECT_EQ(archive_day_back({2024y / March / 1, true}), (ArchiveDayChoice{2024y / February / 29, false}));
  EXPECT_EQ(archive_day_back({2023y / March / 1, false}), (ArchiveDayChoice{2023y / February / 28, false}));
  EXPECT_EQ(archive_day_back({1991y / June / 5, false}), (ArchiveDayChoice{1991y / June / 4, false}))
      << "the caret steps below the calendar's first day";
  EXPECT_EQ(archive_day_forward({2023y / December / 31, false}, today), (ArchiveDayChoice{2024y / January / 1, false}));
  EXPECT_EQ(archive_day_forward({2024y / May / 19, false}, today), (ArchiveDayChoice{2024y / May / 20, false}))
      << "stepping onto today leaves live off";
  // On today there is no next day, so the result is empty rather than the same day again.
  EXPECT_FALSE(archive_day_forward({2024y / May / 20, true}, today));
  // A picked day is held between June 5, 1991 and today. Unlike a step forward onto today, a pick
  // that ends on today, a future day included, turns live on.
  EXPECT_EQ(archive_day_pick(1990y / January / 1, today), (ArchiveDayChoice{1991y / June / 5, false}));
  EXPECT_EQ(archive_day_pick(2024y / May / 21, today), (ArchiveDayChoice{today, true}));
  EXPECT_EQ(archive_day_pick(today, today), (ArchiveDayChoice{today, true}));
  EXPECT_EQ(archive_day_pick(2011y / April / 27, today), (ArchiveDayChoice{2011y / April / 27, false}));
}

TEST(LoopSettingsLimits, TypedValuesPastTheLimitsNeverReachThePane) {
  // The window is held to 1 through 30 frames.
  const std::pair<std::uint64_t, std::uint64_t> windows[] = {{0, 1}, {1, 1}, {12, 12}, {1'000'000'000, 30}};
  for (const auto& [in, out] : windows) EXPECT_EQ(live_loop_window(in), out) << in;
  // Finite speeds are held to 1 through 15. Infinity and NaN become 5, so an infinite speed does
  // not turn into the upper limit.
  const std::pair<float, float> speeds[] = {{0, 1}, {-3, 1}, {7.5f, 7.5f}, {99, 15},
                                            {std::numeric_limits<float>::infinity(), 5}, {std::nanf(""), 5}};
  // NaN compares false with both limits and would pass through a plain clamp, so it needs a case
  // of its own.
  for (const auto& [in, out] : speeds) EXPECT_EQ(clamp_loop_speed(in), out) << in;
  Pane p;
  // The pane's own rate is unusable here; the view still offers 5, and the apply stores a typed 0
  // as 1.
  p.frame_rate = std::nanf("");
  p.selected_day = 2024y / May / 20;
  EXPECT_EQ(loop_settings_view(p, 1'000'000'000, base::clock().now()).live_loop_frames, 30u);
  // The view's lower limit is 2 frames, while live_loop_window alone allows 1.
  EXPECT_EQ(loop_settings_view(p, 0, base::clock().now()).live_loop_frames, 2u);
  EXPECT_EQ(loop_settings_view(p, 0, base::clock().now()).speed, 5.0f);
  apply_loop_settings_to_pane(p, {.speed = 0.0f});
  EXPECT_EQ(p.frame_rate, 1.0f);
  // The live window of a refreshed frame list is held to 30 as well.
  Timeline t;
  t.live = true;
  t.playing = true;
  t.live_window = static_cast<std::size_t>(live_loop_window(1'000'000'000));
  std::vector<std::string> keys = time_keys(sys_days{2024y / May / 20}, 5min, 50);
  // The cursor stands before the live window, so the refresh cannot simply leave it where it was.
  t.current = 3;
  // Thirty of fifty keys are kept in the loop, so the window's first frame is 50 - 30 = 20.
  EXPECT_EQ(refresh_timeline_window(t, keys, "KLOT"), 20u);
}

// The fixture holds one pane on its newest frame, 20:45Z, following live. Tests change the app's
// state and run draw() for as many frames as they need; the state carries over from frame to
// frame, as do the effects of clicks.
struct TimePhase : ::testing::Test {
  test_support::UiHarness ui{1280, 800};
  TestRecord app{{.panes = {"KLOT"}}};
  RecordingActionHost host;
  void SetUp() override {
    app.panes[0].frame_keys = time_keys(sys_days{2024y / May / 20} + 20h, 5min, 10);
    app.panes[0].frame_cursor = 9;
    app.panes[0].live = true;
    app.panes[0].selected_day = 2024y / May / 20;
  }
  test_support::UiHarness::Draw draw() {
    return [this] {
      // The windows add their rectangles while drawing, so the list is emptied per frame;
      // otherwise three frames would leave three rectangles where the strip test asserts one.
      app.map_overlay_rects.clear();
      FrameInput in;
      in.ui_time = 10.0;
      FrameOutcome out;
      // The context refers to in and out, which live on this frame's stack, so it is used within
      // the frame and not kept.
      FrameContext c{.app = app, .in = in, .out = out, .host = host};
      run_phase_rows(c, kTimeWindowRows);
    };
  }
};

TEST_F(TimePhase, TheStripSeeksAndBlocksTheMap) {
  // A window sized to its content is placed from the second frame on.
  for (int i = 0; i < 3; ++i) ui.frame(draw());
  const auto strip = ui.find(kScrubberWindow, "timeline strip");
  ASSERT_TRUE(strip);
  const auto named = ui.find(kScrubberWindow, "Timeline, frame 10 of 10");
  ASSERT_TRUE(named);
  // The accessible name counts frames from 1, so cursor 9 reads as frame 10. It has to lie on the
  // strip itself, hence the shared left edge.
  EXPECT_EQ(named->min_x, strip->min_x);
  // Bottom centre, as wide as the hand-off asks (1280 - 160 = 1120, held to 900).
  EXPECT_NEAR((strip->min_x + strip->max_x) / 2, 640, 2);
  EXPECT_GT(strip->min_y, 600);
  ASSERT_EQ(app.map_overlay_rects.size(), 1u);
  // The strip's own middle has to be inside the rectangle, as that is where a click would
  // otherwise reach the map beneath.
  EXPECT_TRUE(app.map_overlay_rects[0].contains((strip->min_x + strip->max_x) / 2, strip->min_y + 5));
  app.panes[0].playing = true;
  // 0.02 of the width over ten slots is 0.2 of a slot, which falls in slot 0. The click goes
  // through the whole path: the strip's seek, then the apply to the pane.
  ASSERT_TRUE(ui.click_at("timeline strip", 0.02f, draw()));
  EXPECT_EQ(app.panes[0].frame_cursor, 0u);
  EXPECT_FALSE(app.panes[0].live);
  EXPECT_FALSE(app.panes[0].playing);
  // Off the newest frame the badge changes from live to the frame's date, and it is this badge
  // that is clicked below to return.
  EXPECT_EQ(ui.find(kScrubberWindow, "ARCHIVE 05/20").has_value(), true);
  ASSERT_TRUE(ui.click("Next frame", draw()));
  EXPECT_EQ(app.panes[0].frame_cursor, 1u);
  EXPECT_TRUE(ui.find(kScrubberWindow, "Timeline, frame 2 of 10"));
  // Play from frame 1 is not a start on the newest frame, so the cursor is free to move before the
  // badge is pressed.
  ASSERT_TRUE(ui.click("Play", draw()));
  EXPECT_TRUE(app.panes[0].playing);
  ASSERT_TRUE(ui.click("ARCHIVE 05/20", draw()));
  EXPECT_TRUE(app.panes[0].live) << "the badge goes live";
  EXPECT_EQ(app.panes[0].frame_cursor, 9u);
}

TEST_F(TimePhase, TheRowNamesTheFrameOnScreen) {
  // 20:00Z .. 20:45Z on May 20 in five-minute steps; the radar's clock is CDT.
  Pane& p = app.panes[0];
  const sys_seconds newest = sys_days{2024y / May / 20} + 20h + 45min;
  // The wall clock is set 90 s past the newest scan, which the row shows as 1m.
  app.frame_times.wall = time_point_cast<milliseconds>(newest + 90s);
  p.scan = std::make_shared<PaneScan>();
  p.radar_on_map = true;  // the time phase alone: the map has drawn the volume
  // The row's age comes from the scan, not from the key, so cursor and scan time are moved
  // together: cursor 3 is six steps of five minutes, 30 minutes, before the newest.
  const auto show = [&](std::size_t cursor) {
    p.frame_cursor = cursor;
    p.scan->time = time_point_cast<milliseconds>(newest - 5min * static_cast<int>(9 - cursor));
    for (int i = 0; i < 2; ++i) ui.frame(draw());
  };
  show(9);
  EXPECT_TRUE(ui.find(kScrubberWindow, "LIVE"));
  EXPECT_TRUE(ui.find(kScrubberWindow, "· 1m ago"));
  // The live loop on its oldest frames is not live, and ages with the frame.
  p.playing = true;
  show(3);
  EXPECT_FALSE(ui.find(kScrubberWindow, "LIVE"));
  EXPECT_TRUE(ui.find(kScrubberWindow, "LOOP"));
  // 30 minutes back plus the clock's 90 s is 31.5 minutes, cut to 31. pane.live is still set here,
  // so the badge goes by the frame on screen.
  EXPECT_TRUE(ui.find(kScrubberWindow, "· 31m ago"));
  // A volume dated ahead of the clock says so.
  app.frame_times.wall = time_point_cast<milliseconds>(newest - 3min);
  // Playback is still on, yet the newest frame reads LIVE and not LOOP.
  show(9);
  EXPECT_TRUE(ui.find(kScrubberWindow, "LIVE"));
  EXPECT_TRUE(ui.find(kScrubberWindow, "· 3m ahead of the clock"));
}

TEST_F(TimePhase, LoopSettingsFirstFrameAndLoopBox) {
  app.panes[0].playing = true;
  // The outcome is applied after End, so the changed pane is first seen by the next frame's view.
  const auto body = [this] {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::Begin("loop settings test");
    const auto o = show_loop_settings(loop_settings_view(app.panes[0], app.settings.live_loop_frames, base::clock().now()));
    ImGui::End();
    apply_loop_settings_to_pane(app.panes[0], o);
  };
  // One frame is drawn first so that the button has a place on screen to be clicked.
  ui.frame(body);
  ASSERT_TRUE(ui.click("⏮", body));
  EXPECT_EQ(app.panes[0].frame_cursor, 0u);
  EXPECT_FALSE(app.panes[0].live);
  EXPECT_FALSE(app.panes[0].playing);
  ASSERT_TRUE(ui.click("Loop", body));
  EXPECT_TRUE(app.panes[0].looping);
  // Changing the day sets reload besides selected_day, since the frames listed belong to the old
  // day.
  ASSERT_TRUE(ui.click("day back", body));
  EXPECT_EQ(app.panes[0].selected_day, 2024y / May / 19);
  EXPECT_TRUE(app.panes[0].reload) << "a new day is listed";
}

// The nowcast's lead stands at the end of the row while the layer moves
// echoes on the active pane, with what it rests on as its hover.
TEST_F(TimePhase, TheNowcastNoteStandsInTheRowWithItsHover) {
  const std::string note = "◈ NOWCAST +30 min";
  const std::string hover = "Estimated from storm motion — rough for backbuilding storms";
  // Without a scan there is no note, as the last check shows, so the pane needs one before the
  // cases mean anything.
  app.panes[0].scan = std::make_shared<PaneScan>();
  app.nowcast_minutes = 30;
  // A new overlay state is made per call so that an entry left by an earlier case cannot satisfy a
  // later one. Pane and lead are both part of the key, and 0 points stores an entry that is
  // present but empty.
  const auto moving = [this](std::size_t pane, std::uint8_t minutes, std::size_t points) {
    app.radar_overlays = std::make_shared<RadarOverlayState>();
    NowcastKey key;
    key.volume.pane = pane;
    key.minutes = minutes;
    app.radar_overlays->nowcast.emplace(key, std::vector<NowcastPoint>(points, NowcastPoint{-88, 41, {}}));
  };
  // The note depends on four things at once: the layer is on, the entry is for the active pane,
  // its lead equals the 30 minutes asked for and it holds at least one point. Each row after the
  // first breaks one of them.
  struct Case {
    const char* name;
    bool layer_on;
    std::size_t pane;
    std::uint8_t minutes;
    std::size_t points;
    bool shown;
  };
  const Case cases[] = {
      {"echoes moved on the active pane", true, 0, 30, 3, true},
      {"the layer off", false, 0, 30, 3, false},
      {"no echo strong enough to move", true, 0, 30, 0, false},
      {"another pane's echoes", true, 1, 30, 3, false},
      {"worked out for another lead", true, 0, 45, 3, false},
  };
  for (const Case& c : cases) {
    overlay_on(app.overlays, OverlayKind::Nowcast) = c.layer_on;
    moving(c.pane, c.minutes, c.points);
    // The hand-off is asked directly, without drawing, so a failure here lies in the choice and
    // not in the layout.
    const auto got = scrubber_hand_off(app, app, app, 1280).controls.extrapolation_note;
    EXPECT_EQ(got, c.shown ? std::optional(note) : std::nullopt) << c.name;
  }
  overlay_on(app.overlays, OverlayKind::Nowcast) = true;
  // The last row left an entry for 45 minutes, which would keep the note away.
  moving(0, 30, 3);
  for (int i = 0; i < 3; ++i) ui.frame(draw());
  const auto drawn = ui.find(kScrubberWindow, note);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(ui.items_past_side_edges(kScrubberWindow), std::vector<std::string>{});
  EXPECT_FALSE(ui.find(hover)) << "no hover before the pointer comes";
  ui.mouse_to((drawn->min_x + drawn->max_x) / 2, (drawn->min_y + drawn->max_y) / 2);
  // The pointer has to rest on the note for further frames before its hover is drawn.
  for (int i = 0; i < 3; ++i) ui.frame(draw());
  EXPECT_TRUE(ui.find(hover));
  // A row with no room left puts the note whole under it.
  test_support::UiHarness narrow{580, 800};
  // A pane 580 wide gives the row 580 - 160 = 420, the minimum width. The same app state is drawn
  // in both harnesses, so the difference comes from the room alone.
  for (int i = 0; i < 3; ++i) narrow.frame(draw());
  const auto under = narrow.find(kScrubberWindow, note);
  const auto play = narrow.find(kScrubberWindow, "Play");
  ASSERT_TRUE(under && play);
  // The note's top is no higher than the button's bottom, which means a line of its own and not an
  // overlap.
  EXPECT_GE(under->min_y, play->max_y);
  EXPECT_EQ(narrow.items_past_side_edges(kScrubberWindow), std::vector<std::string>{});
  app.panes[0].scan.reset();
  EXPECT_FALSE(scrubber_hand_off(app, app, app, 1280).controls.extrapolation_note) << "no scan, nothing moved";
}

TEST(GoesBar, FrameChoiceAndButtons) {
  SatelliteTimeState s;
  const base::UtcTime t0{sys_days{2024y / May / 20} + 20h};
  s.times = {t0, t0 + 10min, t0 + 20min, t0 + 30min};
  // Without a pick and without following the radar the bar shows the newest frame, index 3 of 0 to
  // 3. Next and latest are then false, as there is nothing newer to go to.
  auto v = goes_bar_view(s, std::nullopt, nullptr);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->index, 3u);
  EXPECT_TRUE(v->previous);
  EXPECT_FALSE(v->next);
  EXPECT_FALSE(v->latest);
  EXPECT_EQ(v->time_label, "20:30:00Z");
  // A click works from the view it is given, so the view is built anew for the next one; two steps
  // back go from 3 over 2 to 1.
  apply_goes_bar_click(s, *v, GoesBarClick::Previous);
  apply_goes_bar_click(s, *goes_bar_view(s, std::nullopt, nullptr), GoesBarClick::Previous);
  EXPECT_EQ(s.pick, std::optional<std::size_t>(1));
  apply_goes_bar_click(s, *goes_bar_view(s, std::nullopt, nullptr), GoesBarClick::Next);
  EXPECT_EQ(s.pick, std::optional<std::size_t>(2)) << "pinned at n - 2";
  // From index 2 the next frame is the newest, and the pick is cleared instead of being set to 3.
  // A pick of 3 would stay on that frame when a newer one is added.
  apply_goes_bar_click(s, *goes_bar_view(s, std::nullopt, nullptr), GoesBarClick::Next);
  EXPECT_FALSE(s.pick) << "stepping onto the newest follows the newest";
  // Following the radar: a matching frame is shown, none matching shows the latest.
  apply_goes_bar_click(s, *goes_bar_view(s, std::nullopt, nullptr), GoesBarClick::RadarTime);
  EXPECT_TRUE(s.follows_radar);
  EXPECT_EQ(goes_bar_view(s, t0 + 10min, nullptr)->index, 1u);
  // One minute off is no match, and the nearest frame is not taken; the bar falls back to the
  // newest, index 3.
  EXPECT_EQ(goes_bar_view(s, t0 + 11min, nullptr)->index, 3u);
  // latest is true although index 3 is the newest: the bar still follows the radar, so the way
  // back to following the newest stays open.
  EXPECT_TRUE(goes_bar_view(s, t0 + 11min, nullptr)->latest);
  // One frame: both steps disabled.
  SatelliteTimeState one;
  one.times = {t0};
  // With a single frame the first and the last are the same, so neither direction has a target.
  v = goes_bar_view(one, std::nullopt, nullptr);
  EXPECT_FALSE(v->previous);
  EXPECT_FALSE(v->next);
  // No frames at all gives no bar, where a single frame still gives one.
  EXPECT_FALSE(goes_bar_view(SatelliteTimeState{}, std::nullopt, nullptr));
}

TEST(GoesBar, AShorterListDropsAPinPastItsEnd) {
  SatelliteTimeState s;
  const base::UtcTime t0{sys_days{2024y / May / 20} + 20h};
  s.times = {t0, t0 + 10min, t0 + 20min, t0 + 30min};
  s.pick = 2;
  s.results = base::make_channel<SatelliteTimes>();
  // The channel stands in for the loader. The pick of 2 was good for four frames and is the first
  // index past the end of two, so draining the list has to drop it.
  s.results->send({t0, t0 + 10min});
  drain_satellite_times(s);
  EXPECT_EQ(s.times.size(), 2u);
  EXPECT_FALSE(s.pick);
  // Even a pin left past the end is read as none.
  s.pick = 7;
  // The view does its own range check and does not lean on the drain: a pick of 7 over two frames
  // shows the newest, index 1, and latest is false as if there were no pick.
  EXPECT_EQ(goes_bar_view(s, std::nullopt, nullptr)->index, 1u);
  EXPECT_FALSE(goes_bar_view(s, std::nullopt, nullptr)->latest);
}

TEST_F(TimePhase, TheGoesBarShowsOnAGoesBasemapAndPicksFrames) {
  const base::UtcTime t0{sys_days{2024y / May / 20} + 20h};
  app.satellite.times = {t0, t0 + 10min, t0 + 20min};
  ui.frame(draw());
  EXPECT_FALSE(ui.find(kGoesBarWindow, "goes previous")) << "not on a GOES basemap";
  // The bar follows the pane's basemap. The satellite times were filled in before the first frame,
  // so its absence there was due to the basemap alone.
  app.panes[0].basemap = BasemapKind::goes_east;
  for (int i = 0; i < 3; ++i) ui.frame(draw());
  ASSERT_TRUE(ui.click("goes previous", draw()));
  EXPECT_EQ(app.satellite.pick, std::optional<std::size_t>(1));
  // Following the radar and a picked frame exclude each other, so this click clears the pick of 1
  // made just above.
  ASSERT_TRUE(ui.click("⟲ radar time", draw()));
  EXPECT_TRUE(app.satellite.follows_radar);
  EXPECT_FALSE(app.satellite.pick);
  // Latest ends the following; with the pick already empty, the bar is back to showing the newest
  // frame.
  ASSERT_TRUE(ui.click("Latest", draw()));
  EXPECT_FALSE(app.satellite.follows_radar);
}

}  // namespace
}  // namespace gustline
