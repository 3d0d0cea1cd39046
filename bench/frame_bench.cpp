// The window's frame function on the real KLOT volume, drawn in the headless
// UI harness (no GL: what is measured is the frame thread's own CPU time,
// which on llvmpipe also has to leave room for the painting). Each case is
// one event and the frames until the window shows its result: an idle frame,
// a forced redraw of the map, a moment switch, a tilt switch, the two clicks
// of a cross-section and a CAPPI height change. The counters are the per-frame
// CPU times of the frame thread over every frame of the case (p50, p99, max)
// and the frames an event took; the manual time is the event's longest frame.
// Each case runs twice: argument 0 is the record without a runtime, where
// every image, section, slice and mesh is built inside the frame as the
// window did before its work moved to the runtime (the peer), argument 1 the
// window's own record with its runtime.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/frame/frame.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/scan_intake.hpp"
#include "app/render/colormap.hpp"
#include "app/settings/settings.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/ui_state.hpp"
#include "base/fs.hpp"
#include "dezova/radar/decode_tasks.hpp"
#include "test-support/client_options.hpp"
#include "test-support/data.hpp"
#include "test-support/temp_home.hpp"

namespace gustline::bench {
namespace {

using namespace std::chrono_literals;

double frame_thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

radar_archive::SharedScan klot_volume() {
  static const radar_archive::SharedScan volume = []() -> radar_archive::SharedScan {
    const auto path = test_support::shared_data("level2/KLOT20220317_000842_V06");
    if (!path) return nullptr;
    auto bytes = base::read_build_tree_file(*path);
    if (!bytes) return nullptr;
    auto scan = dezova::archive_decode_job(radar_archive::Bytes(bytes->begin(), bytes->end()));
    if (!scan) return nullptr;
    return std::make_shared<const radar_archive::RadarScan>(std::move(*scan));
  }();
  return volume;
}

// The record as the window holds it after a KLOT link at zoom 9, without
// network (every fetch is refused) and without GL (pictures are loaded as
// empty textures).
class FrameRig {
 public:
  FrameRig(radar_archive::SharedScan volume, bool off_frame) {
    if (off_frame) app_.runtime = std::make_unique<base::Runtime>(base::RuntimeOptions{2, 4});
    app_.http_client = std::make_shared<base::HttpClient>();
    app_.settings = default_settings();
    app_.settings.setup_done = true;
    app_.settings.seeded_workspaces = true;
    app_.saved_settings = app_.settings;
    for (std::size_t m = 0; m < kMomentCount; ++m)
      app_.color_tables.tables[m] = builtin_color_tables()[m].table;
    app_.ui_textures = UiTextures([](std::string name, const RgbaImage& image) {
      auto t = std::make_shared<UiTexture>();
      t->name = std::move(name);
      t->width = image.width;
      t->height = image.height;
      return SharedUiTexture(t);
    });
    app_.repaint = [this] {
      std::lock_guard lock(mutex_);
      repaint_ = true;
      woken_.notify_all();
    };
    // KLOT at 41.6044 N, 88.0847 W in world fractions.
    Pane pane = new_pane("KLOT", 0.25532, 0.37266, 9);
    pane.live = false;
    // Its day is listed already: the data step starts no fetch.
    pane.frame_list_for = {{"KLOT", pane.selected_day}};
    app_.panes.push_back(std::move(pane));
    install_pane_scan(app_.panes[0], 0, app_.radar_build_keys,
                      {"KLOT", app_.panes[0].data_generation, volume});
    // The window's first frames: the theme, the fonts' layout, the first sweep.
    settle([] { return false; }, 30);
  }
  ~FrameRig() {
    if (app_.runtime) app_.runtime->shutdown();
  }
  FrameRig(const FrameRig&) = delete;
  FrameRig& operator=(const FrameRig&) = delete;

  App& app() { return app_; }
  test_support::UiHarness& ui() { return ui_; }
  bool has_volume() const { return !app_.panes.empty() && app_.panes[0].scan && app_.panes[0].scan->scan; }

