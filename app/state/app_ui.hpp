#pragma once
// The UI's part of the application record: every window's own state
// (UiState) and the window shell's frame state (frame count, focus, the style
// the theme step built). A window body takes `UiState&` or `const AppUi&`
// and includes this header alone.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "app/settings/enums.hpp"
#include "app/state/camera_views.hpp"
#include "app/state/capture_state.hpp"
#include "app/state/command_entry.hpp"
#include "app/state/place_search.hpp"
#include "app/state/ui_state.hpp"

namespace gustline {

struct AppUi : UiState {
  std::uint64_t frame_count = 0;
  // The command catalogue of the frame it was built in.
  CommandCatalogueCache command_catalogue;
  // The place searches of the panel and the markers page.
  PlaceSearchState place_search;
  std::optional<Instant> previous_frame_at;  // start of the previous frame
  bool previous_focused = true;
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

}  // namespace gustline
