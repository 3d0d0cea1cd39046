#pragma once
// The state every window, panel, card and overlay owns (open flags, text
// buffers, scroll, sort), in one record the application holds behind the
// forward-declared handle of app/state/ui_handle.hpp, so the record never
// depends on what draws it. Plain data and light headers only: window bodies
// read it and the apply steps write it.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include "app/pane/feature_detail.hpp"
#include "app/platform/instant.hpp"
#include "app/ui/about/about_state.hpp"
#include "app/ui/alert_rules/alert_rules_state.hpp"
#include "app/ui/basemap_popup/basemap_popup_state.hpp"
#include "app/ui/chase_replay/chase_replay_state.hpp"
#include "app/ui/cheat_sheet/cheat_sheet_state.hpp"
#include "app/ui/climatology/climatology_state.hpp"
#include "app/ui/widgets/window_stacks.hpp"
#include "app/ui/event_library/event_library_state.hpp"
#include "app/ui/feature_details/feature_details_state.hpp"
#include "app/ui/first_run/first_run_state.hpp"
#include "app/ui/help/help_state.hpp"
#include "app/ui/mini_loop/mini_loop_state.hpp"
#include "app/ui/notices/notices_state.hpp"
#include "app/ui/palette_editor/palette_editor_state.hpp"
#include "app/ui/panel/panel_state.hpp"
#include "app/ui/place_windows/place_windows_state.hpp"
#include "app/ui/placefile_manager/placefile_manager_state.hpp"
#include "app/ui/point_windows/point_windows_state.hpp"
#include "app/ui/radar_tools/radar_tools_state.hpp"
#include "app/ui/settings_window/settings_window_state.hpp"
#include "app/ui/site_dialog/site_dialog_state.hpp"
#include "app/ui/storm_cells/storm_cells_state.hpp"
#include "app/ui/storm_digest/storm_digest_state.hpp"
#include "app/ui/storm_follow/storm_follow_state.hpp"
#include "app/ui/tour/tour_state.hpp"
#include "app/ui/verification/verification_state.hpp"
#include "app/ui/warning_cards/warning_cards_state.hpp"
#include "base/channel.hpp"
#include "base/result.hpp"

namespace gustline {

struct UiState {
  PanelState panel;
  BasemapPopupState basemap_popup;
  std::optional<SiteDialogState> site_dialog;
  // The side drawer's stack of windows and the popovers' places.
  DrawerState drawer;
  PopoverState popovers;
  HelpState help;
  CheatSheetState cheat_sheet;
  // A list (a combo's, a popup menu's) stood open as the last frame ended:
  // the next Escape is the list's, which the toolkit closes.
  bool list_open = false;
  bool streamer_mode = false;
  bool streamer_tour = false;
  std::optional<Instant> tour_last_step;
  std::uint64_t tour_index = 0;  // the warning the tour showed last, kept across tours
  // The window's full-screen state as the shell last saw it, and the state
  // asked of the shell (it takes the request at the next frame).
  bool fullscreen = false;
  std::optional<bool> fullscreen_request;
  MiniLoopState mini_loop;
  PlacefileManagerState placefile_manager;
  // The details of the map feature last clicked ("Feature Details") and the
  // click it stands beside; closing it clears both.
  FeatureDetailsState feature_details;
  std::optional<std::array<float, 2>> popover_anchor;
  // Set by the settings window's "Download a voice" button; the frame takes it.
  bool voice_download_requested = false;
  // The active warnings popover and the verification window.
  ActiveWarningsState active_warnings;
  VerificationState verification;
  PointWindowsState point_windows;
  AlertRulesState alert_rules;
  NoticesState notices;
  TourState tour;
  FirstRunState first_run;
  AboutState about;
  SettingsWindowState settings_window;
  // The storm cells on screen: the table, the follow badge and chase card,
  // and the storm digest.
  StormCellWindowState storm_cells_window;
  StormFollowState storm_follow;
  StormDigestState digest;
  // The tool windows a command opens by kind (`window_open_flag`).
  PaletteEditorState palette_editor;
  // The radar tool pages: the cross-section, the 3D view, the CAPPI slice
  // and the Layer Manager.
  RadarToolsState radar_tools;
  PlaceWindowsState place_windows;
  ClimatologyState climatology;
  EventLibraryState event_library;
  ChaseReplayState chase_replay;
};

}  // namespace gustline