  // One frame, its frame-thread CPU time recorded.
  double frame() {
    FrameInput in;
    in.now = now_ += 16ms;
    in.focused = true;
    in.ui_time = 2 + double(frames_++) * 0.016;
    const double start = frame_thread_cpu_ms();
    ui_.frame([&] { outcome_ = update_frame(app_, in); });
    const double ms = frame_thread_cpu_ms() - start;
    frame_ms_.push_back(ms);
    return ms;
  }

  // Frames until `done` holds (at most `limit`), waiting between frames as the
  // shell does: for a repaint request or the pace the frame asked for. The
  // longest frame and the count.
  std::pair<double, int> settle(const std::function<bool()>& done, int limit = 300) {
    double longest = 0;
    int n = 0;
    while (n < limit) {
      longest = std::max(longest, frame());
      ++n;
      if (done()) break;
      std::unique_lock lock(mutex_);
      woken_.wait_for(lock, std::clamp(outcome_.next_frame_within, 1ms, 100ms), [this] { return repaint_; });
      repaint_ = false;
    }
    return {longest, n};
  }

  // The map's radar layer as last handed to the renderer.
  std::optional<RadarBuildKey> drawn_radar() const {
    const auto it = app_.radar_build_keys.find(0);
    return it == app_.radar_build_keys.end() ? std::nullopt : std::optional{it->second};
  }

  // A new volume's sweep images are built from nothing.
  void forget_sweeps() {
    app_.panes[0].scan->sweeps = LruMap<SweepCacheKey, SharedSweep>{kSweepCacheCapacity};
  }

  void report(benchmark::State& state, int frames, int events) {
    auto sorted = frame_ms_;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double q) {
      return sorted.empty() ? 0.0
                            : sorted[std::min(sorted.size() - 1, std::size_t(q * double(sorted.size())))];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = sorted.empty() ? 0.0 : sorted.back();
    state.counters["frames_per_event"] = events > 0 ? double(frames) / events : 0.0;
  }
  void clear_record() { frame_ms_.clear(); }

