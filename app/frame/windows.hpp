#pragma once
// What the frame's windows answered: each open window is drawn at its Draw
// row from its view model and answers with its outcome value, kept here
// until the unit's Apply row after the last Draw row of its group changes
// the record. A unit's slot comes from its line of the unit list
// (app/ui/units/window_units.hpp); the slots written here are the ones of
// the hand-written rows that answer every frame or for another unit. The
// frame is where every unit's outcome type is named: the headers below are
// each unit's outcome (its unit header when its rows come from the list).

#include <optional>

#include "app/actions/action_host.hpp"
#include "app/ui/units/unit_rows.hpp"
#include "app/ui/about/about_body.hpp"
#include "app/ui/chase_replay/chase_replay_body.hpp"
#include "app/ui/chrome/chrome_body.hpp"
#include "app/ui/climatology/climatology_body.hpp"
#include "app/ui/crash_notice/crash_notice_body.hpp"
#include "app/ui/drawer_strip/drawer_strip_body.hpp"
#include "app/ui/event_library/event_library_body.hpp"
#include "app/ui/feature_details/feature_details_body.hpp"
#include "app/ui/first_run/first_run_body.hpp"
#include "app/ui/help/help_body.hpp"
#include "app/ui/map_pane/map_pane_body.hpp"
#include "app/ui/map_tool_chip/map_tool_chip_body.hpp"
#include "app/ui/mini_loop/mini_loop_body.hpp"
#include "app/ui/notices/notices_body.hpp"
#include "app/ui/palette_editor/palette_editor_body.hpp"
#include "app/ui/panel/panel_body.hpp"
#include "app/ui/place_windows/place_windows_body.hpp"
#include "app/ui/point_windows/point_windows_body.hpp"
#include "app/ui/radar_tools/radar_tools_body.hpp"
#include "app/ui/sensors/sensors_body.hpp"
#include "app/ui/station_cards/station_cards_body.hpp"
#include "app/ui/storm_cells/storm_cells_body.hpp"
#include "app/ui/storm_digest/storm_digest_body.hpp"
#include "app/ui/storm_follow/storm_follow_body.hpp"
#include "app/ui/time_controls/time_controls_body.hpp"
#include "app/ui/tour/tour_body.hpp"
#include "app/ui/video_window/video_window_body.hpp"
#include "app/ui/widgets/basemap_picker.hpp"
#include "app/ui/units/window_units.hpp"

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
#define GUSTLINE_WINDOW_OUTCOME_SLOT(member, State, slot, Outcome, rows) \
  GUSTLINE_UNIT_IF_SOME(slot, std::optional<Outcome> slot;)
  GUSTLINE_WINDOW_UNITS(GUSTLINE_WINDOW_OUTCOME_SLOT)
#undef GUSTLINE_WINDOW_OUTCOME_SLOT
  TimeControlsOutcome time_controls;  // drawn every frame
  PointWindowsOutcome point_windows;  // each window's part absent while it is shut
  GuideOutcomes guides;               // About, Help, the first-run guide, chips, toasts
  // The map area's clicks and moment pick, and the windows drawn over it,
  // applied at their own rows after the last of them drew.
  MapPaneOutcome map_area;
  std::optional<MapPaneClick> mini_loop_click;  // a click in the mini loop's pane
};

}  // namespace gustline
