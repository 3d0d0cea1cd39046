// The frame builds no sweep image and writes no file itself: with the
// pointer on the map under the inspect tool, the detectors on (by their
// layers and by an enabled rule) and the nowcast on, every image those
// readers need is built off the frame and read from the pane's cache once
// there; through moment and tilt switches, four panes, the loop playing and a
// settings change saved, the frame hands every image build and every write
// to the pool. The counts themselves are checked against work done inside
// and outside a frame.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <imgui.h>

#include <array>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <latch>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/actions/key_actions.hpp"
#include "app/pane/overlays/radar_overlay_state.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tasks/off_frame.hpp"
#include "base/fs.hpp"
#include "base/frame_thread.hpp"
#include "dezova/analysis/sweep_image.hpp"
#include "test-support/temp_home.hpp"
#include "app/tests/frame/loaded_screen.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

using loaded_screen::LoadedScreen;

// The readout under the inspect tool with velocity dealiased, and the
// detector layers `layers` on.
void readers_on(App& app, std::initializer_list<OverlayKind> layers) {
  app.tool = MapTool::Interrogate;
  app.settings.dealias_velocity = true;
  for (const OverlayKind k : layers) overlay_on(app.overlays, k) = true;
}

TEST(FrameThreadSweeps, EveryReaderTakesItsImagesFromTheCacheBuiltOffTheFrame) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(volume);
  {
    LoadedScreen s(volume);
    App& app = s.app;
    readers_on(app, {OverlayKind::Tds, OverlayKind::Couplets, OverlayKind::Nowcast});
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

// A new volume under the readout and the detectors: every image they read
// is built once (the map's, the readout's and the detectors' shared where
// they meet), and frames after it build none.
TEST(FrameThreadSweeps, ANewVolumeBuildsEachImageItsReadersNeedOnce) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(volume);
  LoadedScreen s(volume);
  App& app = s.app;
  readers_on(app, {OverlayKind::Tds, OverlayKind::Couplets, OverlayKind::Tbss});
  app.panes[0].tilt = 2;
  // Whether the readout's images and the detectors' lists stand for the
  // pane's volume, and it is not `old`.
  const auto ready = [&](const radar_archive::RadarScan* old) {
    const Pane& p = app.panes[0];
    if (!app.radar_overlays || !p.scan || p.scan->scan.get() == old) return false;
    const PaneScan& e = *p.scan;
    for (std::uint8_t m = 0; m < 7; ++m)
      if (e.moments[m] && !e.sweeps.contains({m, 2, m == 1}) && !e.unbuildable.contains({m, 2, m == 1}))
        return false;
    const auto& d = app.radar_overlays->detections;
    const auto on_this_volume = [&](const auto& slot) { return slot && slot->first.stamp == e.volume_stamp; };
    return on_this_volume(d.couplets) && on_this_volume(d.tds) && on_this_volume(d.tbss);
  };
  // The pool's work comes in while the frames run; a generous limit.
  const auto frames_until = [&](const radar_archive::RadarScan* old) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ready(old) && std::chrono::steady_clock::now() < limit) s.frame();
    return ready(old);
  };
  s.ui.mouse_to(700, 380);
  ASSERT_TRUE(frames_until(nullptr)) << "the first volume's readout and detections came";
  const radar_archive::RadarScan* shown = app.panes[0].scan->scan.get();
  const std::uint64_t before = dezova::sweep_images_built();
  // The next volume, five minutes on: a volume the detectors have not seen.
  using namespace std::chrono;
  radar_archive::RadarScan next = *volume;
  ASSERT_TRUE(next.volume_time);
  *next.volume_time += minutes(5);
  const base::SysTime when{sys_days{year{2022} / 3 / 17} + minutes(13) + seconds(42)};
  (void)app.radar_messages->send(radar_fetch::Volume{"KLOT", "KLOT20220317_001342_V06", std::move(next), 0, when});
  ASSERT_TRUE(frames_until(shown)) << "the new volume's readout and detections came";
  const std::uint64_t built = dezova::sweep_images_built() - before;
  EXPECT_EQ(built, app.panes[0].scan->sweeps.size()) << "an image was built twice, or one nobody keeps";
  for (int i = 0; i < 20; ++i) {
    s.ui.mouse_to(700.0f + static_cast<float>(i), 380);
    s.frame();
  }
  EXPECT_EQ(dezova::sweep_images_built() - before, built) << "frames over a volume they read built again";
}

// Readers asking for one image at once share one build and one image.
TEST(FrameThreadSweeps, ReadersOfOneImageAtOnceShareOneBuild) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(volume);
  const auto own = std::make_shared<const radar_archive::RadarScan>(*volume);
  const std::uint64_t before = dezova::sweep_images_built();
  constexpr int kReaders = 4;
  std::array<SharedSweep, kReaders> got;
  std::array<std::string, kReaders> errors;
  std::latch start(kReaders);
  {
    std::vector<std::jthread> readers;
    for (int i = 0; i < kReaders; ++i)
      readers.emplace_back([&, i] {
        start.arrive_and_wait();
        if (auto image = volume_sweep_image(own, {0, 0, false}, nullptr))
          got[i] = *image;
        else
          errors[i] = image.error();
      });
  }
  for (int i = 0; i < kReaders; ++i) {
    const SharedSweep& image = got[i];
    ASSERT_TRUE(image) << errors[i];
    EXPECT_EQ(image, got[0]) << "every reader holds the one image";
  }
  EXPECT_EQ(dezova::sweep_images_built() - before, 1u);
}

