#include "app/frame/action_host.hpp"

#include <fmt/core.h>
#include <imgui.h>

#include <system_error>

#include "app/alerts/scan_detections.hpp"
#include "app/background/spawn.hpp"
#include "app/frame/feed_results.hpp"
#include "app/frame/fetch_starters.hpp"
#include "app/frame/palette_run.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/platform/folders.hpp"
#include "app/platform/process.hpp"
#include "app/state/app.hpp"
#include "app/tasks/archive_tasks.hpp"
#include "app/tasks/live_stream_task.hpp"
#include "app/tasks/other_radar_task.hpp"
#include "base/log.hpp"
#include "base/runtime.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {

namespace {
// Neighbour-frame downloads that may hold pool threads at once.
constexpr std::size_t kPrefetchLaneWidth = 2;
// Downloads of frames on screen and of newest volumes that may hold pool
// threads at once; with both lanes full, the rest of the window's pool
// (kWindowBlockingThreads) stays free for every other fetch.
constexpr std::size_t kVolumeLaneWidth = 2;
}  // namespace

void FrameActionHost::copy_text(std::string text) {
  ImGui::SetClipboardText(text.c_str());
}

void FrameActionHost::open_address(std::string address) {
  if (!app_.runtime) return;
  // The opener may wait for the browser: never on the frame.
  // A failure is said on screen: with no browser, nothing else would show.
  spawn_blocking_detached(
      *app_.runtime, [address = std::move(address), toasts = app_.dialog_toasts, repaint = app_.repaint] {
        const auto error = open_with_desktop(address);
        if (!error) return;
        base::log_warn("gustline::app", "could not open {}: {}", address, *error);
        toasts->send(DialogToast{open_failure_text(address, *error), ToastKind::Error});
        if (repaint) repaint();
      });
}

void FrameActionHost::open_address_answered(
    std::string address, std::shared_ptr<base::Channel<std::optional<std::string>>> answer) {
  if (!app_.runtime) return;
  spawn_blocking_detached(*app_.runtime,
                          [address = std::move(address), answer = std::move(answer), repaint = app_.repaint] {
                            auto error = open_with_desktop(address);
                            if (error)
                              base::log_warn("gustline::app", "could not open {}: {}", address, *error);
                            answer->send(std::move(error));
                            if (repaint) repaint();
                          });
}

void FrameActionHost::refresh_visible_warnings() {
  collect_visible_warning_features(app_);
}

namespace {
// German radars' identifiers begin "DE"; every other radar the other task
// serves is a TDWR.
bool action_host_is_dwd(std::string_view site) {
  return site.size() == 4 && (site[0] == 'D' || site[0] == 'd') && (site[1] == 'E' || site[1] == 'e');
}
// Runs a radar download in one of the record's lanes (made by its first
// download) with its reply; a download whose key is already under way is not
// asked for twice.
template <class F>
void action_host_spawn_in_lane(App& app, std::unique_ptr<base::BlockingLane>& lane, std::size_t width,
                               std::string lane_key, F job,
                               base::LanePriority priority = base::LanePriority::Normal) {
  if (!app.runtime) return;
  base::Runtime& runtime = *app.runtime;
  if (!lane) lane = std::make_unique<base::BlockingLane>(runtime, width, priority);
  (void)lane->spawn(std::move(lane_key), [reply = RadarReply{app.radar_messages, app.repaint}, &runtime,
                                          job = std::move(job)]() mutable {
    try {
      job(reply, runtime);
    } catch (...) {
      report_caught_panic(std::current_exception());
    }
  });
}
// The tilt a volume load hands over first: the pane's when the load is
// asked for.
std::optional<std::size_t> action_host_pane_tilt(const App& app, std::size_t pane) {
  if (pane >= app.panes.size()) return std::nullopt;
  return static_cast<std::size_t>(app.panes[pane].tilt);
}
template <class F>
void action_host_spawn_volume(App& app, std::string lane_key, F job) {
  action_host_spawn_in_lane(app, app.volume_lane, kVolumeLaneWidth, std::move(lane_key), std::move(job));
}
// Runs a radar task on the record's runtime with its reply.
template <class F>
void action_host_spawn(App& app, F job) {
  if (!app.runtime) return;
  base::Runtime& runtime = *app.runtime;
  spawn_blocking_detached(runtime, [reply = RadarReply{app.radar_messages, app.repaint}, &runtime,
                                    job = std::move(job)]() mutable { job(reply, runtime); });
}

}  // namespace

