#include "app/frame/action_host.hpp"

#include <imgui.h>

#include "app/background/spawn.hpp"
#include "app/frame/feed_results.hpp"
#include "app/platform/process.hpp"
#include "app/state/app.hpp"
#include "app/tasks/archive_tasks.hpp"
#include "base/log.hpp"
#include "base/runtime.hpp"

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

void FrameActionHost::start_newest_volume(std::size_t pane, std::string site) {
  if (!app_.runtime) return;
  RadarReply reply{app_.radar_messages, app_.repaint};
  base::Runtime& runtime = *app_.runtime;
  spawn_blocking_detached(runtime, [reply, &runtime, site = std::move(site), pane] {
    // No shown key: the newest volume comes whole even when it is on screen.
    run_newest_volume_task(reply, runtime, site, std::nullopt, pane);
  });
}

}  // namespace gustline
