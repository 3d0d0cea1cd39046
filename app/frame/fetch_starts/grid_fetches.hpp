#pragma once
// The fetch starts of the gridded overlays some pane shows: the Level III
// mosaic, the HRRR parameter field, the MRMS products, snow bands, the
// convective parameters, the global-model fields, the model difference, the
// HRRR forecast-hour fields and the snowfall analysis, each when it is due.

#include <chrono>
#include <string_view>
#include <vector>

#include "app/settings/grid_overlay_kind.hpp"
#include "app/ui/ui_state.hpp"
#include "app/tasks/layer_request.hpp"

namespace gustline {

struct AppFeeds;
struct AppMapState;
struct AppSettings;

// How long a kind's grid stays current before it is fetched (or computed) again.
std::chrono::seconds grid_refresh_interval(GridOverlayKind kind);

// Some pane shows the kind.
bool grid_kind_shown(const AppMapState& map, GridOverlayKind kind);

// Due: never started, or its refresh interval has passed (not for a start the
// clock reports as ahead of now).
bool grid_kind_due(const AppFeeds& feeds, GridOverlayKind kind, Instant now);

// The MRMS product path of a kind (empty for a kind that is no MRMS product),
// with the window settings of the hail swath, the rotation track and the
// lightning density.
std::string_view mrms_product_path(GridOverlayKind kind, std::uint16_t hail_swath_min, std::uint16_t rotation_min,
                                   std::uint16_t lightning_minutes);

// Each stamps what it starts and returns the requests. The Level III mosaic
// of the sites around a live active pane's view: when the site list changes,
// or when it is due.
std::vector<LayerRequest> mosaic_starts(AppMapState& map, AppFeeds& feeds, Instant now);
// The map's contour field: at once on a new field or model (the old one is
// emptied), else every 900 s; switched off, it forgets its last request.
std::vector<LayerRequest> hrrr_param_starts(const AppMapState& map, AppFeeds& feeds, Instant now);
// MRMS, snow bands, CAPE and SRH, the global fields, the model difference and
// the HRRR forecast hours, in that order.
std::vector<LayerRequest> grid_fetch_starts(AppMapState& map, AppSettings& settings, AppFeeds& feeds,
                                            Instant now);

// The snowfall analysis, which the frame starts after the wind upkeep.
std::vector<LayerRequest> snowfall_analysis_starts(AppMapState& map, AppFeeds& feeds, Instant now);

}  // namespace gustline
