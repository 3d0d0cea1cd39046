// The mini loop's view (its pane and title) and its own playback on a test
// record, with a host that records the fetches it starts and a clock the
// test moves: the loop's span, stepping apart from the main window's frame,
// frames from the cache or fetched, holding on a young fetch, the switch and
// the reset at close.

#include "app/ui/mini_loop/mini_loop_apply.hpp"
#include "app/ui/mini_loop/mini_loop_state.hpp"
#include "app/ui/mini_loop/mini_loop_view.hpp"

#include <gtest/gtest.h>

#include <limits>

#include <fmt/core.h>

#include "app/pane/pane_scan.hpp"
#include "app/pane/scan_intake.hpp"
#include "app/tests/actions/recording_host.hpp"
#include "app/tests/pane/scan_fixture.hpp"
#include "app/tests/test_record.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

using MiniLoopStarted = RecordingActionHost::Started;
using namespace std::chrono_literals;

TEST(MiniLoopSpan, TheLoopRangeElseTheNewestFramesOfTheLiveWindow) {
  struct Case {
    std::size_t frames;
    bool range_on;
    std::size_t start, end;
    std::uint64_t live_loop_frames;
    std::size_t first, count;
  };
  const Case cases[] = {
      {0, false, 0, 0, 10, 0, 0},             // no frame list
      {5, false, 0, 0, 10, 0, 5},             // fewer frames than the window
      {40, false, 0, 0, 10, 30, 10},          // the newest ten
      {40, false, 0, 0, 0, 39, 1},            // a window of 0 is held to one frame
      {40, false, 0, 0, 1'000'000'000, 10, 30},  // and a huge one to thirty
      {10, true, 3, 7, 10, 3, 5},             // the user's range, both ends in
      {10, true, 3, 50, 10, 3, 7},            // a range past the list ends at its last frame
      {10, true, 8, 2, 10, 2, 1},             // an inverted range is its end alone
      {0, true, 3, 7, 10, 0, 0},              // a range over no frames
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} frames, range {} {}..{}, window {}", c.frames, c.range_on, c.start, c.end,
                             c.live_loop_frames));
    Pane p;
    p.frame_keys.assign(c.frames, "k");
    p.loop_range_on = c.range_on;
    p.loop_start = c.start;
    p.loop_end = c.end;
    const MiniLoopSpan span = mini_loop_span(p, c.live_loop_frames);
    EXPECT_EQ(span.first, c.first);
    EXPECT_EQ(span.count, c.count);
  }
}

TEST(MiniLoopTitle, SiteMomentAndScanTime) {
  Pane p;
  EXPECT_EQ(mini_loop_title(p), "— REF —");
  p.site = "KLOT";
  p.product = dezova::Moment::Velocity;
  RadarBuildKeys keys;
  ASSERT_EQ(install_pane_scan(p, 0, keys, {"KLOT", 0, scan_fixture::make_scan({.minute = 10})}),
            ScanInstall::installed);
  EXPECT_EQ(mini_loop_title(p), "KLOT VEL 20:10Z");
}

// The window follows the active pane, the last one when the active index
// lies beyond the list, and shows nothing while shut or without a pane.
TEST(MiniLoopView, TheActivePaneElseTheLastWhileOpen) {
  TestRecord app({.panes = {"KLOT", "KTLX"}});
  EXPECT_FALSE(mini_loop_view(app, app)) << "shut";
  app.ui->mini_loop->open = true;
  struct Case {
    std::size_t active, pane;
    const char* title;
  };
  for (const Case& c : {Case{0, 0, "KLOT REF —"}, Case{1, 1, "KTLX REF —"}, Case{5, 1, "KTLX REF —"}}) {
    SCOPED_TRACE(c.active);
    app.active_pane = c.active;
    EXPECT_EQ(mini_loop_pane_index(app), c.pane);
    const auto view = mini_loop_view(app, app);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->pane, c.pane);
    EXPECT_EQ(view->title, c.title);
  }
  app.panes.clear();
  EXPECT_FALSE(mini_loop_view(app, app)) << "no pane to show";
}

