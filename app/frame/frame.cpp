/*
 * Runs one frame as the ordered list of phases that frame_phases() returns, and holds the helpers
 * around it: two steps that run before the first frame, the theme and zoom, background failures,
 * and two downloads that run as tasks. Each phase gets the same FrameContext, so what it changes
 * in App or writes to the outcome is there for the phases after it. The tasks spawned here take
 * their own copies of what they use.
 */
#include "app/frame/frame.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <utility>

#include <fmt/core.h>
#include <imgui.h>

#include "app/actions/key_actions.hpp"
#include "app/crash/crash_report.hpp"
#include "app/frame/action_host.hpp"
#include "app/frame/basemap_popup.hpp"
#include "app/frame/captures.hpp"
#include "app/frame/chrome_phase.hpp"
#include "app/frame/escape_step.hpp"
#include "app/frame/feed_results.hpp"
#include "app/frame/fetch_starters.hpp"
#include "app/frame/fetch_starts/fetch_stages.hpp"
#include "app/frame/fonts.hpp"
#include "app/frame/frame_stages.hpp"
#include "app/frame/gps_steps.hpp"
#include "app/frame/key_run.hpp"
#include "app/frame/map_cards.hpp"
#include "app/frame/marker_icons.hpp"
#include "app/frame/menu_rows.hpp"
#include "app/frame/overlay_mesh.hpp"
#include "app/frame/pane_data.hpp"
#include "app/ui/map_pane/map_pane_draw.hpp"
#include "app/frame/panel_phase.hpp"
#include "app/frame/phases.hpp"
#include "app/frame/picked_files.hpp"
#include "app/frame/placefile_items.hpp"
#include "app/frame/radar_intake.hpp"
#include "app/frame/share_step.hpp"
#include "app/frame/theme.hpp"
#include "app/frame/tile_pack.hpp"
#include "app/frame/windows.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/radar_layer.hpp"
#include "app/notify/quiet_hours.hpp"
#include "app/platform/version.hpp"
#include "app/state/app.hpp"
#include "app/state/deep_links.hpp"
#include "app/state/settings_copy.hpp"
#include "app/tasks/off_frame.hpp"
#include "app/tasks/radar_messages.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/tasks/voice_download.hpp"
#include "app/ui/ui_context.hpp"
#include "app/ui/climatology/climatology_apply.hpp"
#include "app/ui/crash_notice/crash_notice_body.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/map_tool_chip/map_tool_chip_apply.hpp"
#include "app/ui/point_windows/point_windows_apply.hpp"
#include "app/ui/radar_tools/radar_tools_apply.hpp"
#include "app/ui/radar_tools/radar_tools_body.hpp"
#include "app/ui/radar_tools/radar_tools_work.hpp"
#include "app/ui/settings_window/settings_window.hpp"
#include "app/ui/ui_state.hpp"
#include "base/clock.hpp"
#include "dezova/analysis/dealias.hpp"
#include "base/failure_words.hpp"
#include "base/log.hpp"
#include "base/thread_turns.hpp"

