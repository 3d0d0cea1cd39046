// The frame builds no sweep image itself: with the pointer on the map under
// the inspect tool, the detectors on (by their layers and by an enabled
// rule) and the nowcast on, every image those readers need is built off the
// frame and read from the pane's cache once there. The count itself is
// checked against builds made inside and outside a frame.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "app/pane/overlays/radar_overlay_state.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/tests/frame/loaded_screen.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

using loaded_screen::LoadedScreen;

TEST(FrameThreadSweeps, EveryReaderTakesItsImagesFromTheCacheBuiltOffTheFrame) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(volume);
  {
    LoadedScreen s(volume);
    App& app = s.app;
    app.tool = MapTool::Interrogate;
    app.settings.dealias_velocity = true;
    for (const OverlayKind k : {OverlayKind::Tds, OverlayKind::Couplets, OverlayKind::Nowcast})
      overlay_on(app.overlays, k) = true;
    AlertRule hail;
    hail.enabled = true;
    hail.trigger = dezova::rule_trigger::Tbss{};  // hail spikes, with no layer on
    app.settings.alert_rules.push_back(hail);
    app.panes[0].tilt = 2;
    // The pane's own images come and go: a new volume, built from nothing.
    app.panes[0].scan->sweeps = LruMap<SweepCacheKey, SharedSweep>{kSweepCacheCapacity};

    const std::uint64_t before = sweep_builds_on_frame_thread();
    s.ui.mouse_to(700, 380);
    const auto done = [&] {
      const PaneScan& e = *app.panes[0].scan;
      // Each moment's image is there, or the tilt has none to give.
      for (std::uint8_t m = 0; m < 7; ++m)
        if (e.moments[m] && !e.sweeps.contains({m, 2, m == 1}) && !e.unbuildable.contains({m, 2, m == 1}))
          return false;
      const auto& d = app.radar_overlays->detections;
      return d.couplets && d.tds && d.tbss;
    };
    // The pool's work comes in while the frames run; a generous limit.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(app.radar_overlays && done()) && std::chrono::steady_clock::now() < limit) s.frame();
    ASSERT_TRUE(app.radar_overlays && done()) << "the readers' images and the detectors' lists came";
    EXPECT_TRUE(app.panes[0].scan->sweeps.contains({1, 2, true})) << "the readout's dealiased velocity";
    EXPECT_EQ(sweep_builds_on_frame_thread() - before, 0u) << "the frame built sweep images";
  }
}

TEST(FrameThreadSweeps, TheCountSeesABuildOnTheFrameThreadOnly) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(volume);
  base::Runtime runtime(base::RuntimeOptions{1, 1});
  const struct {
    const char* what;
    bool in_frame, off_frame_reader;
    std::uint64_t counted;
  } cases[] = {
      {"a build the frame waits for", true, false, 1},
      {"a build outside any frame", false, false, 0},
      {"a reader's build from a frame, on the pool", true, true, 0},
  };
  for (const auto& c : cases) {
    PaneScan entry = make_pane_scan(volume, "KLOT", 0);
    const std::uint64_t before = sweep_builds_on_frame_thread();
    std::optional<FrameThreadMark> frame;
    if (c.in_frame) frame.emplace();
    if (c.off_frame_reader) {
      const SweepBuilds builds{{&runtime, nullptr}, nullptr};
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!pane_sweep_ready(entry, 0, 0, false, builds) && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    } else {
      ASSERT_TRUE(pane_sweep_image(entry, 0, 0, false, nullptr)) << c.what;
    }
    EXPECT_TRUE(entry.sweeps.contains({0, 0, false})) << c.what;
    EXPECT_EQ(sweep_builds_on_frame_thread() - before, c.counted) << c.what;
  }
  runtime.shutdown();
}

}  // namespace
}  // namespace gustline
