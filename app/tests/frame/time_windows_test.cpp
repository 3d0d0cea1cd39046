// The Event Library and Chase Replay on the record (jumps, bookmarks added
// and deleted, playback at the offered speeds, seeks), and the capture step:
// screenshots delivered to their purpose one at a time, the loop recorder's
// frames, and files that survive a failed write.

#include "app/frame/phases.hpp"
#include "app/tests/frame/phase_walk.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <imgui.h>

#include "app/frame/captures.hpp"
#include "app/frame/menu_rows.hpp"
#include "app/pane/pane_layout.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/render/mercator.hpp"
#include "app/state/app.hpp"
#include "app/tests/actions/recording_host.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/event_library/event_library_state.hpp"
#include "app/ui/ui_state.hpp"
#include "base/fs.hpp"
#include "base/runtime.hpp"
#include "test-support/file_size_limit.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

struct TimeWindows : ::testing::Test {
  test_support::UiHarness ui{1280, 900};
  TestRecord app{{.panes = {"KLOT"}}};
  RecordingActionHost host;
  double ui_time = 100.0;
  test_support::UiHarness::Draw draw() {
    return [this] {
      app.map_overlay_rects.clear();
      FrameInput in;
      in.ui_time = ui_time;
      FrameOutcome out;
      FrameContext c{.app = app, .in = in, .out = out, .host = host};
      run_phase_rows(c, kTimeWindowRows);
    };
  }
};

TEST(FamousEvents, TheTableAndItsJumps) {
  const auto events = famous_events();
  ASSERT_EQ(events.size(), 8u);
  for (const auto& e : events) {
    const EventJump j = famous_event_jump(e);
    EXPECT_TRUE(j.time) << e.name;
    EXPECT_EQ(j.replay_minutes, 60) << e.name;
    EXPECT_EQ(j.zoom, e.name.starts_with("Hurricane") ? 7 : 9) << e.name;
    EXPECT_EQ(j.site.size(), 4u);
  }
  EXPECT_EQ(events[0].name, "Moore, OK EF5 tornado");
  EXPECT_EQ(events[7].name, "Hurricane Ian landfall");
}

