#pragma once
// The window units, one line each: the unit's folder (app/ui/<folder>), the
// member that holds the unit's state in `UiState` and the slot of its
// outcome in the frame's `WindowOutcomes` (`none` where the unit has no such
// part). The record of the windows' state, the frame's outcome slots, the
// open flag of each window kind and the uniform Draw/Apply rows of the phase
// table are all made from this list, and the build writes the headers that
// include the units' files from it (cmake/window_units.cmake: each state's
// declaration and `<folder>_state.hpp`, each `<folder>_unit.hpp` of a unit
// whose rows come from the list, each other `<folder>_body.hpp` for its
// outcome), so a new window is its folder plus its line here.
//
// X(folder, state member, state type, outcome slot, outcome type, unit)
// - unit: the unit's type (`<unit>_unit.hpp`: the record parts it reads and
//   writes as its `Parts`, its view, body and apply as rows, and the places
//   of the phase table its Draw and Apply rows stand at) when the frame runs
//   its rows from the list; each place runs the rows of the units that name
//   it in the list's order, so the units of one place stand here in the
//   order of their rows; `none` when its rows are written by hand at their
//   places (drawn every frame, hosting another unit or answering to the
//   frame itself: see the design note).
//
// This file includes nothing: what expands it includes the types it needs.

#define GUSTLINE_WINDOW_UNITS(X)                                                                                     \
  /* the units whose rows are written by hand at their places */                                                     \
  X(panel, panel, PanelState, panel, MainPanelOutcome, none)                                                         \
  X(basemap_popup, basemap_popup, BasemapPopupState, basemap_popup, BasemapPickerOutcome, none)                      \
  X(help, help, HelpState, none, none, none)                                                                         \
  X(cheat_sheet, cheat_sheet, CheatSheetState, none, none, none)                                                     \
  X(mini_loop, mini_loop, MiniLoopState, mini_loop, MiniLoopOutcome, none)                                           \
  X(point_windows, point_windows, PointWindowsState, none, none, none)                                               \
  X(notices, notices, NoticesState, none, none, none)                                                                \
  X(tour, tour, TourState, none, none, none)                                                                         \
  X(first_run, first_run, FirstRunState, none, none, none)                                                           \
  X(about, about, AboutState, none, none, none)                                                                      \
  X(settings_window, settings_window, SettingsWindowState, none, none, none)                                         \
  X(storm_cells, storm_cells_window, StormCellWindowState, storm_cells, StormCellsOutcome, none)                     \
  X(drawer_strip, none, none, drawer_strip, DrawerStripOutcome, none)                                                \
  X(chrome, none, none, chrome, ChromeOutcome, none)                                                                 \
  X(map_tool_chip, none, none, map_tool_chip, MapToolStep, none)                                                     \
  X(chrome, none, none, caption_stamp, CaptionStampOutcome, none)                                                    \
  X(time_controls, none, none, none, none, none)                                                                     \
  X(map_pane, none, none, none, none, none)                                                                          \
  /* the units whose rows come from the list, in the order of their rows at each place */                            \
  X(sensors, none, none, sensors, SensorsOutcome, SensorsUnit)                                                       \
  X(station_cards, none, none, station_cards, StationCardsOutcome, StationCardsUnit)                                 \
  X(storm_follow, storm_follow, StormFollowState, storm_follow, StormFollowOutcome, StormFollowUnit)                 \
  X(place_windows, none, none, zone_name_card, ZoneNameCardOutcome, ZoneNameCardUnit)                                \
  X(place_windows, place_windows, PlaceWindowsState, place_windows, PlaceWindowsOutcome, PlaceWindowsUnit)           \
  X(climatology, climatology, ClimatologyState, climatology, ClimatologyOutcome, ClimatologyUnit)                    \
  X(radar_tools, radar_tools, RadarToolsState, radar_tools, RadarToolsOutcome, RadarToolsUnit)                       \
  X(palette_editor, palette_editor, PaletteEditorState, palette_editor, PaletteEditorOutcome, PaletteEditorUnit)     \
  X(storm_digest, digest, StormDigestState, storm_digest, StormDigestOutcome, StormDigestUnit)                       \
  X(feature_details, feature_details, FeatureDetailsState, feature_details, FeatureDetailsOutcome,                   \
    FeatureDetailsUnit)                                                                                              \
  X(video_window, none, none, video_window, VideoWindowOutcome, VideoWindowUnit)                                     \
  X(event_library, event_library, EventLibraryState, event_library, EventLibraryOutcome, EventLibraryUnit)           \
  X(chase_replay, chase_replay, ChaseReplayState, chase_replay, ChaseReplayOutcome, ChaseReplayUnit)                 \
  X(site_dialog, site_dialog, std::optional<SiteDialogState>, site_dialog, SiteDialogOutcome, SiteDialogUnit)        \
  X(placefile_manager, placefile_manager, PlacefileManagerState, placefile_manager, PlacefileManagerOutcome,         \
    PlacefileManagerUnit)                                                                                            \
  X(verification, verification, VerificationState, verification, VerificationOutcome, VerificationUnit)              \
  X(warning_cards, active_warnings, ActiveWarningsState, active_warnings, ActiveWarningsOutcome, ActiveWarningsUnit) \
  X(alert_rules, alert_rules, AlertRulesState, alert_rules, AlertRulesOutcome, AlertRulesUnit)                       \
  X(crash_notice, none, none, crash_notice, CrashNoticeOutcome, CrashNoticeUnit)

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
