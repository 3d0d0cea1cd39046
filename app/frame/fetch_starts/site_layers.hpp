#pragma once
// The fetch starts that follow the active radar site and the last switches:
// the beam-blockage image, the Level III rasters (VIL, echo tops,
// hydrometeor class), the HRRR future radar, live storm reports, AIRMETs and
// SIGMETs, flight restrictions, spotters, ProbSevere, the site's surface
// observation and its wind profile.

#include <optional>
#include <vector>

#include "app/ui/ui_state.hpp"
#include "app/tasks/layer_request.hpp"
#include "app/tiles/blockage.hpp"

namespace gustline {

struct AppFeeds;
struct AppMapState;
struct AppServices;

// Takes every finished blockage image; the last one stays on show.
void drain_blockage_results(AppFeeds& feeds, AppServices& services);

// The blockage job due for the active pane's view and tilt, stamped as
// started: when the key differs from the image on show and from the last
// job, and the last job started 0.6 s ago or more (the view has settled).
// Switched off, the image and the last job are forgotten.
std::optional<BlockageJob> blockage_start(AppMapState& map, AppFeeds& feeds, AppServices& services,
                                          Instant now);

// The rest, in frame order; each stamps what it starts.
std::vector<LayerRequest> site_layer_starts(AppMapState& map, AppFeeds& feeds, Instant now);

}  // namespace gustline