 private:
  test_support::LoopbackOnly loopback_;
  test_support::TempHome home_;
  test_support::UiHarness ui_{1280, 800};
  App app_;
  Instant now_ = Instant{} + 100h;
  int frames_ = 0;
  FrameOutcome outcome_;
  std::vector<double> frame_ms_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool repaint_ = false;
};

std::unique_ptr<FrameRig> open_rig(benchmark::State& state) {
  auto volume = klot_volume();
  if (!volume) {
    state.SkipWithError("shared data level2/KLOT20220317_000842_V06 not found or not decodable");
    return nullptr;
  }
  const bool off_frame = state.range(0) != 0;
  state.SetLabel(off_frame ? "off the frame" : "in the frame (peer)");
  auto rig = std::make_unique<FrameRig>(volume, off_frame);
  if (!rig->has_volume()) {
    state.SkipWithError("the pane lost its volume");
    return nullptr;
  }
  rig->clear_record();
  return rig;
}

// Asks the map to draw its layers again although nothing they show changed.
// The plain frame until the pane's layer cache has its redraw hook; the hook
// is called here.
void force_map_redraw(App&) {}

void BM_FrameIdle(benchmark::State& state) {
  auto rig = open_rig(state);
  if (!rig) return;
  int frames = 0;
  for (auto _ : state) {
    state.SetIterationTime(rig->frame() / 1e3);
    ++frames;
  }
  rig->report(state, frames, frames);
}

void BM_FrameForcedMapRedraw(benchmark::State& state) {
  auto rig = open_rig(state);
  if (!rig) return;
  int frames = 0;
  for (auto _ : state) {
    force_map_redraw(rig->app());
    state.SetIterationTime(rig->frame() / 1e3);
    ++frames;
  }
  rig->report(state, frames, frames);
}

// Events that each ask the pane for a sweep image not built yet, until the
// map has been handed it: `change(n)` makes the n-th, `shown(n)` tells it drawn.
void run_sweep_switches(benchmark::State& state, FrameRig& rig, const std::function<void(int)>& change,
                        const std::function<bool(const RadarBuildKey&, int)>& shown) {
  int frames = 0, events = 0;
  for (auto _ : state) {
    rig.forget_sweeps();
    change(events);
    const auto [longest, n] = rig.settle([&] {
      const auto drawn = rig.drawn_radar();
      return drawn && shown(*drawn, events);
    });
    state.SetIterationTime(longest / 1e3);
    frames += n;
    ++events;
  }
  rig.report(state, frames, events);
}

// Velocity and reflectivity in turn on the lowest tilt.
void BM_FrameMomentSwitch(benchmark::State& state) {
  auto rig = open_rig(state);
  if (!rig) return;
  const auto moment = [](int n) { return std::uint8_t(n % 2 == 0 ? 1 : 0); };
  run_sweep_switches(
      state, *rig, [&](int n) { rig->app().panes[0].product = moment(n); },
      [&](const RadarBuildKey& drawn, int n) { return drawn.moment == moment(n); });
}

// The third tilt and the first in turn.
void BM_FrameTiltSwitch(benchmark::State& state) {
  auto rig = open_rig(state);
  if (!rig) return;
  const auto tilt = [](int n) { return std::size_t(n % 2 == 0 ? 2 : 0); };
  run_sweep_switches(
      state, *rig, [&](int n) { rig->app().panes[0].tilt = tilt(n); },
      [&](const RadarBuildKey& drawn, int n) { return drawn.tilt == tilt(n); });
}

// What the section window shows, for telling a new section from the last.
const void* shown_section(const App& app) {
  return app.section_texture.get();
}

// The CrossSection tool's two clicks west and east of the radar, until the
// section window holds the new section.
void BM_FrameSectionClicks(benchmark::State& state) {
  auto rig = open_rig(state);
  if (!rig) return;
  rig->app().tool = MapTool::CrossSection;
  auto& ui = rig->ui();
  int frames = 0, events = 0;
  for (auto _ : state) {
    const void* before = shown_section(rig->app());
    double longest = 0;
    for (const float x : {470.0f, 810.0f}) {
      ui.mouse_to(x, 400);
      longest = std::max(longest, rig->frame());
      ui.mouse_button(true);
      longest = std::max(longest, rig->frame());
      ui.mouse_button(false);
      longest = std::max(longest, rig->frame());
      frames += 3;
    }
    const auto [settled, n] = rig->settle([&] {
      const void* now = shown_section(rig->app());
      return now && now != before;
    });
    state.SetIterationTime(std::max(longest, settled) / 1e3);
    frames += n;
    ++events;
  }
  rig->report(state, frames, events);
}

// What the CAPPI window shows.
const void* shown_cappi(const App& app) {
  return app.cappi_texture.get();
}

void BM_FrameCappiChange(benchmark::State& state) {
  auto rig = open_rig(state);
  if (!rig) return;
  App& app = rig->app();
  app.ui->tool_windows[static_cast<std::size_t>(WindowKind::Cappi)] = true;
  rig->settle([&] { return shown_cappi(app) != nullptr; });
  rig->clear_record();
  int frames = 0, events = 0;
  for (auto _ : state) {
    const void* before = shown_cappi(app);
    app.cappi_height = app.cappi_height == 3.0f ? 1.0f : 3.0f;
    const auto [longest, n] = rig->settle([&] {
      const void* now = shown_cappi(app);
      return now && now != before;
    });
    state.SetIterationTime(longest / 1e3);
    frames += n;
    ++events;
  }
  rig->report(state, frames, events);
}

}  // namespace

BENCHMARK(BM_FrameIdle)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_FrameForcedMapRedraw)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK(BM_FrameMomentSwitch)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_FrameTiltSwitch)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FrameSectionClicks)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_FrameCappiChange)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace gustline::bench
