// Runs the chosen mode: the one-shot commands, the server, the headless jobs,
// and otherwise the window after offering a deep link to a running instance.

#include <cstdint>
#include <mutex>
#include <type_traits>

#include <fmt/core.h>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "app/links/deep_link.hpp"
#include "app/main/instance.hpp"
#include "app/main/modes.hpp"
#include "app/platform/folders.hpp"
#include "app/platform/process.hpp"
#include "base/log.hpp"
#include "base/log_file.hpp"

namespace gustline {
namespace {

constexpr std::string_view kEntryLog = "gustline";
// The log file's cap, and how many older ones stay (gustline.log.1, .2, .3).
constexpr std::uint64_t kLogFileCap = 4u << 20;
constexpr int kLogFilesKept = 3;

ArgList& process_args_slot() {
  static ArgList args;
  return args;
}

// A job's result as the row reports it: nothing on success, else the row's
// failure message with the error, on standard error, and status 1. A result
// the job noted as partial has said so already and ends with status 1 too.
int job_status(RunMode mode, const base::Status& result) {
  if (result) return partial_result_noted() ? 1 : 0;
  fmt::print(stderr, "{}: {}{}\n", run_mode_row(mode)->failure, result.error(),
             nothing_answered() ? kOfflineHint : std::string_view());
  return 1;
}

int run_window_mode(const cmd::Window& w) {
  // Before the hand-off socket, the sign-in listener, MQTT or sharing exist:
  // a peer that goes away mid-write costs that connection, never the window.
  ignore_broken_pipes();
  if (w.link) {
    if (hand_off_link(*w.link)) {
      base::log_info(kEntryLog, "handed {} to the running instance", *w.link);
      return 0;
    }
    base::log_info(kEntryLog, "opening link {}", *w.link);
    set_goto_env(*w.link);
  }
  // The window's log file beside its state, then what older versions left
  // in the config place moved to where it lives now.
  if (const auto state = app_dir("state"))
    if (auto log = base::set_log_file(*state / "gustline.log", kLogFileCap, kLogFilesKept); !log)
      base::log_warn(kEntryLog, "no log file: {}; logging to standard error only", log.error());
  for (const auto& moved : move_old_user_files()) base::log_info(kEntryLog, "moved {}", moved);
  // Greets later starts while the window is open; stopped as soon as it
  // starts closing, so a link is never handed to a window on its way out.
  auto listener = start_instance_listener();
  const auto stop_greeting = [&listener] {
    if (listener) listener->stop();
  };
  if (auto r = run_window(w.decorated, stop_greeting); !r) {
    fmt::print(stderr, "Error: {}\n", r.error());
    return 1;
  }
  return 0;
}

}  // namespace

void set_process_args(const ArgList& args) {
  process_args_slot() = args;
}

bool window_decorated() {
  static std::once_flag once;
  static bool decorated = false;
  std::call_once(once, [] { decorated = has_option(process_args_slot(), "--decorated"); });
  return decorated;
}

namespace {

// The window, the server and the one-shot commands run as long as they run;
// every command-line job under a time limit.
std::optional<std::chrono::milliseconds> job_time_limit(const Command& command) {
  return std::visit(
      [](const auto& c) -> std::optional<std::chrono::milliseconds> {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, cmd::Version> || std::is_same_v<T, cmd::Help> ||
                      std::is_same_v<T, cmd::UnknownOption> || std::is_same_v<T, cmd::UsageError> ||
                      std::is_same_v<T, cmd::VerifyUsage> || std::is_same_v<T, cmd::Status> ||
                      std::is_same_v<T, cmd::Serve> || std::is_same_v<T, cmd::IconPng> ||
                      std::is_same_v<T, cmd::IconIco> || std::is_same_v<T, cmd::TrayTest> ||
                      std::is_same_v<T, cmd::Chime> || std::is_same_v<T, cmd::Window>)
          return std::nullopt;
        else if constexpr (std::is_same_v<T, cmd::Live>)
          return kLiveJobTimeLimit;
        else if constexpr (std::is_same_v<T, cmd::Chasepack>)
          return kChasepackTimeLimit;
        else
          return kJobTimeLimit;
      },
      command);
}

}  // namespace