namespace gustline {
namespace {

constexpr std::string_view kFrameLog = "gustline::app";

using std::chrono::duration_cast;
using std::chrono::milliseconds;

}  // namespace

// Stops with a status line when there is no data directory, and silently when there is no runtime
// or HTTP client. The task owns the path and a share of the client, so neither depends on this
// call's locals.
void start_voice_download(App& app) {
  auto path = speech_voice_model_path();
  if (!path) return set_status_line("no data directory to download into");
  if (!app.runtime || !app.http_client) return;
  spawn_task(*app.runtime, "Voice download",
             [path = std::move(*path), client = std::shared_ptr<const base::HttpClient>(app.http_client)] {
               download_speech_voice(path, client);
             });
}

void start_release_check(App& app) {
  // The state leaves NotStarted before the task is spawned, so a second call returns here even
  // while the first check is still running.
  if (!std::holds_alternative<release_status::NotStarted>(app.release_check)) return;
  app.release_check = release_status::Checking{};
  spawn_task(*app.runtime, "Release check",
             [client = app.http_client, results = app.release_results, repaint = app.repaint] {
               // The result is sent before the repaint is asked for, so the frame that the repaint
               // wakes can already find it.
               results->send(run_release_check(*client, kVersion));
               if (repaint) repaint();
             });
}

void drain_task_errors(App& app, Instant now) {
  for (auto& e : take_task_errors()) {
    // The set keeps each task name it has seen. A task that fails ten times gives one toast, and
    // its later errors are taken from the queue and dropped.
    if (!app.reported_task_names.emplace(e.what).second) continue;
    app.toasts.push_back({fmt::format("{} unavailable — {}", e.what, base::failure_words(e.error)), ToastKind::Error, now});
  }
}

// A content scale that is NaN, infinite, zero or negative counts as 1. The two factors are limited
// separately, and then their product is limited again, because a large user scale on a 3x monitor
// could otherwise pass 4.
float ui_zoom_for(float ui_scale, float content_scale) {
  // The user's scale is a preference over the monitor's own: 1.2 on a 2x
  // screen is 2.4, never 1.2 (which would draw the interface at 60 %).
  const float monitor = std::isfinite(content_scale) && content_scale > 0 ? std::clamp(content_scale, 0.5f, 3.0f) : 1;
  return std::clamp(clamp_ui_scale(ui_scale) * monitor, 0.7f, 4.0f);
}

// Called again and again, it does the costly style work only when the theme, density, accent, dark
// preference or zoom differs from what was last applied. The dark flag and the UI context's zoom
// are refreshed on each call.
void apply_theme_and_scale(App& app, bool os_dark, float content_scale) {
  const auto& s = app.settings;
  const App::AppliedStyle wanted{s.theme, s.density, s.accent, os_dark};
  app.style_dark = !theme_is_light(s.theme, os_dark);
  bool rebuild = app.applied_style != wanted;
  // Held to the settings field's range where it is read, too: a scale of
  // 0.01 in the file would shrink the UI to nothing.
  const float scale = clamp_ui_scale(s.ui_scale);
  // A real change is adopted. Otherwise the applied value is written back to the settings, so an
  // out-of-range scale from the file is adopted clamped on one call and replaced in the settings
  // on the next.
  if (std::fabs(scale - app.applied_ui_scale) > 0.001f)
    app.applied_ui_scale = scale;
  else
    app.settings.ui_scale = app.applied_ui_scale;
  if (const float zoom = ui_zoom_for(app.applied_ui_scale, content_scale); app.ui_zoom != zoom) {
    app.ui_zoom = zoom;
    rebuild = true;
  }
  if (UiContextState* ui = ui_context_state()) ui->zoom = app.ui_zoom;
  if (!rebuild) return;
  ImGuiStyle& style = ImGui::GetStyle();
  build_style(style, s.theme, s.density, s.accent, os_dark);
  // ScaleAllSizes multiplies the sizes the style holds at that moment, so it has to follow
  // build_style. Repeating it on a style already scaled would compound the zoom.
  style.ScaleAllSizes(app.ui_zoom);
  // The atlas is built at kUiFontPixels (16), so the text scale is relative to that: a body size
  // of 14 at zoom 2 gives 2 * 14 / 16 = 1.75.
  ImGui::GetIO().FontGlobalScale = app.ui_zoom * density_text_sizes(s.density).body / kUiFontPixels;
  app.applied_style = wanted;
}

void start_requests_before_window(App& app) {
  const FrameThreadMark frame_thread;
  FrameActionHost host(app);
  (void)run_pane_data_step(app, std::chrono::steady_clock::now(), host);
}

void take_answers_before_first_frame(App& app) {
  const FrameThreadMark frame_thread;
  // Draining comes first, so the sweep requests below are made from panes that already hold the
  // answers. It also happens without a runtime, when no sweep can be asked for.
  drain_radar_messages(app, app, app, std::chrono::steady_clock::now());
  if (!app.runtime) return;
  // Created once and then shared by the builds of all panes, and kept in App for later ones.
  if (!app.dealias_references) app.dealias_references = std::make_shared<dezova::DealiasReferences>();
  const SweepBuilds builds{{app.runtime.get(), app.repaint}, app.dealias_references};
  for (Pane& pane : app.panes) ask_radar_layer_sweep(pane, app.settings.dealias_velocity, builds);
}

// The context refers to the caller's App and input and to this call's outcome and host, so nothing
// a phase leaves running may hold on to it. Without GUSTLINE_TEST_FRAME_TIMES the loop only calls
// the phases and reads no clocks.
FrameOutcome update_frame(App& app, const FrameInput& in) {
  const FrameThreadMark frame_thread;
  FrameOutcome out;
  FrameActionHost host(app);
  FrameContext context{.app = app, .in = in, .out = out, .host = host};
  // With the window's frame log on, a step that held the frame thread for
  // 8 ms or more is named, so a slow frame says where its time went.
  static const bool step_times = std::getenv("GUSTLINE_TEST_FRAME_TIMES") != nullptr;
  // The thread's own CPU beside the wall time: a step the other threads
  // kept off the cores shows more wall than CPU. Its switches tell which:
  // taken off its core while it could run, or waiting of its own (a lock,
  // the GPU, a file).
  struct ThreadTimes {
    double cpu_ms = 0;
    base::ThreadSwitches switches;
  };
  const auto thread_times = [] {
    ThreadTimes out;
    timespec t{};
    // This clock counts only the calling thread's CPU time, so both readings must be taken on the
    // thread that runs the phase.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    out.cpu_ms = static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    out.switches = base::this_threads_switches();
    return out;
  };
  for (const FramePhase& phase : frame_phases()) {
    if (!step_times) {
      phase.run(context);
      continue;
    }
    const auto began = std::chrono::steady_clock::now();
    const ThreadTimes before = thread_times();
    phase.run(context);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - began;
    // The wall time is already fixed here, so the second thread reading and the logging don't
    // count towards it. A step with 12 ms of wall time and 3 ms of CPU spent about 9 ms not
    // running.
    if (took.count() >= 8) {
      const ThreadTimes after = thread_times();
      base::log_info(kFrameLog,
                     "frame step: {} {:.1f} ms ({:.1f} ms of CPU; off its core {} times, waiting {})",
                     phase.name, took.count(), after.cpu_ms - before.cpu_ms,
                     after.switches.preempted - before.switches.preempted,
                     after.switches.waited - before.switches.waited);
    }
  }
  return out;
}

}  // namespace gustline