void FrameActionHost::start_newest_volume(std::size_t pane, std::string site,
                                          std::optional<std::string> known_key) {
  if (!dezova::is_not_tdwr_or_dwd_site(site)) {
    if (!app_.http_client) return;
    const bool dwd = action_host_is_dwd(site);
    std::string lane_key = fmt::format("newest/{}/{}", pane, site);
    action_host_spawn_volume(app_, std::move(lane_key),
                             [client = app_.http_client, site = std::move(site), known = std::move(known_key),
                              pane, dwd](const RadarReply& reply, base::Runtime&) {
                               run_other_radar_task(reply, site, known, *client, pane, dwd);
                             });
    return;
  }
  std::string lane_key = fmt::format("newest/{}/{}", pane, site);
  action_host_spawn_volume(
      app_, std::move(lane_key),
      [site = std::move(site), known = std::move(known_key), pane, clock = app_.clock,
       tilt = action_host_pane_tilt(app_, pane)](const RadarReply& reply, base::Runtime& runtime) {
        run_newest_volume_task(reply, runtime, site, known, pane, app_dir("cache"), *clock, tilt);
      });
}

void FrameActionHost::start_frame_list(std::size_t pane, std::string site, std::chrono::sys_days day) {
  action_host_spawn(app_, [site = std::move(site), pane, day](const RadarReply& reply, base::Runtime&) {
    run_frame_list_task(reply, site, pane, day);
  });
}

void FrameActionHost::start_archive_volume(std::size_t pane, std::string key, std::string site) {
  std::string lane_key = fmt::format("volume/{}/{}", pane, key);
  action_host_spawn_volume(
      app_, std::move(lane_key),
      [key = std::move(key), site = std::move(site), pane, clock = app_.clock,
       tilt = action_host_pane_tilt(app_, pane)](const RadarReply& reply, base::Runtime& runtime) {
        run_archive_volume_task(reply, runtime, key, site, pane, app_dir("cache"), *clock, tilt);
      });
}

void FrameActionHost::start_prefetch_volume(std::size_t pane, std::string key, std::string site) {
  // A lane of its own: with every neighbour frame stalled on its connection,
  // the frame on screen, F5 and the place search still find a thread. Its
  // decodes are work nobody waits on yet: they run below the frame thread,
  // so on two cores they give way to it and to its painting.
  std::string lane_key = fmt::format("{}/{}", pane, key);
  action_host_spawn_in_lane(
      app_, app_.prefetch_lane, kPrefetchLaneWidth, std::move(lane_key),
      [key = std::move(key), site = std::move(site), pane](const RadarReply& reply, base::Runtime& runtime) {
        run_prefetch_volume_task(reply, runtime, key, site, pane, app_dir("cache"));
      },
      base::LanePriority::Background);
}

void FrameActionHost::start_live_stream(std::size_t pane, std::string site, radar_archive::SharedScan scan,
                                        std::shared_ptr<LiveStreamCancel> cancel, std::uint64_t generation) {
  if (!app_.runtime) return;
  // A thread of its own: the stream waits for chunks for as long as it runs
  // and would hold a pool thread from every other fetch meanwhile.
  try {
    app_.runtime->spawn_thread(
        [reply = RadarReply{app_.radar_messages, app_.repaint},
         start = LiveStreamStart{std::move(site), pane, std::move(scan), std::move(cancel), generation}](
            std::stop_token shutdown) mutable {
          start.shutdown = shutdown;
          run_live_stream_task(reply, std::move(start));
        });
  } catch (const std::system_error& e) {
    base::log_warn("gustline::app", "live stream not started: {}", e.what());
  }
}

void FrameActionHost::start_storm_cells(std::string site) {
  spawn_app_task({app_, app_, app_}, layer_request::StormCells{std::move(site)});
}

void FrameActionHost::start_volume3d_build(radar_archive::SharedScan scan, ColorTable table,
                                           std::shared_ptr<base::Channel<Volume3dBuilt>> job) {
  if (!app_.runtime || !scan) {
    job->close();
    return;
  }
  // The answer channel closes however the build ends, so a failed or thrown
  // build reads as failed and the next request builds again.
  struct CloseWhenDone {
    std::shared_ptr<base::Channel<Volume3dBuilt>> job;
    ~CloseWhenDone() { job->close(); }
  };
  spawn_blocking_detached(*app_.runtime,
                          [scan = std::move(scan), table = std::move(table),
                           done = std::make_shared<CloseWhenDone>(std::move(job)), repaint = app_.repaint] {
                            const auto images = volume_tilt_sweeps(scan, 0, false, nullptr);
                            if (auto built = build_volume3d(sweep_refs(images), table))
                              done->job->send(std::move(*built));
                            done->job->close();
                            if (repaint) repaint();
                          });
}

}  // namespace gustline
