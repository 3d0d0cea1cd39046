// The window's frame function on the real KLOT volume, drawn in the headless
// UI harness. Each case is one event and the frames until the window shows
// its result: an idle frame, a moment switch, a tilt switch, the two clicks
// of a cross-section and a CAPPI height change. Without GL, what is measured
// is the frame thread's own CPU time, which on llvmpipe also has to leave
// room for the painting. The counters are the per-frame CPU times of the
// frame thread over every frame of the case (p50, p99, max) and the frames an
// event took; the manual time is the event's longest frame. Each case runs
// twice: argument 0 is the record without a runtime, where every image,
// section, slice and mesh is built inside the frame as the window did before
// its work moved to the runtime (the peer), argument 1 the window's own
// record with its runtime.
//
// One case draws as the window does, on a GL context of its own (llvmpipe
// where there is no GPU): the toolkit's lists through its GL backend into a
// 1280 x 800 target, the panes' layers through the map renderer, and a frame
// whose lists match the last one with no pane to redraw left undrawn as the
// shell leaves it. Idle frames and frames that must redraw the map alternate,
// and the process's CPU time (the rasteriser's threads included) of each is
// reported with their ratio, for one pane and for four.
//
// The storm day (bench/storm_day.hpp: warnings, watch and statement of the
// alerts fixture, the storm placefile, six tracked cells, over one pane or
// four) is painted the same way: the pointer still, the pointer moving over
// the map with the inspect tool, each against the peer that paints every
// changed frame whole as the shell did before it kept its picture; and a
// moment switch, a tilt switch and a pan step measured by the wall time of
// their frames including the painting (glFinish), and the map's layers
// painted alone.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/frame/frame.hpp"
#include "app/headless/gpu_device.hpp"
#include "app/pane/camera.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/scan_intake.hpp"
#include "app/render/colormap.hpp"
#include "app/render/gl.hpp"
#include "app/render/map_renderer.hpp"
#include "app/render/palettes.hpp"
#include "app/render/radar_cover.hpp"
#include "app/render/radar_lut.hpp"
#include "app/settings/settings.hpp"
#include "app/tests/gl_window_shell.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/ui_state.hpp"
#include "base/fs.hpp"
#include "bench/storm_day.hpp"
#include "dezova/analysis/sweep_image.hpp"
#include "dezova/radar/decode_tasks.hpp"
#include "test-support/client_options.hpp"
#include "test-support/data.hpp"
#include "test-support/temp_home.hpp"

namespace gustline::bench {
namespace {

using namespace std::chrono_literals;

double cpu_ms(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}
double frame_thread_cpu_ms() {
  return cpu_ms(CLOCK_THREAD_CPUTIME_ID);
}
double process_cpu_ms() {
  return cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
}

using GlShell = test_support::GlWindowShell;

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
  // With `gl` (started here) the frames are drawn as the window draws them,
  // on the map renderer; `panes` of the volume side by side.
  FrameRig(radar_archive::SharedScan volume, bool off_frame, GlShell* gl = nullptr, std::size_t panes = 1,
           bool storm_day = false)
      : gl_(gl) {
    if (gl_) {
      if (auto started = gl_->start(1280, 800); !started) {
        error_ = started.error();
        return;
      }
      auto renderer = build_map_renderer(TargetFormat::rgba8_srgb);
      if (!renderer) {
        error_ = renderer.error();
        return;
      }
      app_.renderer = std::make_shared<MapRenderer>(std::move(*renderer));
    }
    if (off_frame) app_.runtime = std::make_unique<base::Runtime>(base::RuntimeOptions{2, 4});
    app_.http_client = std::make_shared<base::HttpClient>();
    app_.settings = default_settings();
    app_.settings.setup_done = true;
    app_.settings.seeded_workspaces = true;
    app_.saved_settings = app_.settings;
    app_.color_tables = load_configured_color_tables({});
    if (!gl_) {
      app_.ui_textures = UiTextures([](std::string name, const RgbaImage& image) {
        auto t = std::make_shared<UiTexture>();
        t->name = std::move(name);
        t->width = image.width;
        t->height = image.height;
        return SharedUiTexture(t);
      });
    }
    app_.repaint = [this] {
      std::lock_guard lock(mutex_);
      repaint_ = true;
      woken_.notify_all();
    };
    // KLOT at 41.6044 N, 88.0847 W in world fractions, a moment a pane as
    // more panes are given theirs.
    for (std::size_t i = 0; i < panes; ++i) {
      Pane pane = new_pane("KLOT", 0.25532, 0.37266, 9);
      pane.live = false;
      pane.product = dezova::moment_or_last(i % dezova::kMomentCount);
      // Its day is listed already: the data step starts no fetch.
      pane.frame_list_for = {{"KLOT", pane.selected_day}};
      app_.panes.push_back(std::move(pane));
      install_pane_scan(app_.panes[i], i, app_.radar_build_keys,
                        {"KLOT", app_.panes[i].data_generation, volume});
    }
    if (storm_day) dress_storm_day(app_);
    // The window's first frames: the theme, the fonts' layout, the first sweep.
    settle([] { return false; }, 30);
  }
  ~FrameRig() {
    if (app_.runtime) app_.runtime->shutdown();
    if (gl_) gl_->stop();
  }
  FrameRig(const FrameRig&) = delete;
  FrameRig& operator=(const FrameRig&) = delete;

