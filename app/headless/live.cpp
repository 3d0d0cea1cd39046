// --headless-live OUTPUT SITE [--moment NAME]: the live road end to end. A
// base volume from the archive, the real-time chunk stream on top of it, the
// first update's lowest tilt drawn off screen.

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/headless/frame.hpp"
#include "app/headless/radar_volume.hpp"
#include "app/headless/jobs.hpp"
#include "app/headless/offscreen.hpp"
#include "app/headless/view.hpp"
#include "app/render/colormap.hpp"
#include "app/render/mercator.hpp"
#include "app/render/radar_lut.hpp"
#include "base/log.hpp"
#include "base/number_text.hpp"
#include "dezova/radar/archive_fetch.hpp"
#include "dezova/radar/live.hpp"

namespace gustline {

namespace {

constexpr std::chrono::seconds kLiveUpdateDeadline{180};
// The picture spans 2 / 65.536 of the Mercator world: 256 x 2^7 pixels a world over 1000 / 2.
constexpr double kLiveZoom = 7.0;

// End-to-end tests shorten the wait for the first update through
// GUSTLINE_TEST_LIVE_DEADLINE (whole seconds), honoured only together with
// GUSTLINE_TEST_REWRITE like the other test seams.
std::chrono::seconds live_update_deadline() {
  const char* text = std::getenv("GUSTLINE_TEST_LIVE_DEADLINE");
  if (!text || !std::getenv("GUSTLINE_TEST_REWRITE")) return kLiveUpdateDeadline;
  const auto seconds = base::parse_u64(text);
  if (!seconds || *seconds == 0 || *seconds > 3600) return kLiveUpdateDeadline;
  base::log_warn("gustline::test",
                 "GUSTLINE_TEST_LIVE_DEADLINE is set: the first live update is awaited {} s", *seconds);
  return std::chrono::seconds(*seconds);
}

base::Result<radar_archive::RadarScan> load_base_volume(base::Runtime& runtime, const std::string& site,
                                                        const base::Clock& clock) {
  const auto today = std::chrono::floor<std::chrono::days>(clock.now());
  auto keys = dezova::level2::list_level2_volumes(site, today, clock);
  if (!keys) return base::fail(keys.error());
  // The newest volume may still be written; the one before it is whole.
  if (keys->size() >= 2)
    return dezova::level2::download_level2_volume(runtime, (*keys)[keys->size() - 2], std::nullopt);
  return dezova::level2::fetch_latest_level2_volume(runtime, site, today, clock);
}

// The first update of the stream, or why there is none.
base::Result<dezova::LiveUpdate> first_live_update(const std::string& site,
                                                   radar_archive::RadarScan base_volume,
                                                   std::chrono::seconds deadline) {
  auto updates = base::make_channel<dezova::LiveUpdate>();
  auto shown = std::make_shared<const radar_archive::RadarScan>(std::move(base_volume));
  std::jthread stream([site, updates, shown](std::stop_token stop) {
    // A job says at once that the site lists nothing; only the window waits for a radar to come back.
    (void)dezova::run_live_stream(site, shown, updates, base::clock(), stop, {},
                                  std::chrono::milliseconds::zero());
    updates->close();
  });
  const auto start = std::chrono::steady_clock::now();
  const auto give_up = start + deadline;
  // The wait may take minutes: say so, once and then every few seconds.
  JobProgress waiting = JobProgress::on_stderr(site + " live");
  while (true) {
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    waiting.show(fmt::format("waiting for the first update, {} of {} s", waited.count(), deadline.count()));
    if (auto update = updates->recv_for(std::chrono::milliseconds(100))) {
      stream.request_stop();
      return std::move(*update);
    }
    if (updates->closed()) return base::fail("stream closed before first update");
    if (std::chrono::steady_clock::now() >= give_up)
      return base::fail(fmt::format("no live update within {}s", deadline.count()));
  }
}

}  // namespace

base::Status run_headless_live(const std::string& out, const std::string& site, std::uint8_t moment) {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    auto base_volume = load_base_volume(frame.runtime(), site, base::clock());
    if (!base_volume) return base::fail(base_volume.error());
    report("base volume: {} sweeps", base_volume->sweeps.size());
    note_if_partial(*base_volume);

    const std::string base_warning = base_volume->partial ? base_volume->warning : std::string();
    const auto m = dezova::moment_or_last(moment);
    auto sweep = [&]() -> base::Result<dezova::SweepImage> {
      auto update = first_live_update(site, std::move(*base_volume), live_update_deadline());
      if (!update) return base::fail(update.error());
      report("live update: {} ({} sweeps, {} changed tilts)", update->label, update->scan->sweeps.size(),
             update->tilts.size());
      // The merge keeps the base volume's mark, which was said already.
      if (update->scan->partial && update->scan->warning != base_warning) note_if_partial(*update->scan);
      return dezova::build_sweep_image(*update->scan, m, 0, nullptr);
    }();
    if (!sweep) return base::fail(sweep.error());
    report("sweep: {} {}deg {}x{}", site, base::fixed_number(sweep->elevation_deg, 2), sweep->gate_count,
           sweep->az_bins);

    const ColorTable table = builtin_color_tables()[static_cast<std::size_t>(m)].table;
    HeadlessView view;
    view.x = mercator_x(sweep->radar_lon);
    view.y = mercator_y(sweep->radar_lat);
    view.zoom = kLiveZoom;
    HeadlessFrame f;
    f.radar =
        build_radar_uniform_and_lut(std::move(*sweep), table, std::nullopt, false, std::nullopt, nullptr);
    f.draw_radar = true;
    f.view_id = 0;
    f.camera = headless_camera(view, headless_image_size());
    return render_offscreen_frame(std::move(f), out);
  });
}

}  // namespace gustline