class MiniLoop : public ::testing::Test {
 protected:
  TestRecord app{{.panes = {"KLOT"}}};
  RecordingActionHost host;
  Instant now = Instant{} + 1000s;

  void SetUp() override {
    Pane& p = app.panes[0];
    for (int i = 0; i < 4; ++i) p.frame_keys.push_back(fmt::format("KLOT20261215_17{}000_V06", i));
    p.frame_rate = 5;  // a step each 0.2 s
    p.live = false;
    app.settings.live_loop_frames = 10;
    overlay_on(app.overlays, OverlayKind::MiniLoop) = true;
  }
  const std::string& key(std::size_t i) { return app.panes[0].frame_keys[i]; }
  void cache(std::size_t i) {
    app.prefetching.erase(key(i));
    app.volume_cache.put(key(i), scan_fixture::make_scan({.minute = static_cast<int>(10 * i)}));
  }
  std::optional<double> step_at(std::chrono::milliseconds t) {
    return mini_loop_step(app, app, app, now + t, host);
  }
  std::string shown() { return app.ui->mini_loop->playback.scan ? app.ui->mini_loop->playback.scan->name : "none"; }
};

TEST_F(MiniLoop, StepsItsOwnFramesAtThePaneRateWhileTheMainFrameStands) {
  cache(0);
  cache(1);
  cache(3);
  app.panes[0].frame_cursor = 2;  // the main window stands on frame 2
  // Time after time: the position the step leaves and the frame it shows.
  struct Tick {
    std::chrono::milliseconds at;
    std::size_t position;
    std::size_t frame;
  };
  const Tick ticks[] = {
      {0ms, 0, 0},    // opened: the loop's first frame at once
      {150ms, 0, 0},  // before its 0.2 s are up
      {200ms, 1, 1},  // from the cache
      {400ms, 2, 1},  // frame 2 is fetched; frame 1 stays on screen meanwhile
      {600ms, 2, 1},  // held while its fetch is young
      {8'600ms, 3, 3},  // a fetch that waited 8 s no longer holds the loop
      {8'800ms, 0, 0},  // the end wraps to the first frame
  };
  for (const Tick& t : ticks) {
    SCOPED_TRACE(t.at.count());
    step_at(t.at);
    EXPECT_TRUE(app.ui->mini_loop->open);
    EXPECT_EQ(app.ui->mini_loop->position, t.position);
    EXPECT_EQ(shown(), key(t.frame));
    EXPECT_EQ(app.panes[0].frame_cursor, 2u) << "the main window's frame is the pane's own";
  }
  EXPECT_FALSE(app.panes[0].scan) << "the pane's scan is not the mini loop's";
  // One fetch for the missing frame, with the pane's site: asked once, not every frame.
  EXPECT_EQ(host.started, (std::vector<MiniLoopStarted>{{"prefetch", 0, key(2)}}));
}

TEST_F(MiniLoop, AFetchedFrameIsShownOnItsTurnAndThePaneScanIsShared) {
  cache(0);
  step_at(0ms);
  step_at(200ms);  // frame 1 is fetched
  ASSERT_EQ(host.started, (std::vector<MiniLoopStarted>{{"prefetch", 0, key(1)}}));
  EXPECT_EQ(shown(), key(0));
  cache(1);  // the answer lands in the cache
  const auto repaint = step_at(300ms);
  EXPECT_EQ(shown(), key(1));
  EXPECT_EQ(app.ui->mini_loop->position, 1u);
  ASSERT_TRUE(repaint);
  EXPECT_NEAR(*repaint, 0.1, 1e-9) << "the rest of the frame's 0.2 s";
  // The pane shows frame 2 itself: the mini loop takes that entry, built sweeps and all.
  Pane& p = app.panes[0];
  p.scan = std::make_shared<PaneScan>(make_pane_scan(scan_fixture::make_scan({.minute = 20}), "KLOT", 0));
  p.scan->name = key(2);
  step_at(400ms);
  EXPECT_EQ(app.ui->mini_loop->playback.scan, p.scan);
  EXPECT_EQ(host.started.size(), 1u);
}

TEST_F(MiniLoop, AShrunkListOrAnotherSiteStartsAgainAndNoListShowsThePaneScan) {
  for (std::size_t i = 0; i < 4; ++i) cache(i);
  step_at(0ms);
  for (int i = 1; i <= 3; ++i) step_at(200ms * i);
  ASSERT_EQ(app.ui->mini_loop->position, 3u);
  Pane& p = app.panes[0];
  p.frame_keys.resize(2);
  step_at(700ms);
  EXPECT_EQ(app.ui->mini_loop->position, 0u);
  EXPECT_EQ(shown(), key(0));
  // Another site: the old site's scan goes, the new site's frame is fetched.
  p.site = "KTLX";
  p.frame_keys = {"KTLX20261215_170000_V06", "KTLX20261215_171000_V06"};
  step_at(750ms);
  EXPECT_EQ(shown(), "none");
  EXPECT_EQ(host.started.back(), (MiniLoopStarted{"prefetch", 0, "KTLX20261215_170000_V06"}));
  // No frame list at all: nothing of its own, the pane's scan is drawn.
  p.frame_keys.clear();
  EXPECT_FALSE(step_at(800ms));
  EXPECT_EQ(shown(), "none");
  EXPECT_EQ(app.ui->mini_loop->position, 0u);
}

TEST_F(MiniLoop, TheSwitchOpensAndClosesItAndAReopenedLoopStartsAtItsFirstFrame) {
  for (std::size_t i = 0; i < 4; ++i) cache(i);
  step_at(0ms);
  step_at(200ms);
  step_at(400ms);
  ASSERT_EQ(app.ui->mini_loop->position, 2u);
  app.ui->mini_loop->camera = PaneCamera{0.2, 0.2, 9};
  close_mini_loop(app, app);  // the window's close button
  EXPECT_FALSE(app.ui->mini_loop->open);
  EXPECT_FALSE(overlay_on(app.overlays, OverlayKind::MiniLoop));
  EXPECT_FALSE(app.ui->mini_loop->camera);
  EXPECT_EQ(app.ui->mini_loop->position, 0u);
  EXPECT_FALSE(app.ui->mini_loop->playback.scan);
  // Closed, time passes and nothing steps.
  EXPECT_FALSE(step_at(1000ms));
  EXPECT_EQ(app.ui->mini_loop->position, 0u);
  // Reopened from the catalogue: frame 0 first, not where it was.
  overlay_on(app.overlays, OverlayKind::MiniLoop) = true;
  step_at(1100ms);
  EXPECT_TRUE(app.ui->mini_loop->open);
  EXPECT_EQ(app.ui->mini_loop->position, 0u);
  EXPECT_EQ(shown(), key(0));
  // The switch turned off elsewhere closes the window too.
  step_at(1300ms);
  ASSERT_EQ(app.ui->mini_loop->position, 1u);
  overlay_on(app.overlays, OverlayKind::MiniLoop) = false;
  step_at(1400ms);
  EXPECT_FALSE(app.ui->mini_loop->open);
  EXPECT_EQ(app.ui->mini_loop->position, 0u);
}

TEST_F(MiniLoop, ASpeedThatIsNotANumberStillStepsAtTheSlowestPace) {
  for (std::size_t i = 0; i < 4; ++i) cache(i);
  app.panes[0].frame_rate = std::numeric_limits<float>::quiet_NaN();
  step_at(0ms);
  const auto repaint = step_at(5s);
  EXPECT_EQ(app.ui->mini_loop->position, 0u);
  ASSERT_TRUE(repaint);
  EXPECT_NEAR(*repaint, 5.0, 1e-9);
  step_at(10s);
  EXPECT_EQ(app.ui->mini_loop->position, 1u);
}

}  // namespace
}  // namespace gustline