  App& app() { return app_; }
  test_support::UiHarness& ui() { return ui_; }
  // Why a drawing rig could not be built; empty when it was.
  const std::string& error() const { return error_; }
  bool has_volume() const {
    return !app_.panes.empty() &&
           std::ranges::all_of(app_.panes, [](const Pane& p) { return p.scan && p.scan->scan; });
  }
  // Whether the last frame was drawn (always, without GL).
  bool drew() const { return drew_; }

  // One frame, its CPU time recorded: the frame thread's without GL, the
  // whole process's (the rasteriser's threads too) with it.
  double frame() {
    FrameInput in;
    in.now = now_ += 16ms;
    in.wall = base::clock().now();
    in.focused = true;
    in.ui_time = 2 + double(frames_++) * 0.016;
    const double start = gl_ ? process_cpu_ms() : frame_thread_cpu_ms();
    if (gl_) gl_->begin_frame();
    ui_.frame([&] { outcome_ = update_frame(app_, in); });
    drew_ = !gl_ || gl_->end_frame(outcome_);
    const double ms = (gl_ ? process_cpu_ms() : frame_thread_cpu_ms()) - start;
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
  GlShell* gl_ = nullptr;
  std::string error_;
  bool drew_ = true;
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

// Drawn as the window draws, the record with its runtime and `range(0)`
// panes: each iteration an idle frame, then one whose panes must draw their
// layers again although nothing they show changed (the peer). The manual
// time is the idle frame's CPU; `idle_ms` and `redraw_ms` are the means of
// each, `idle_to_redraw` their ratio, `idle_drawn` the share of idle frames
// that were drawn at all.
void BM_FrameIdleAgainstMapRedraw(benchmark::State& state) {
  auto volume = klot_volume();
  if (!volume)
    return state.SkipWithError("shared data level2/KLOT20220317_000842_V06 not found or not decodable");
  auto device = create_headless_gpu_device();
  if (!device) return state.SkipWithError(device.error().c_str());
  GlShell gl(std::move(*device));
  const auto panes = std::size_t(state.range(0));
  FrameRig rig(volume, true, &gl, panes);
  if (!rig.error().empty()) return state.SkipWithError(rig.error().c_str());
  if (!rig.has_volume()) return state.SkipWithError("a pane lost its volume");
  state.SetLabel(gl.adapter() + ", " + std::to_string(panes) + (panes == 1 ? " pane" : " panes"));
  // The sweeps' images reach the renderer and the layers are drawn once.
  rig.settle([] { return false; }, 30);
  double idle = 0, redraw = 0;
  int n = 0, idle_drawn = 0, redraw_skipped = 0;
  for (auto _ : state) {
    const double idle_ms = rig.frame();
    idle_drawn += rig.drew();
    force_layer_redraw(*rig.app().renderer);
    const double redraw_ms = rig.frame();
    redraw_skipped += !rig.drew();
    state.SetIterationTime(idle_ms / 1e3);
    idle += idle_ms;
    redraw += redraw_ms;
    ++n;
  }
  if (redraw_skipped > 0) return state.SkipWithError("a frame told to redraw the map was not drawn");
  state.counters["idle_ms"] = n > 0 ? idle / n : 0.0;
  state.counters["redraw_ms"] = n > 0 ? redraw / n : 0.0;
  state.counters["idle_to_redraw"] = redraw > 0 ? idle / redraw : 0.0;
  state.counters["idle_drawn"] = n > 0 ? double(idle_drawn) / n : 0.0;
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
      state, *rig, [&](int n) { rig->app().panes[0].product = dezova::moment_or_last(moment(n)); },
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
  return app.ui->radar_tools.section.texture.get();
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
  return app.ui->radar_tools.cappi.texture.get();
}

void BM_FrameCappiChange(benchmark::State& state) {
  auto rig = open_rig(state);
  if (!rig) return;
  App& app = rig->app();
  app.ui->radar_tools.cappi.open = true;
  rig->settle([&] { return shown_cappi(app) != nullptr; });
  rig->clear_record();
  int frames = 0, events = 0;
  for (auto _ : state) {
    const void* before = shown_cappi(app);
    app.ui->radar_tools.cappi.height = app.ui->radar_tools.cappi.height == 3.0f ? 1.0f : 3.0f;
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

// A drawing rig of the storm day: `panes` panes, painted as the shell
// paints (`whole`: every frame that changed painted whole, as the shell did
// before it kept its picture, the peer).
struct StormDayRig {
  std::unique_ptr<GlShell> gl;
  std::unique_ptr<FrameRig> rig;
};
StormDayRig open_storm_day(benchmark::State& state, std::size_t panes, GlShell::Painting painting) {
  StormDayRig out;
  auto volume = klot_volume();
  if (!volume) {
    state.SkipWithError("shared data level2/KLOT20220317_000842_V06 not found or not decodable");
    return out;
  }
  auto device = create_headless_gpu_device();
  if (!device) {
    state.SkipWithError(device.error().c_str());
    return out;
  }
  out.gl = std::make_unique<GlShell>(std::move(*device), painting);
  out.rig = std::make_unique<FrameRig>(volume, true, out.gl.get(), panes, true);
  if (!out.rig->error().empty()) {
    state.SkipWithError(out.rig->error().c_str());
    out.rig.reset();
    return out;
  }
  if (storm_day_alerts().empty() || !storm_day_placefile()) {
    state.SkipWithError("the alerts fixture or the storm placefile did not load");
    out.rig.reset();
    return out;
  }
  state.SetLabel(fmt::format("{}, {} pane{}, {}", out.gl->adapter(), panes, panes == 1 ? "" : "s",
                             painting == GlShell::Painting::whole ? "painted whole (peer)" : "changed area"));
  // The sweeps reach the renderer, the layers and the overlay mesh are drawn.
  out.rig->settle([] { return false; }, 60);
  out.rig->clear_record();
  out.gl->reset_counts();
  return out;
}

void report_painting(benchmark::State& state, const StormDayRig& r, int frames, double cpu_ms) {
  state.counters["cpu_ms_per_frame"] = frames > 0 ? cpu_ms / frames : 0.0;
  // Of one core, at the shell's 16 ms frames.
  state.counters["core_share"] = frames > 0 ? cpu_ms / (frames * 16.0) : 0.0;
  state.counters["painted_share"] = frames > 0 ? double(r.gl->painted()) / frames : 0.0;
  state.counters["map_redraw_share"] = frames > 0 ? double(r.gl->map_redraws()) / frames : 0.0;
  // The share of the window a painted frame painted, on average.
  state.counters["area_per_paint"] = r.gl->painted() > 0 ? r.gl->painted_windows() / r.gl->painted() : 0.0;
}

// Frames 16 ms apart on the storm day, `before(n)` ahead of the n-th; the
// process's CPU (the rasteriser's threads too) of each. range(0) panes,
// range(1) 1 for the window's painting, 0 for the peer.
void run_storm_day_frames(benchmark::State& state, bool inspect, const std::function<void(FrameRig&, int)>& before) {
  auto r = open_storm_day(state, std::size_t(state.range(0)),
                          state.range(1) == 0 ? GlShell::Painting::whole : GlShell::Painting::changed_area);
  if (!r.rig) return;
  if (inspect) r.rig->app().tool = MapTool::Interrogate;
  int frames = 0;
  double cpu = 0;
  for (auto _ : state) {
    before(*r.rig, frames);
    const double ms = r.rig->frame();
    state.SetIterationTime(ms / 1e3);
    cpu += ms;
    ++frames;
  }
  report_painting(state, r, frames, cpu);
}

// The pointer still.
void BM_StormDayIdle(benchmark::State& state) {
  run_storm_day_frames(state, false, [](FrameRig&, int) {});
}

// The pointer moving slowly over the map with the inspect tool: the readout
// follows it, 3 points a frame.
void BM_StormDayPointer(benchmark::State& state) {
  run_storm_day_frames(state, true,
                       [](FrameRig& rig, int n) { rig.ui().mouse_to(500 + float(n % 100) * 3, 420); });
}

// A frame including its painting (glFinish), wall time, on the storm day
// with one pane: range(0) 0 a moment switch, 1 a tilt switch, 2 a pan step
// of 4 points; range(1) 0 painted onto the target that keeps the frame, 1
// into a kept picture copied onto the target (the peer: the window before it
// painted its back buffer directly). The manual time is the event's longest
// frame; `cpu_ms` the process's CPU over the event's frames.
void BM_StormDayPaintedEvent(benchmark::State& state) {
  const bool peer = state.range(1) != 0;
  auto r = open_storm_day(state, 1, peer ? GlShell::Painting::kept_picture : GlShell::Painting::changed_area);
  if (!r.rig) return;
  static const char* const kNames[] = {"moment switch", "tilt switch", "pan step"};
  const int kind = int(state.range(0));
  state.SetLabel(std::string(kNames[kind]) + ", " + (peer ? "kept picture copied (peer), " : "painted in place, ") +
                 r.gl->adapter());
  App& app = r.rig->app();
  int events = 0, frames = 0;
  double cpu = 0, worst = 0;
  for (auto _ : state) {
    const double cpu0 = process_cpu_ms();
    double longest = 0;
    const auto timed_frame = [&] {
      const auto t0 = std::chrono::steady_clock::now();
      r.rig->frame();
      longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      ++frames;
    };
    if (kind == 2) {
      app.panes[0].center_x += 4.0 / world_points(app.panes[0].zoom);
      timed_frame();
    } else {
      if (kind == 0)
        app.panes[0].product = app.panes[0].product == dezova::Moment::Velocity ? dezova::Moment::Reflectivity
                                                                                : dezova::Moment::Velocity;
      else
        app.panes[0].tilt = app.panes[0].tilt == 2 ? 0 : 2;
      const auto want_moment = dezova::moment_index(app.panes[0].product);
      const auto want_tilt = app.panes[0].tilt;
      for (int n = 0; n < 300; ++n) {
        timed_frame();
        const auto drawn = r.rig->drawn_radar();
        if (drawn && drawn->moment == want_moment && drawn->tilt == want_tilt && r.rig->drew()) break;
      }
    }
    state.SetIterationTime(longest / 1e3);
    worst = std::max(worst, longest);
    cpu += process_cpu_ms() - cpu0;
    ++events;
  }
  state.counters["cpu_ms"] = events > 0 ? cpu / events : 0.0;
  state.counters["worst_frame_ms"] = worst;
  state.counters["frames_per_event"] = events > 0 ? double(frames) / events : 0.0;
}


// The storm day's map layers alone (basemap, radar sweep, overlay mesh)
// painted into their cached picture as a redraw paints them, with glFinish:
// the part of a moment switch, a tilt switch or a pan step that grows with
// the window's pixels. The manual time is the wall time of a paint;
// `cpu_ms` the least process CPU (the rasteriser's threads too) of one.
void BM_StormDayMapLayers(benchmark::State& state) {
  auto r = open_storm_day(state, 1, GlShell::Painting::changed_area);
  if (!r.rig) return;
  MapRenderer& renderer = *r.rig->app().renderer;
  if (renderer.layer_caches.empty()) return state.SkipWithError("no layer was drawn");
  const auto& [view, cache] = *renderer.layer_caches.begin();
  double least = 0;
  for (auto _ : state) {
    glBindFramebuffer(GL_FRAMEBUFFER, cache.fbo.id());
    glViewport(0, 0, GLsizei(cache.width), GLsizei(cache.height));
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = process_cpu_ms();
    paint_map_view(renderer, view);
    glFinish();
    const double cpu = process_cpu_ms() - cpu0;
    least = least == 0 ? cpu : std::min(least, cpu);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  state.counters["cpu_ms"] = least;
  state.SetLabel(fmt::format("{}, {} x {}", r.gl->adapter(), cache.width, cache.height));
}

// The sweep's cover is worked out on the frame thread, once per radar
// upload (a new sweep, moment, tilt, threshold or smoothing), beside the
// sweep image that was built off the frame: both timed per sweep of the
// real KLOT volume, reflectivity at the lowest tilt (0) and velocity at the
// second (1), smoothed or not. `cover_per_image` is what the frame pays
// for every sweep image's worth of work the jobs did.
void BM_RadarCoverAgainstSweepImage(benchmark::State& state) {
  const auto volume = klot_volume();
  if (!volume) return state.SkipWithError("shared data level2/KLOT20220317_000842_V06 not found or not decodable");
  const bool velocity = state.range(0) == 1;
  const bool smoothing = state.range(1) == 1;
  const auto moment = velocity ? dezova::Moment::Velocity : dezova::Moment::Reflectivity;
  const std::size_t tilt = velocity ? 1 : 0;
  const auto& table = builtin_color_tables()[velocity ? 1 : 0].table;
  double image_ms = 0, cover_ms = 0;
  std::size_t vertices = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto image = dezova::build_sweep_image(*volume, moment, tilt, nullptr);
    const auto t1 = std::chrono::steady_clock::now();
    if (!image) return state.SkipWithError(image.error().c_str());
    const RadarUpload up = build_radar_uniform_and_lut(*image, table, std::nullopt, smoothing, std::nullopt, nullptr);
    const auto t2 = std::chrono::steady_clock::now();
    const auto cover = radar_cover(up);
    const auto t3 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(cover.data());
    vertices = cover.size();
    image_ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
    cover_ms += std::chrono::duration<double, std::milli>(t3 - t2).count();
    state.SetIterationTime(std::chrono::duration<double>(t3 - t2).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["image_ms"] = image_ms / n;
  state.counters["cover_ms"] = cover_ms / n;
  state.counters["cover_per_image"] = image_ms > 0 ? cover_ms / image_ms : 0;
  state.counters["vertices"] = static_cast<double>(vertices);
}

}  // namespace

BENCHMARK(BM_FrameIdle)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_FrameIdleAgainstMapRedraw)
    ->Arg(1)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);
BENCHMARK(BM_StormDayIdle)->ArgsProduct({{1, 4}, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(250);
BENCHMARK(BM_StormDayPointer)->ArgsProduct({{1, 4}, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_StormDayPaintedEvent)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_StormDayMapLayers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_RadarCoverAgainstSweepImage)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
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