TEST(Bookmarks, PositionTimeAndReplayTexts) {
  struct Case {
    double x, y;
    std::optional<std::int64_t> t;
    std::uint16_t span;
    double lon, lat;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {0.5, 0.5, std::nullopt, 0, 0, 0, std::nullopt},
      {0.0, 0.5, 1'368'000'000, 0, -180, 0, "· archive"},
      {0.25, 0.25, 1'368'000'000, 60, -90, 66.51326044311186, "· 60 min replay"},
  };
  for (const auto& c : cases) {
    const Bookmark b{"B", "KTLX", c.x, c.y, 9, c.t, c.span};
    const EventJump j = bookmark_jump(b);
    EXPECT_NEAR(j.lon, c.lon, 1e-9);
    EXPECT_NEAR(j.lat, c.lat, 1e-9);
    EXPECT_EQ(j.time.has_value(), c.t.has_value());
    if (c.t) {
      EXPECT_EQ(floor<seconds>(*j.time).time_since_epoch().count(), *c.t);
    }
    EXPECT_EQ(bookmark_replay_text(b), c.text);
  }
  // Seconds past the calendar's range open without a time.
  EXPECT_FALSE(bookmark_jump({"B", "KTLX", 0.5, 0.5, 9, std::numeric_limits<std::int64_t>::max(), 0}).time);
  // The view's bookmark: numbered after the list, timed by the shown volume's key.
  const auto b = bookmark_of_view("KLOT", "KLOT20220317_000842_V06", 0.2, 0.3, 8, 60, 2);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->name, "Bookmark 3");
  EXPECT_EQ(b->time_secs, sys_seconds{sys_days{2022y / March / 17} + 8min + 42s}.time_since_epoch().count());
  EXPECT_FALSE(bookmark_of_view("KLOT", "KLOT20220317_0008", 0.2, 0.3, 8, 0, 0)->time_secs);
  EXPECT_FALSE(bookmark_of_view("KLOT", "KLOTabcd0317_000842", 0.2, 0.3, 8, 0, 0)->time_secs);
  EXPECT_FALSE(bookmark_of_view(std::nullopt, "KLOT20220317_000842_V06", 0.2, 0.3, 8, 0, 0));
}

TEST_F(TimeWindows, TheMooreRowJumpsWithItsReplay) {
  app.ui->event_library->open = true;
  ui.frame(draw());
  ASSERT_TRUE(ui.click("jump Moore, OK EF5 tornado", draw()));
  const Pane& p = app.panes[0];
  EXPECT_EQ(p.site, std::optional<std::string>("KTLX"));
  EXPECT_NEAR(p.center_x, mercator_x(-97.48), 1e-12);
  EXPECT_NEAR(p.center_y, mercator_y(35.34), 1e-12);
  EXPECT_EQ(p.zoom, 9);
  EXPECT_FALSE(p.live);
  EXPECT_EQ(p.selected_time, base::SysTime{sys_days{2013y / May / 20} + 20h});
  EXPECT_EQ(p.span_min, 60);
  EXPECT_TRUE(overlay_on(app.overlays, OverlayKind::Alerts));
  EXPECT_TRUE(overlay_on(app.overlays, OverlayKind::StormReports));
  EXPECT_EQ(host.warning_refreshes, 1) << "the warnings in view are rebuilt";
}

TEST_F(TimeWindows, BookmarksAreAddedNumberedAndDeleted) {
  app.ui->event_library->open = true;
  auto scan = std::make_shared<PaneScan>();
  scan->name = "KLOT20220317_000842_V06";
  app.panes[0].scan = scan;
  ui.frame(draw());
  ASSERT_TRUE(ui.click("🔖 Bookmark current view", draw()));
  ASSERT_TRUE(ui.click("▶ Save as replay", draw()));
  ASSERT_TRUE(ui.click("▶ Save as replay", draw()));
  ASSERT_EQ(app.settings.bookmarks.size(), 3u);
  EXPECT_EQ(app.settings.bookmarks[0].span_min, 0);
  EXPECT_EQ(app.settings.bookmarks[1].span_min, 60);
  ASSERT_TRUE(ui.click("delete Bookmark 2", draw()));
  ASSERT_TRUE(ui.click("🔖 Bookmark current view", draw()));
  ASSERT_EQ(app.settings.bookmarks.size(), 3u);
  EXPECT_EQ(app.settings.bookmarks[1].name, "Bookmark 3");
  EXPECT_EQ(app.settings.bookmarks[2].name, "Bookmark 3") << "numbered after the count, as the list was";
  // A live pane gives a bookmark without a time; opening it goes live.
  app.panes[0].scan.reset();
  ASSERT_TRUE(ui.click("🔖 Bookmark current view", draw()));
  EXPECT_FALSE(app.settings.bookmarks.back().time_secs);
  app.panes[0].live = false;
  ASSERT_TRUE(ui.click("open Bookmark 4", draw()));
  EXPECT_TRUE(app.panes[0].live);
  // Without a site nothing is added.
  app.panes[0].site.reset();
  ASSERT_TRUE(ui.click("▶ Save as replay", draw()));
  EXPECT_EQ(app.settings.bookmarks.size(), 4u);
}

TEST(ChaseReplayAdvance, EachSpeedMovesThroughTheTrackAtItsPace) {
  // A point every second; 60 frames a second for 2 s of real time, each
  // frame's advance below one track second at 10x.
  std::vector<TrackPoint> points;
  for (int i = 0; i < 1000; ++i) points.push_back({-97 + i * 0.001, 35, 1'700'000'000 + i});
  for (double speed : kReplaySpeeds) {
    std::size_t cursor = 0;
    double carry = 0;
    for (int f = 0; f < 120; ++f) {
      const auto a = advance_chase_replay(points, cursor, speed, 1.0 / 60, carry);
      cursor = a.cursor;
      carry = a.carry;
    }
    // 2 s × speed of track time, give or take one point.
    const double expect = 2.0 * speed;
    EXPECT_NEAR(static_cast<double>(cursor), expect, 1.0) << speed;
  }
  // Far apart: one second gone moves to the next point however far it lies.
  const std::vector<TrackPoint> far = {{0, 0, 100}, {0, 0, 100'000}, {0, 0, 200'000}};
  auto a = advance_chase_replay(far, 0, 10, 0.2, 0);
  EXPECT_EQ(a.cursor, 1u);
  EXPECT_FALSE(a.stop);
  // A long gap is held to 0.25 s; the last point stops the replay.
  a = advance_chase_replay(far, 1, 300, 50.0, 0);
  EXPECT_EQ(a.cursor, 2u);
  EXPECT_TRUE(a.stop);
  // Times that decrease: searched from the start.
  const std::vector<TrackPoint> back = {{0, 0, 50}, {0, 0, 200}, {0, 0, 100}};
  EXPECT_EQ(advance_chase_replay(back, 2, 60, 0.25, 0).cursor, 1u);
  // Nothing moves with one point, a NaN clock or a negative one.
  EXPECT_EQ(advance_chase_replay({far.data(), 1}, 0, 60, 0.25, 0).cursor, 0u);
  EXPECT_EQ(advance_chase_replay(far, 0, 60, std::nan(""), 0).cursor, 0u);
  EXPECT_EQ(advance_chase_replay(far, 0, 60, -3, 0).cursor, 0u);
}

TEST(ChaseReplayTexts, LengthAndTimes) {
  EXPECT_EQ(track_length_miles(std::vector<TrackPoint>{{-97, 35, 1}, {-97, 35, 2}}), 0.0);
  EXPECT_NEAR(track_length_miles(std::vector<TrackPoint>{{0, 0, 1}, {0, 1, 2}}), 69.09, 0.01);
  EXPECT_EQ(replay_point_time_text(1'700'000'000), "2023-11-14 22:13:20Z");
  EXPECT_EQ(replay_point_time_text(std::numeric_limits<std::int64_t>::max()), "no time recorded");
}

TEST_F(TimeWindows, ChaseReplayPlaysSpeedsAndSeeksTheMap) {
  app.ui->chase_replay->open = true;
  app.chase_track.points = {{-97.5, 35.2, 0}};
  ui.frame(draw());
  EXPECT_FALSE(ui.find("replay play")) << "one point: nothing to replay";
  // Logging with no drive opened: the logged chase is replayed at once.
  app.chase_track.points = {{-97.5, 35.2, 0}, {-97.4, 35.3, 1'700'000'060}, {-97.3, 35.4, 1'700'000'120}};
  app.chase_track.marks = {{1, "hail"}, {1, "funnel"}};
  ui.frame(draw());
  EXPECT_TRUE(ui.find("replay play")) << "the logged points have their controls";
  EXPECT_EQ(app.ui->chase_replay->label, "This session");
  EXPECT_EQ(app.ui->chase_replay->track.points.size(), 3u);
  ASSERT_TRUE(ui.click("This session", draw()));
  EXPECT_EQ(app.ui->chase_replay->label, "This session");
  EXPECT_EQ(app.ui->chase_replay->track.points.size(), 3u);
  EXPECT_FALSE(app.panes[0].selected_time) << "the first point has no time: no seek";
  ASSERT_TRUE(ui.click("300×", draw()));
  EXPECT_EQ(app.ui->chase_replay->speed, 300.0);
  ASSERT_TRUE(ui.click("replay play", draw()));
  EXPECT_TRUE(app.ui->chase_replay->playing);
  // 0.25 s at 300× is 75 track seconds: past the second point's time.
  ui_time += 0.25;
  ui.frame(draw());
  EXPECT_GE(app.ui->chase_replay->cursor, 1u);
  EXPECT_EQ(app.panes[0].selected_time.has_value(), true);
  EXPECT_EQ(app.panes[0].zoom, 8) << "the seek zoom is at least 8";
  ui_time += 0.25;
  ui.frame(draw());
  ui_time += 0.25;
  ui.frame(draw());
  EXPECT_EQ(app.ui->chase_replay->cursor, 2u);
  EXPECT_FALSE(app.ui->chase_replay->playing) << "the last point stops the replay";
  // Hidden, nothing advances and the play flag stays.
  ASSERT_TRUE(ui.click("60×", draw()));
  EXPECT_EQ(app.ui->chase_replay->speed, 60.0);
  ASSERT_TRUE(ui.click("replay play", draw()));
  EXPECT_EQ(app.ui->chase_replay->cursor, 0u) << "play at the end starts over";
  app.ui->chase_replay->open = false;
  ui_time += 5;
  ui.frame(draw());
  EXPECT_EQ(app.ui->chase_replay->cursor, 0u);
  EXPECT_TRUE(app.ui->chase_replay->playing);
}

// --- captures ---

RgbaImage capture_image(std::uint8_t shade) {
  RgbaImage im;
  im.width = 4;
  im.height = 2;
  im.pixels.assign(4 * 2 * 4, shade);
  return im;
}

struct Captures : ::testing::Test {
  TestRecord app{{.panes = {"KLOT"}, .runtime = RuntimeThreads{1, 1}}};
  test_support::TempDir dir;
  void SetUp() override {
    // The order of captures without the caption's two frames (the caption
    // stamp has its own cases with the chrome).
    app.settings.share_card = false;
  }
  void toasts_until(std::size_t n) {
    ASSERT_TRUE(test_support::wait_until(
        [&] {
          drain_dialog_toasts(app, app);
          return app.toasts.size() >= n;
        },
        30s));
  }
};

TEST_F(Captures, AUserCaptureWaitsForTheLoopFrameInFlight) {
  app.panes[0].frame_keys = {"KLOT20220317_000842_V06", "KLOT20220317_001500_V06"};
  begin_loop_export(app, LoopFormat::Gif, dir.path() / "loop.gif");
  ASSERT_TRUE(app.captures.loop_recorder);
  EXPECT_EQ(app.panes[0].frame_cursor, 0u);
  // The frame's volume is not on screen: the settle frames wait for it.
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(capture_step(app, std::nullopt).want_screenshot);
  auto scan = std::make_shared<PaneScan>();
  scan->name = app.panes[0].frame_keys[0];
  app.panes[0].scan = scan;
  int asked_at = -1;
  for (int i = 0; i < 20 && asked_at < 0; ++i)
    if (capture_step(app, std::nullopt).want_screenshot) asked_at = i;
  EXPECT_EQ(asked_at, kLoopSettleFrames - 1);
  ASSERT_EQ(app.captures.pending_capture->kind, CaptureKind::LoopFrame);
  // A screenshot asked now waits; it does not replace the loop's frame.
  const auto shot = dir.path() / "shot.png";
  request_screenshot(app, {CaptureKind::SaveFile, shot, {}});
  EXPECT_FALSE(capture_step(app, std::nullopt).want_screenshot);
  const auto step = capture_step(app, capture_image(10));
  EXPECT_EQ(app.captures.loop_recorder->frames.size(), 1u);
  EXPECT_EQ(app.panes[0].frame_cursor, 1u) << "the loop moved on";
  EXPECT_TRUE(step.want_screenshot) << "then the user's capture is asked";
  EXPECT_EQ(app.captures.pending_capture->kind, CaptureKind::SaveFile);
  capture_step(app, capture_image(20));
  toasts_until(1);
  EXPECT_EQ(app.toasts[0].text, "Saved " + shot.string());
  EXPECT_TRUE(std::filesystem::exists(shot));
  EXPECT_FALSE(loop_export_available(app));
}

TEST_F(Captures, ALoopOfOneFrameAndTheEmptyTimeline) {
  begin_loop_export(app, LoopFormat::Gif, dir.path() / "none.gif");
  EXPECT_FALSE(app.captures.loop_recorder);
  ASSERT_EQ(app.toasts.size(), 1u);
  EXPECT_EQ(app.toasts[0].text, "Nothing to export — no frames in the timeline yet");
  EXPECT_EQ(app.toasts[0].kind, ToastKind::Warning);

  app.panes[0].frame_keys = {"KLOT20220317_000842_V06"};
  app.panes[0].playing = true;
  app.panes[0].live = true;
  const auto path = dir.path() / "one.gif";
  begin_loop_export(app, LoopFormat::Gif, path);
  EXPECT_FALSE(app.panes[0].playing);
  EXPECT_FALSE(app.panes[0].live);
  auto scan = std::make_shared<PaneScan>();
  scan->name = app.panes[0].frame_keys[0];
  app.panes[0].scan = scan;
  int frames = 0;
  while (!capture_step(app, std::nullopt).want_screenshot) ASSERT_LT(++frames, 100);
  EXPECT_EQ(frames, kLoopSettleFrames - 1);
  capture_step(app, capture_image(30));
  EXPECT_FALSE(app.captures.loop_recorder);
  EXPECT_TRUE(app.captures.loop_encoding);
  toasts_until(2);
  EXPECT_EQ(app.toasts[1].text, "Loop saved (1 frames)");
  capture_step(app, std::nullopt);
  EXPECT_FALSE(app.captures.loop_encoding);
  const auto bytes = base::read_build_tree_file(path);
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes->starts_with("GIF89a"));
}

// The export steps the pane through its frames; once they are in, the pane
// is where it was: live (playing or not) at its newest frame, or on the
// archive frame it stood on.
TEST_F(Captures, AnExportGoesBackToWhereThePaneWas) {
  struct Case {
    const char* what;
    bool live, playing;
    std::size_t cursor, after;
  };
  const Case cases[] = {
      {"live", true, false, 2, 2},
      {"the live loop", true, true, 1, 1},
      {"an archive frame", false, false, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Pane& p = app.panes[0];
    p.frame_keys = {"KLOT20220317_000842_V06", "KLOT20220317_001500_V06", "KLOT20220317_002100_V06"};
    p.live = c.live;
    p.playing = p.looping = c.playing;
    p.frame_cursor = c.cursor;
    begin_loop_export(app, LoopFormat::Gif, dir.path() / "back.gif");
    ASSERT_TRUE(app.captures.loop_recorder);
    for (int frame = 0; app.captures.loop_recorder && frame < 200; ++frame) {
      auto scan = std::make_shared<PaneScan>();
      scan->name = p.frame_keys[std::min(p.frame_cursor, p.frame_keys.size() - 1)];
      p.scan = scan;
      const bool asked = capture_step(app, std::nullopt).want_screenshot;
      if (asked) capture_step(app, capture_image(40));
    }
    ASSERT_FALSE(app.captures.loop_recorder);
    EXPECT_EQ(p.live, c.live);
    EXPECT_EQ(p.playing, c.playing);
    EXPECT_EQ(p.looping, c.playing);
    EXPECT_EQ(p.frame_cursor, c.after);
    ASSERT_TRUE(test_support::wait_until(
        [&] {
          capture_step(app, std::nullopt);
          return loop_export_available(app);
        },
        60s));
  }
}

// A loop frame is read back as the active pane's map alone: its rectangle
// among the panes, and the cut of the read-back frame in pixels.
TEST_F(Captures, ALoopFrameIsCutToTheActivePane) {
  EXPECT_FALSE(map_pane_capture(app, 1280, 800)) << "nothing asked";
  app.captures.pending_capture = CapturePurpose{CaptureKind::SaveFile, dir.path() / "shot.png", {}};
  EXPECT_FALSE(map_pane_capture(app, 1280, 800)) << "a screenshot keeps the whole window";
  app.panes.push_back(new_pane("KTLX", 0.2, 0.4, 8));
  app.active_pane = 1;
  app.captures.pending_capture = CapturePurpose{CaptureKind::LoopFrame, {}, {}};
  const auto pane = map_pane_capture(app, 1280, 800);
  ASSERT_TRUE(pane);
  const auto rects = pane_rectangles({0, 0, 1280, 800}, 2);
  EXPECT_EQ(pane->x0, rects[1].min_x);
  EXPECT_EQ(pane->y0, rects[1].min_y);
  EXPECT_EQ(pane->x1, rects[1].max_x);
  EXPECT_EQ(pane->y1, rects[1].max_y);
  EXPECT_GT(pane->x0, 600.0f) << "the right-hand pane";

  // An 8 x 4 frame whose pixel (x, y) holds x + 10 y, read at 2 pixels a point.
  RgbaImage frame;
  frame.width = 8;
  frame.height = 4;
  for (std::uint8_t y = 0; y < 4; ++y)
    for (std::uint8_t x = 0; x < 8; ++x)
      for (int c = 0; c < 4; ++c) frame.pixels.push_back(static_cast<std::uint8_t>(x + 10 * y));
  const RgbaImage cut = cut_to_points(frame, {1, 0.5f, 3, 2}, 2, 2);
  ASSERT_EQ(cut.width, 4u);
  ASSERT_EQ(cut.height, 3u);
  ASSERT_EQ(cut.pixels.size(), 4u * 3u * 4u);
  EXPECT_EQ(cut.pixels[0], 12) << "pixel (2, 1)";
  EXPECT_EQ(cut.pixels[(2 * 4 + 3) * 4], 5 + 30) << "pixel (5, 3)";
  // Held to the frame; nothing left of it: the whole frame.
  const RgbaImage held = cut_to_points(frame, {2, -5, 99, 99}, 2, 2);
  EXPECT_EQ(held.width, 4u);
  EXPECT_EQ(held.height, 4u);
  EXPECT_EQ(held.pixels[0], 4);
  EXPECT_EQ(cut_to_points(frame, {9, 0, 12, 2}, 2, 2).width, 8u);
}

TEST_F(Captures, AFailedWriteKeepsTheFileThatWasThere) {
  const auto path = dir.path() / "keep.png";
  ASSERT_TRUE(base::write_file_atomic(path, std::string_view("the old picture")));
  RgbaImage big;
  big.width = big.height = 256;
  big.pixels.resize(256 * 256 * 4);
  for (std::size_t i = 0; i < big.pixels.size(); ++i) big.pixels[i] = static_cast<std::uint8_t>(i * 2654435761u >> 7);
  {
    const test_support::FileSizeLimit limit(1024);
    request_screenshot(app, {CaptureKind::SaveFile, path, {}});
    ASSERT_TRUE(capture_step(app, std::nullopt).want_screenshot);
    capture_step(app, big);
    toasts_until(1);
  }
  EXPECT_TRUE(app.toasts[0].text.starts_with("Screenshot failed: ")) << app.toasts[0].text;
  EXPECT_EQ(base::read_build_tree_file(path).value(), "the old picture");
  // A name whose extension names no image format fails before anything is written.
  request_screenshot(app, {CaptureKind::SaveFile, dir.path() / "view.xyz", {}});
  capture_step(app, std::nullopt);
  capture_step(app, capture_image(5));
  toasts_until(2);
  EXPECT_TRUE(app.toasts[1].text.starts_with("Screenshot failed: ")) << app.toasts[1].text;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "view.xyz"));
}

TEST_F(Captures, AlertSnapshotsWaitAndANewerOneReplacesTheWaiting) {
  request_screenshot(app, {CaptureKind::AlertSnapshot, {}, "first"});
  request_screenshot(app, {CaptureKind::AlertSnapshot, {}, "second"});
  request_screenshot(app, {CaptureKind::CopyToClipboard, {}, {}});
  ASSERT_TRUE(capture_step(app, std::nullopt).want_screenshot);
  EXPECT_EQ(app.captures.pending_capture->kind, CaptureKind::CopyToClipboard) << "the user's capture goes first";
  ASSERT_TRUE(capture_step(app, capture_image(1)).want_screenshot);
  EXPECT_EQ(app.captures.pending_capture->alert_text, "second");
  // No topic: the image is dropped, nothing is sent.
  EXPECT_FALSE(capture_step(app, capture_image(2)).want_screenshot);
  EXPECT_FALSE(app.captures.pending_capture);
}

}  // namespace
}  // namespace gustline

namespace gustline {
namespace {

TEST_F(Captures, TheSaveDialogsAnswerStartTheExportAndTheFileCapture) {
  app.panes[0].frame_keys = {"KLOT20220317_000842_V06", "KLOT20220317_001500_V06"};
  test_support::ScopedEnv rewrite("GUSTLINE_TEST_REWRITE", "https://unused.example=http://127.0.0.1:9");
  // A folder as the answer: the suggested name in it.
  test_support::ScopedEnv answer("GUSTLINE_TEST_DIALOG_ANSWER", dir.path().c_str());
  start_loop_export(app, LoopFormat::Mp4);
  EXPECT_FALSE(loop_export_available(app)) << "one dialog at a time";
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        capture_step(app, std::nullopt);
        return app.captures.loop_recorder.has_value();
      },
      30s));
  EXPECT_EQ(app.captures.loop_recorder->path, dir.path() / "gustline-loop.mp4");
  EXPECT_EQ(app.captures.loop_recorder->format, LoopFormat::Mp4);
  EXPECT_EQ(app.captures.loop_recorder->remaining, 2u);
  app.captures.loop_recorder.reset();
  start_screenshot_to_file(app);
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        capture_step(app, std::nullopt);
        return app.captures.pending_capture.has_value();
      },
      30s));
  EXPECT_EQ(app.captures.pending_capture->path, dir.path() / "gustline.png");
}

}  // namespace
}  // namespace gustline
