#include "app/frame/action_host.hpp"

#include <imgui.h>

#include "app/background/spawn.hpp"
#include "app/frame/feed_results.hpp"
#include "app/platform/process.hpp"
#include "app/state/app.hpp"
#include "app/tasks/archive_tasks.hpp"
#include "app/tasks/other_radar_task.hpp"
#include "base/log.hpp"
#include "base/runtime.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {

void FrameActionHost::copy_text(std::string text) {
  ImGui::SetClipboardText(text.c_str());
}

void FrameActionHost::open_address(std::string address) {
  if (!app_.runtime) return;
  // The opener may wait for the browser: never on the frame.
  spawn_blocking_detached(*app_.runtime, [address = std::move(address)] {
    auto r = run_process("xdg-open", {address});
    std::string error;
    if (!r)
      error = r.error().text;
    else if (r->signal != 0 || r->exit_code != 0)
      error = describe_exit(*r);
    if (!error.empty()) base::log_warn("gustline::app", "could not open {}: {}", address, error);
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
    action_host_spawn(app_, [client = app_.http_client, site = std::move(site), known = std::move(known_key),
                             pane, dwd](const RadarReply& reply, base::Runtime&) {
      run_other_radar_task(reply, site, known, *client, pane, dwd);
    });
    return;
  }
  action_host_spawn(app_, [site = std::move(site), known = std::move(known_key), pane](
                              const RadarReply& reply, base::Runtime& runtime) {
    run_newest_volume_task(reply, runtime, site, known, pane);
  });
}

void FrameActionHost::start_frame_list(std::size_t pane, std::string site, std::chrono::sys_days day) {
  action_host_spawn(app_, [site = std::move(site), pane, day](const RadarReply& reply, base::Runtime&) {
    run_frame_list_task(reply, site, pane, day);
  });
}

void FrameActionHost::start_archive_volume(std::size_t pane, std::string key, std::string site) {
  action_host_spawn(app_, [key = std::move(key), site = std::move(site), pane](const RadarReply& reply,
                                                                               base::Runtime& runtime) {
    run_archive_volume_task(reply, runtime, key, site, pane, std::nullopt);
  });
}

void FrameActionHost::start_prefetch_volume(std::size_t pane, std::string key, std::string site) {
  action_host_spawn(app_, [key = std::move(key), site = std::move(site), pane](const RadarReply& reply,
                                                                               base::Runtime& runtime) {
    run_prefetch_volume_task(reply, runtime, key, site, pane, std::nullopt);
  });
}

}  // namespace gustline
