#pragma once
// The window units, one line each: the member that holds the unit's state in
// `UiState` and the slot of its outcome in the frame's `WindowOutcomes`
// (`none` where the unit has no such part). The record of the windows'
// state, the frame's outcome slots, the open flag of each window kind and
// the uniform Draw/Apply rows of the phase table are all made from this
// list, so a new window is its folder plus its line here (and its headers'
// include lines beside the list: its state in unit_holds.cpp and
// window_flags.cpp, its unit in unit_rows.hpp, its outcome in
// app/frame/windows.hpp; its state's declaration in app/ui/ui_state.hpp).
//
// X(state member, state type, outcome slot, outcome type, unit)
// - unit: the unit's type (`<unit>_unit.hpp`: the record parts it reads and
//   writes as its `Parts`, its view, body and apply as rows) when the frame
//   runs its rows from the list, in the list's order, at the one place of
//   the table that runs the list's rows; `none` when its rows are written by
//   hand at their places (drawn every frame, hosting another unit, answering
//   to the frame itself, or standing where the order of the frame puts them:
//   see the design note).
//
// This file includes nothing: what expands it includes the types it needs.

#define GUSTLINE_WINDOW_UNITS(X)                                                                      \
  X(panel, PanelState, panel, MainPanelOutcome, none)                                                 \
  X(basemap_popup, BasemapPopupState, basemap_popup, BasemapPickerOutcome, none)                      \
  X(site_dialog, std::optional<SiteDialogState>, site_dialog, SiteDialogOutcome, SiteDialogUnit)      \
  X(help, HelpState, none, none, none)                                                                \
  X(cheat_sheet, CheatSheetState, none, none, none)                                                   \
  X(mini_loop, MiniLoopState, mini_loop, MiniLoopOutcome, none)                                       \
  X(placefile_manager, PlacefileManagerState, placefile_manager, PlacefileManagerOutcome,             \
    PlacefileManagerUnit)                                                                             \
  X(feature_details, FeatureDetailsState, feature_details, FeatureDetailsOutcome, none)               \
  X(verification, VerificationState, verification, VerificationOutcome, VerificationUnit)             \
  X(active_warnings, ActiveWarningsState, active_warnings, ActiveWarningsOutcome, ActiveWarningsUnit) \
  X(point_windows, PointWindowsState, none, none, none)                                               \
  X(alert_rules, AlertRulesState, alert_rules, AlertRulesOutcome, AlertRulesUnit)                     \
  X(notices, NoticesState, none, none, none)                                                          \
  X(tour, TourState, none, none, none)                                                                \
  X(first_run, FirstRunState, none, none, none)                                                       \
  X(about, AboutState, none, none, none)                                                              \
  X(settings_window, SettingsWindowState, none, none, none)                                           \
  X(storm_cells_window, StormCellWindowState, storm_cells, StormCellsOutcome, none)                   \
  X(storm_follow, StormFollowState, storm_follow, StormFollowOutcome, none)                           \
  X(digest, StormDigestState, storm_digest, StormDigestOutcome, none)                                 \
  X(palette_editor, PaletteEditorState, palette_editor, PaletteEditorOutcome, none)                   \
  X(radar_tools, RadarToolsState, radar_tools, RadarToolsOutcome, none)                               \
  X(place_windows, PlaceWindowsState, place_windows, PlaceWindowsOutcome, none)                       \
  X(climatology, ClimatologyState, climatology, ClimatologyOutcome, none)                             \
  X(event_library, EventLibraryState, event_library, EventLibraryOutcome, none)                       \
  X(chase_replay, ChaseReplayState, chase_replay, ChaseReplayOutcome, none)                           \
  X(none, none, crash_notice, CrashNoticeOutcome, none)                                               \
  X(none, none, video_window, VideoWindowOutcome, none)                                               \
  X(none, none, station_cards, StationCardsOutcome, none)                                             \
  X(none, none, drawer_strip, DrawerStripOutcome, none)                                               \
  X(none, none, sensors, SensorsOutcome, none)                                                        \
  X(none, none, chrome, ChromeOutcome, none)                                                          \
  X(none, none, map_tool_chip, MapToolStep, none)                                                     \
  X(none, none, caption_stamp, CaptionStampOutcome, none)                                             \
  X(none, none, zone_name_card, ZoneNameCardOutcome, none)

// `GUSTLINE_UNIT_IF_SOME(x, text)` is `text` unless `x` is the token `none`.
#define GUSTLINE_UNIT_CAT(a, b) GUSTLINE_UNIT_CAT_(a, b)
#define GUSTLINE_UNIT_CAT_(a, b) a##b
#define GUSTLINE_UNIT_SECOND(a, b, ...) b
#define GUSTLINE_UNIT_IS_NONE(x) GUSTLINE_UNIT_IS_NONE_(GUSTLINE_UNIT_CAT(GUSTLINE_UNIT_PROBE_, x))
#define GUSTLINE_UNIT_IS_NONE_(...) GUSTLINE_UNIT_SECOND(__VA_ARGS__, 0, ~)
#define GUSTLINE_UNIT_PROBE_none ~, 1
#define GUSTLINE_UNIT_IF_SOME(x, ...) \
  GUSTLINE_UNIT_CAT(GUSTLINE_UNIT_IF_SOME_, GUSTLINE_UNIT_IS_NONE(x))(__VA_ARGS__)
#define GUSTLINE_UNIT_IF_SOME_0(...) __VA_ARGS__
#define GUSTLINE_UNIT_IF_SOME_1(...)