int run_command(const Command& command) {
  using M = RunMode;
  if (const auto limit = job_time_limit(command)) {
    start_job_time_limit(*limit);
    show_job_downloads();
  }
  struct Visit {
    int operator()(const cmd::Version&) const { return print_version(); }
    int operator()(const cmd::Help& c) const {
      const RunModeRow* row = c.mode ? run_mode_row(*c.mode) : nullptr;
      fmt::print("{}", row ? mode_help_text(*row) : help_text());
      return 0;
    }
    int operator()(const cmd::UnknownOption& c) const {
      fmt::print(stderr, "unknown option {} (gustline --help lists the modes)\n", c.option);
      return 2;
    }
    int operator()(const cmd::UsageError& c) const {
      fmt::print(stderr, "{}\n", c.line);
      return 2;
    }
    int operator()(const cmd::Status& c) const { return run_status(c); }
    int operator()(const cmd::Serve& c) const {
      // A client that resets in the middle of an answer (sendfile cannot be
      // told not to raise SIGPIPE) must cost that connection, not the server.
      // The jobs keep the default, so `gustline --headless-alerts | head` ends quietly.
      ignore_broken_pipes();
      // Returns only when serving fails.
      return job_status(M::serve, serve_without_window(c));
    }
    int operator()(const cmd::IconPng& c) const { return export_icon_png(c); }
    int operator()(const cmd::IconIco& c) const { return export_icon_ico(c); }
    int operator()(const cmd::TrayTest&) const { return tray_test(); }
    int operator()(const cmd::Chime&) const { return play_chime(); }
    int operator()(const cmd::Overlay& c) const {
      return job_status(M::headless_overlay, run_headless_overlay(c.value));
    }
    int operator()(const cmd::Mrms& c) const {
      return job_status(M::headless_mrms, run_headless_mrms(c.value));
    }
    int operator()(const cmd::Field& c) const {
      return job_status(M::headless_field, run_headless_field(c.first, c.second));
    }
    int operator()(const cmd::Global& c) const {
      return job_status(M::headless_global, run_headless_global(c.first, c.second, c.third));
    }
    int operator()(const cmd::Diff& c) const {
      return job_status(M::headless_diff, run_headless_diff(c.first, c.second));
    }
    int operator()(const cmd::Tropical&) const {
      return job_status(M::headless_tropical, run_headless_tropical());
    }
    int operator()(const cmd::Outlooks&) const {
      return job_status(M::headless_outlooks, run_headless_outlooks());
    }
    int operator()(const cmd::Metar& c) const {
      return job_status(M::headless_metar, run_headless_metar(c.value));
    }
    int operator()(const cmd::Gauges& c) const {
      return job_status(M::headless_gauges, run_headless_gauges(c.value));
    }
    int operator()(const cmd::Chasepack& c) const {
      return job_status(M::headless_chasepack,
                        run_headless_chasepack(c.lat, c.lon, c.radius_km, c.max_zoom, c.basemap));
    }
    int operator()(const cmd::Contours& c) const {
      return job_status(M::headless_contours, run_headless_contours(c.value));
    }
    int operator()(const cmd::L3grid& c) const {
      return job_status(M::headless_l3grid, run_headless_l3grid(c.first, c.second, c.third));
    }
    int operator()(const cmd::Env& c) const {
      return job_status(M::headless_env, run_headless_env(c.first, c.second));
    }
    int operator()(const cmd::Hrrr& c) const {
      return job_status(M::headless_hrrr, run_headless_hrrr(c.field, c.hour, c.out));
    }
    int operator()(const cmd::Glm&) const { return job_status(M::headless_glm, run_glm_summary()); }
    int operator()(const cmd::Fronts&) const { return job_status(M::headless_fronts, run_fronts_summary()); }
    int operator()(const cmd::Cappi& c) const {
      return job_status(M::headless_cappi, run_headless_cappi(c.site, c.altitude_km, c.out));
    }
    int operator()(const cmd::Volume3d& c) const {
      return job_status(M::headless_3d, run_headless_3d(c.site, c.out, c.threshold));
    }
    int operator()(const cmd::Xsection& c) const {
      return job_status(M::headless_xsection,
                        run_headless_xsection(c.site, c.start_lon, c.start_lat, c.end_lon, c.end_lat, c.out));
    }
    int operator()(const cmd::Reports& c) const {
      return job_status(M::headless_reports, run_headless_reports(c.period));
    }
    int operator()(const cmd::Afd& c) const { return job_status(M::headless_afd, run_headless_afd(c.value)); }
    int operator()(const cmd::Aviation&) const {
      return job_status(M::headless_aviation, run_headless_aviation());
    }
    int operator()(const cmd::Indices& c) const {
      return job_status(M::headless_indices, run_headless_indices(c.lon, c.lat));
    }
    int operator()(const cmd::Tds& c) const { return job_status(M::headless_tds, run_headless_tds(c.value)); }
    int operator()(const cmd::Dualpol& c) const {
      return job_status(M::headless_dualpol, run_headless_dualpol(c.site, c.freezing_km));
    }
    int operator()(const cmd::Rules& c) const {
      return job_status(M::headless_rules, run_headless_rules(c.value));
    }
    int operator()(const cmd::Rotation& c) const {
      return job_status(M::headless_rotation, run_headless_rotation(c.value));
    }
    int operator()(const cmd::Climatology& c) const {
      return job_status(M::headless_climatology, run_headless_climatology(c.lon, c.lat));
    }
    int operator()(const cmd::Probsevere&) const {
      return job_status(M::headless_probsevere, run_headless_probsevere());
    }
    int operator()(const cmd::Spotters& c) const {
      return job_status(M::headless_spotters, run_headless_spotters(c.value));
    }
    int operator()(const cmd::Lightning& c) const {
      return job_status(M::headless_lightning, run_headless_lightning(c.value));
    }
    int operator()(const cmd::Multipane& c) const {
      return job_status(M::headless_multipane, run_headless_multipane(c.value));
    }
    int operator()(const cmd::Placefile& c) const {
      return job_status(M::headless_placefile, run_headless_placefile(c.first, c.second));
    }
    int operator()(const cmd::Cells& c) const {
      return job_status(M::headless_cells, run_headless_cells(c.value));
    }
    int operator()(const cmd::Mosaic& c) const {
      return job_status(M::headless_mosaic, run_headless_mosaic(c.value));
    }
    int operator()(const cmd::Verify& c) const {
      return job_status(M::headless_verify, run_headless_verify(c.office, c.start, c.end));
    }
    int operator()(const cmd::VerifyUsage&) const {
      fmt::print(stderr, "{}\n", kVerifyUsage);
      return 2;
    }
    int operator()(const cmd::Obs& c) const { return job_status(M::headless_obs, run_headless_obs(c.value)); }
    int operator()(const cmd::Vwp& c) const { return job_status(M::headless_vwp, run_headless_vwp(c.value)); }
    int operator()(const cmd::Alerts&) const { return job_status(M::headless_alerts, run_headless_alerts()); }
    int operator()(const cmd::Archwarn& c) const {
      return job_status(M::headless_archwarn, run_headless_archwarn(c.value));
    }
    int operator()(const cmd::Live& c) const {
      return job_status(M::headless_live, run_headless_live(c.out, c.site, c.moment));
    }
    int operator()(const cmd::Render& c) const { return job_status(M::headless, run_headless_render(c)); }
    int operator()(const cmd::Snapshot& c) const { return job_status(M::snapshot, run_snapshot(c)); }
    int operator()(const cmd::Window& c) const { return run_window_mode(c); }
  };
  return std::visit(Visit{}, command);
}

}  // namespace gustline
