// From choosing a site in the window to its first sweep image on the pane,
// beside what it cannot beat: downloading the same volume from the same
// loopback store and decoding it whole. The window runs its real frame in the
// headless UI harness (no GL: the sweep image handed to the map is the end),
// with its runtime, its record and the tasks it starts itself (the day's
// list, the newest volume, the storm cells); the store serves the real KLOT
// volume of 2022-03-17 00:08Z and the process clock stands a few minutes
// after it. Each iteration lets the site go, waits until the runtime's pool
// has nothing left of the last round, forgets the volumes the last round kept
// (a revisit served from them is not what is measured), and times the peer and then the
// window; the manual time is the window's, and the counters give the medians
// of each (`window_ms`, `peer_ms`), their ratio (`window_to_peer`), and where
// the window's time went: until the pane held a scan, its first sweep or the
// volume (`scan_ms`), and from there to the image on the map (`image_ms`);
// `volume_ms` is until the whole volume is the pane's, after which the round
// ends.

#include <benchmark/benchmark.h>
#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/frame/frame.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/site_pick.hpp"
#include "app/platform/folders.hpp"
#include "app/render/colormap.hpp"
#include "app/render/mercator.hpp"
#include "app/render/palettes.hpp"
#include "app/render/ui_texture.hpp"
#include "app/settings/settings.hpp"
#include "app/state/app.hpp"
#include "app/tests/ui_harness.hpp"
#include "base/clock.hpp"
#include "dezova/radar/decode_tasks.hpp"
#include "radar-archive/aws/archive.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/client_options.hpp"
#include "test-support/data.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace gustline::bench {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr const char* kSiteVolume = "KLOT20220317_000842_V06";
// The window's blocking pool, at its default size.
constexpr int kBlockingThreads = base::RuntimeOptions{}.blocking_threads;

