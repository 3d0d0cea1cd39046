#pragma once
// The UI's part of the application record: every window's own state (behind
// `ui`, a handle to app/ui's UiState), the toasts, and the window shell's
// frame state (frame count, focus, the style the theme step built).

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/notify/toast.hpp"
#include "app/platform/instant.hpp"
#include "app/settings/enums.hpp"
#include "app/state/camera_views.hpp"
#include "app/state/capture_state.hpp"
#include "app/state/command_entry.hpp"
#include "app/state/place_search.hpp"
#include "app/state/ui_handle.hpp"
#include "base/clock.hpp"

namespace gustline {

// The frame's two clocks as the shell read them when the frame began: every
// step of one frame sees the same moment, and a test sets both. Before the
// first frame they hold the moment the record was made.
struct FrameTimes {
  Instant now = std::chrono::steady_clock::now();
  base::SysTime wall = base::clock().now();
};

struct AppUi {
  // Every window's own state: app.ui->panel.open.
  UiHandle ui;
  std::vector<StatusToast> toasts;
  std::uint64_t frame_count = 0;
  // The command catalogue of the frame it was built in.
  CommandCatalogueCache command_catalogue;
  // The place searches of the panel and the markers page.
  PlaceSearchState place_search;
  FrameTimes frame_times;  // of the frame being drawn
  std::optional<Instant> previous_frame_at;  // start of the previous frame
  std::optional<std::chrono::nanoseconds> previous_frame_boot;  // the same on the boot clock
  bool previous_focused = true;
  // The pointer is over the window (the shell's word for this frame): with
  // it outside, nothing under it is read out.
  bool pointer_in_window = true;
  bool window_minimised = false;  // as the shell said this frame
  std::optional<std::string> pending_paste;
  // Inputs the current style was built from (theme step); none before the first.
  struct AppliedStyle {
    UiTheme theme;
    Density density;
    std::optional<std::array<std::uint8_t, 3>> accent;
    bool os_dark;
    bool operator==(const AppliedStyle&) const = default;
  };
  std::optional<AppliedStyle> applied_style;
  // The style built last is dark: what a pane's "auto" basemap follows
  // wherever it is read outside the drawing (the offline pack, the panel).
  bool style_dark = true;
  float applied_ui_scale = 0;
  float ui_zoom = 1.0f;  // the zoom the UI is drawn at (fonts and sizes)
  bool started_hidden = false;
  bool user_active = false;
  // The task names whose failure has had its toast; later failures only log.
  std::set<std::string, std::less<>> reported_task_names;
  // The crash report of the previous run, until its notice is dismissed.
  std::optional<std::string> crash_report;
  // Screenshots, the alert snapshot and the loop export (app/frame/captures).
  CaptureState captures;
  // The video window of a direct camera stream (app/frame/camera_links).
  std::optional<VideoWindow> video_window;
  CameraOptions camera_options;  // of every player the record starts
};

// Appends a toast stamped now.
void push_status_toast(AppUi& ui, std::string text, ToastKind kind);

}  // namespace gustline