// The backend's key slots (GLFW key codes).
constexpr int kSlot1 = 49, kSlot2 = 50, kSlotM = 77, kSlotR = 82, kSlotF2 = 291;

std::uint64_t frame_thread_writes() {
  return base::frame_thread_work(base::FrameThreadWork::FileWrite);
}

// Whether every pane shows its moment at its tilt from an image in its cache.
bool panes_show_their_images(const App& app) {
  for (const Pane& p : app.panes) {
    if (!p.scan) return false;
    const bool velocity = p.product == dezova::Moment::Velocity;
    const SweepCacheKey key{static_cast<std::uint8_t>(p.product), p.tilt, velocity && app.settings.dealias_velocity};
    if (!p.scan->sweeps.contains(key) && !p.scan->unbuildable.contains(key)) return false;
  }
  return true;
}

TEST(FrameThreadSweeps, SwitchesPanesTheLoopAndASaveLeaveTheFrameToTheirJobs) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(volume);
  LoadedScreen s(volume);
  App& app = s.app;
  app.tool = MapTool::Interrogate;
  app.settings.dealias_velocity = true;
  Binding four;
  four.shortcut.logical_key = LogicalKey::F2;
  four.action = binding_action::Palette{palette_action::SetPanes{4}};
  app.settings.keybinds = default_keyboard_shortcuts();
  app.settings.keybinds.push_back(four);
  // Three frames of a loop, all held, each its own decoded volume: each
  // step of the first round puts a volume on screen whose images nobody has
  // built yet.
  Pane& pane = app.panes[0];
  pane.frame_keys.clear();
  for (int i = 0; i < 3; ++i) {
    pane.frame_keys.push_back(fmt::format("KLOT20220317_00{:02}42_V06", 6 + i));
    app.volume_cache.put(pane.frame_keys.back(), std::make_shared<const radar_archive::RadarScan>(*volume));
  }
  pane.frame_cursor = pane.frame_keys.size() - 1;
  s.ui.mouse_to(700, 380);
  s.settle();
  std::set<std::size_t> loop_frames_shown;
  const struct {
    const char* what;
    std::function<void()> act;
    std::function<bool()> done;
  } steps[] = {
      {"velocity (2)", [&] { s.press_slot(kSlot2); },
       [&] { return app.panes[0].product == dezova::Moment::Velocity && panes_show_their_images(app); }},
      {"a tilt up", [&] { s.press(ImGuiKey_PageUp); },
       [&] { return app.panes[0].tilt == 1 && panes_show_their_images(app); }},
      {"reflectivity (1)", [&] { s.press_slot(kSlot1); },
       [&] { return app.panes[0].product == dezova::Moment::Reflectivity && panes_show_their_images(app); }},
      {"the loop playing (R)", [&] { s.press_slot(kSlotR); },
       [&] {
         const Pane& p = app.panes[0];
         if (p.scan && p.scan->name == p.frame_keys[p.frame_cursor] && panes_show_their_images(app))
           loop_frames_shown.insert(p.frame_cursor);
         return loop_frames_shown.size() == p.frame_keys.size();
       }},
      {"four panes", [&] { s.press_slot(kSlotF2); },
       [&] { return app.panes.size() == 4 && panes_show_their_images(app); }},
      {"the settings saved (M mutes)", [&] { s.press_slot(kSlotM); },
       [&] { return read_settings_as_stored().mute_alerts; }},
  };
  for (const auto& step : steps) {
    const std::uint64_t builds = sweep_builds_on_frame_thread(), writes = frame_thread_writes();
    step.act();
    // The pool's work comes in while the frames run; a generous limit.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!step.done() && std::chrono::steady_clock::now() < limit) s.frame();
    EXPECT_TRUE(step.done()) << step.what << " never came to the screen";
    EXPECT_EQ(sweep_builds_on_frame_thread() - builds, 0u) << step.what << ": the frame built sweep images";
    EXPECT_EQ(frame_thread_writes() - writes, 0u) << step.what << ": the frame wrote files";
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
    // A volume of its own: no image built for another case or test is at hand.
    PaneScan entry = make_pane_scan(std::make_shared<const radar_archive::RadarScan>(*volume), "KLOT", 0);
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

TEST(FrameThreadSweeps, TheWriteCountSeesAWriteOnTheFrameThreadOnly) {
  test_support::TempDir dir;
  base::Runtime runtime(base::RuntimeOptions{1, 1});
  const struct {
    const char* what;
    bool in_frame, handed_to_writer;
    std::uint64_t counted;
  } cases[] = {
      {"a write the frame waits for", true, false, 1},
      {"a write outside any frame", false, false, 0},
      {"a write a frame hands to the writer", true, true, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    const auto file = dir.path() / fmt::format("file-{}.txt", n++);
    const std::uint64_t before = frame_thread_writes();
    OffFrameWriter writer;
    {
      std::optional<FrameThreadMark> frame;
      if (c.in_frame) frame.emplace();
      if (c.handed_to_writer)
        writer.post(&runtime, [file] { ASSERT_TRUE(base::write_file_atomic(file, "text")); });
      else
        ASSERT_TRUE(base::write_file_atomic(file, "text")) << c.what;
    }
    writer.wait_idle();
    EXPECT_TRUE(std::filesystem::exists(file)) << c.what;
    EXPECT_EQ(frame_thread_writes() - before, c.counted) << c.what;
  }
  runtime.shutdown();
}

}  // namespace
}  // namespace gustline