double ms_between(SteadyClock::time_point a, SteadyClock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The process clock a few minutes after the volume, so that its day is today
// and it is the newest; the wall clock again afterwards.
class ClockAfterVolume {
 public:
  ClockAfterVolume() {
    using namespace std::chrono;
    const base::SysTime at{sys_days{year{2022} / 3 / 17} + 12min};
    const auto wall = floor<milliseconds>(system_clock::now());
    base::set_clock(std::make_shared<base::SystemClock>(at - wall));
  }
  ~ClockAfterVolume() { base::set_clock(std::make_shared<base::SystemClock>()); }
  ClockAfterVolume(const ClockAfterVolume&) = delete;
  ClockAfterVolume& operator=(const ClockAfterVolume&) = delete;
};

// The window's record with one live pane and no site, its runtime as the
// window builds it, every request but the store's refused.
class SiteRig {
 public:
  SiteRig() {
    app_.runtime = std::make_unique<base::Runtime>(
        base::RuntimeOptions{.worker_threads = int(std::max(2u, std::thread::hardware_concurrency())),
                             .blocking_threads = kBlockingThreads});
    app_.http_client = std::make_shared<base::HttpClient>();
    app_.settings = default_settings();
    app_.settings.setup_done = true;
    app_.settings.seeded_workspaces = true;
    app_.saved_settings = app_.settings;
    app_.color_tables = load_configured_color_tables({});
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
    Pane pane = new_pane(std::nullopt, mercator_x(-88.0847), mercator_y(41.6044), 9);
    pane.live = true;
    app_.panes.push_back(std::move(pane));
    settle([] { return false; }, 30);
  }
  ~SiteRig() { app_.runtime->shutdown(); }
  SiteRig(const SiteRig&) = delete;
  SiteRig& operator=(const SiteRig&) = delete;

  App& app() { return app_; }

  // Frames until `done` holds (at most `limit`), waiting between them as the
  // shell does: for a repaint request or the pace the frame asked for.
  bool settle(const std::function<bool()>& done, int limit = 100000) {
    for (int n = 0; n < limit; ++n) {
      FrameInput in;
      in.now = now_ += 16ms;
      in.wall = base::clock().now();
      in.focused = true;
      in.ui_time = 2 + double(frames_++) * 0.016;
      ui_.frame([&] { outcome_ = update_frame(app_, in); });
      if (done()) return true;
      std::unique_lock lock(mutex_);
      woken_.wait_for(lock, std::clamp(outcome_.next_frame_within, 1ms, 100ms), [this] { return repaint_; });
      repaint_ = false;
    }
    return false;
  }

  // True once every job queued on the blocking pool before the call has
  // ended: one job for each of its threads, each waiting for all the others,
  // holds the whole pool at once.
  bool drain_pool() {
    std::latch all(kBlockingThreads);
    std::vector<std::future<void>> held;
    for (int i = 0; i < kBlockingThreads; ++i)
      held.push_back(app_.runtime->spawn_blocking([&all] { all.arrive_and_wait(); }));
    for (auto& h : held)
      if (h.wait_for(60s) != std::future_status::ready) return false;
    return true;
  }

  // Nothing of an earlier round's volume kept, in memory or on disk, so each
  // round downloads and decodes it as a first visit does.
  void forget_volumes() {
    while (app_.volume_cache.pop_least_recent()) {
    }
    if (const auto cache = app_dir("cache")) {
      std::error_code ignored;
      std::filesystem::remove_all(*cache / "volumes", ignored);
    }
  }

  // The lowest reflectivity sweep of `site` handed to the map.
  bool site_drawn(const std::string& site) const {
    const auto it = app_.radar_build_keys.find(0);
    return it != app_.radar_build_keys.end() && it->second.site == site && it->second.tilt == 0 &&
           it->second.moment == 0;
  }

 private:
  test_support::LoopbackOnly loopback_;
  test_support::TempHome home_;
  test_support::UiHarness ui_{1280, 800};
  App app_;
  Instant now_ = Instant{} + 100h;
  int frames_ = 0;
  FrameOutcome outcome_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool repaint_ = false;
};

void BM_SiteToFirstSweep(benchmark::State& state) {
  const auto path = test_support::shared_data(std::string("level2/") + kSiteVolume);
  if (!path) return state.SkipWithError("shared data level2/KLOT20220317_000842_V06 not found");
  const std::string bucket(radar_archive::kArchiveBucket);
  test_support::ObjectStoreServer store{{bucket}};
  const base::SysTime published{std::chrono::sys_days{std::chrono::year{2022} / 3 / 17} + 8min + 42s};
  store.put(bucket, fmt::format("2022/03/17/KLOT/{}", kSiteVolume), test_support::slurp(*path), published);
  ClockAfterVolume clock;
  SiteRig rig;
  const std::string site = "KLOT";
  std::vector<double> window, peer, scan, image, whole;
  for (auto _ : state) {
    // No site, and nothing of the last round left running.
    point_pane_at_site(rig.app().panes[0], std::nullopt);
    if (!rig.settle([&] { return !rig.app().panes[0].loading && !rig.app().panes[0].scan; }, 2000))
      return state.SkipWithError("the pane did not let its site go");

    // Whatever the last round left to the pool (the new volume's detections,
    // its other images) is done before either side is timed.
    if (!rig.drain_pool()) return state.SkipWithError("the runtime's pool did not drain");
    rig.forget_volumes();

    // The peer: the same bytes from the same store, decoded whole.
    const auto asked = SteadyClock::now();
    auto bytes = radar_archive::download_file(kSiteVolume);
    if (!bytes) return state.SkipWithError("the peer's download failed");
    auto volume = dezova::archive_decode_job(std::move(*bytes));
    if (!volume) return state.SkipWithError(volume.error().c_str());
    const auto decoded = SteadyClock::now();
    benchmark::DoNotOptimize(volume);

    const auto chosen = SteadyClock::now();
    point_pane_at_site(rig.app().panes[0], site);
    std::optional<SteadyClock::time_point> scanned;
    const Pane& pane = rig.app().panes[0];
    const bool drawn = rig.settle([&] {
      if (!scanned && ((pane.scan && pane.scan->scan) || pane.first_sweep)) scanned = SteadyClock::now();
      return rig.site_drawn(site) || !pane.error.empty();
    });
    const auto shown = SteadyClock::now();
    if (!drawn || !rig.site_drawn(site))
      return state.SkipWithError(("no first sweep on the pane: " + pane.error).c_str());
    // The whole volume follows the first sweep: it lands in this round, not
    // in the next one's pick of the same site.
    if (!rig.settle([&] { return !pane.loading && pane.scan && pane.scan->scan; }))
      return state.SkipWithError("the whole volume did not come");
    whole.push_back(ms_between(chosen, SteadyClock::now()));

    window.push_back(ms_between(chosen, shown));
    peer.push_back(ms_between(asked, decoded));
    scan.push_back(scanned ? ms_between(chosen, *scanned) : 0.0);
    image.push_back(scanned ? ms_between(*scanned, shown) : 0.0);
    state.SetIterationTime(window.back() / 1e3);
  }
  state.counters["window_ms"] = median(window);
  state.counters["peer_ms"] = median(peer);
  state.counters["window_to_peer"] = median(peer) > 0 ? median(window) / median(peer) : 0.0;
  state.counters["scan_ms"] = median(scan);
  state.counters["image_ms"] = median(image);
  state.counters["volume_ms"] = median(whole);
}
BENCHMARK(BM_SiteToFirstSweep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace
}  // namespace gustline::bench
