#pragma once
// What the frame's windows answered: each open window is drawn at its Draw
// row from its view model and answers with its outcome value, kept here
// until the unit's Apply row after the last Draw row of its group changes
// the record. A unit's slot comes from its line of the unit list
// (app/ui/units/window_units.hpp); the slots written here are the ones of
// the hand-written rows that answer every frame or for another unit. The
// outcome types come from the header the build makes from the list (each
// unit's `_unit.hpp` or `_body.hpp`).

#include <optional>

#include "app/actions/action_host.hpp"
#include "app/ui/units/unit_outcomes.hpp"  // made from the list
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
#define GUSTLINE_WINDOW_OUTCOME_SLOT(folder, member, State, slot, Outcome, rows) \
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
