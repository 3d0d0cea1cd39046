#pragma once
// What the frame's windows answered: each open window is drawn at its Draw
// row from its view model and answers with its outcome value, kept here
// until the unit's Apply row after the last Draw row of its group changes
// the record.

#include <optional>

#include "app/actions/action_host.hpp"
#include "app/ui/map_tool_chip/map_tool_chip_body.hpp"
#include "app/ui/about/about_body.hpp"
#include "app/ui/first_run/first_run_body.hpp"
#include "app/ui/help/help_body.hpp"
#include "app/ui/notices/notices_body.hpp"
#include "app/ui/tour/tour_body.hpp"
#include "app/ui/alert_rules/alert_rules_body.hpp"
#include "app/ui/chrome/chrome_body.hpp"
#include "app/ui/crash_notice/crash_notice_body.hpp"
#include "app/ui/mini_loop/mini_loop_body.hpp"
#include "app/ui/climatology/climatology_body.hpp"
#include "app/ui/map_pane/map_pane_body.hpp"
#include "app/ui/drawer_strip/drawer_strip_body.hpp"
#include "app/ui/palette_editor/palette_editor_body.hpp"
#include "app/ui/widgets/basemap_picker.hpp"
#include "app/ui/panel/panel_body.hpp"
#include "app/ui/place_windows/place_windows_body.hpp"
#include "app/ui/placefile_manager/placefile_manager_body.hpp"
#include "app/ui/point_windows/point_windows_body.hpp"
#include "app/ui/radar_tools/radar_tools_body.hpp"
#include "app/ui/sensors/sensors_body.hpp"
#include "app/ui/verification/verification_body.hpp"
#include "app/ui/warning_cards/warning_cards_body.hpp"
#include "app/ui/feature_details/feature_details_body.hpp"
#include "app/ui/video_window/video_window_body.hpp"
#include "app/ui/site_dialog/site_dialog_body.hpp"
#include "app/ui/station_cards/station_cards_body.hpp"
#include "app/ui/storm_cells/storm_cells_body.hpp"
#include "app/ui/storm_digest/storm_digest_body.hpp"
#include "app/ui/storm_follow/storm_follow_body.hpp"
#include "app/ui/chase_replay/chase_replay_body.hpp"
#include "app/ui/event_library/event_library_body.hpp"
#include "app/ui/time_controls/time_controls_body.hpp"

namespace gustline {

// What the guides and notices drawn this frame answered (none: not drawn).
struct GuideOutcomes {
  std::optional<AboutOutcome> about;
  std::optional<HelpHubOutcome> help;
  std::optional<FirstRunOutcome> first_run;
  std::optional<ChipsOutcome> chips;
  std::optional<NoticesOutcome> notices;
  std::optional<TourOutcome> tour;
};

struct AppFeeds;
struct AppMapState;
struct AppSettings;
struct AppUi;

// What the windows of one frame answered (none: the window was not drawn).
struct WindowOutcomes {
  std::optional<CrashNoticeOutcome> crash_notice;
  std::optional<PlacefileManagerOutcome> placefile_manager;
  std::optional<FeatureDetailsOutcome> feature_details;
  std::optional<SiteDialogOutcome> site_dialog;
  std::optional<VideoWindowOutcome> video_window;
  std::optional<VerificationOutcome> verification;
  std::optional<ActiveWarningsOutcome> active_warnings;
  std::optional<AlertRulesOutcome> alert_rules;
  std::optional<StationCardsOutcome> station_cards;
  std::optional<StormCellsOutcome> storm_cells;
  std::optional<StormDigestOutcome> storm_digest;
  std::optional<StormFollowOutcome> storm_follow;
  std::optional<DrawerStripOutcome> drawer_strip;
  TimeControlsOutcome time_controls;  // drawn every frame
  std::optional<EventLibraryOutcome> event_library;
  std::optional<ChaseReplayOutcome> chase_replay;
  PointWindowsOutcome point_windows;  // each window's part absent while it is shut
  std::optional<SensorsOutcome> sensors;
  GuideOutcomes guides;  // About, Help, the first-run guide, chips, toasts
  // The map area's clicks and moment pick, and the windows drawn over it,
  // applied at their own rows after the last of them drew.
  MapPaneOutcome map_area;
  std::optional<ChromeOutcome> chrome;
  std::optional<MainPanelOutcome> panel;
  std::optional<MapToolStep> map_tool_chip;
  std::optional<BasemapPickerOutcome> basemap_popup;
  std::optional<CaptionStampOutcome> caption_stamp;
  std::optional<MiniLoopOutcome> mini_loop;
  std::optional<MapPaneClick> mini_loop_click;  // a click in the mini loop's pane
  std::optional<ZoneNameCardOutcome> zone_name_card;
  std::optional<PlaceWindowsOutcome> place_windows;
  std::optional<ClimatologyOutcome> climatology;
  std::optional<RadarToolsOutcome> radar_tools;
  std::optional<PaletteEditorOutcome> palette_editor;
};

}  // namespace gustline
