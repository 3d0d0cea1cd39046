#include "app/ui/map_pane/map_pane_apply.hpp"

#include "app/state/app_map.hpp"

namespace gustline {

void apply_map_pane_outcome(AppMapState& map, const MapPaneOutcome& outcome) {
  if (outcome.moment) apply_moment_row_outcome(map, *outcome.moment);
}

}  // namespace gustline
