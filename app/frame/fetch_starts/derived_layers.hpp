#pragma once
// The six overlays computed from the active pane's volume instead of being
// fetched: composite reflectivity, VIL, VIL density and echo tops (one
// group), hail size and hail probability (a second group, live panes only,
// which needs the freezing level at the radar).

#include <cstdint>
#include <optional>

#include "app/settings/grid_overlay_kind.hpp"
#include "app/ui/ui_state.hpp"
#include "app/tasks/radar_layer_tasks.hpp"
#include "radar-archive/scan.hpp"

namespace gustline {

struct AppFeeds;
struct AppMapState;
struct AppServices;
struct AppSettings;

// Bit i of the mask: CompositeLocal, VilLocal, VilDensity, EtopLocal,
// HailMehs, HailPosh.
std::uint8_t derived_layer_mask(const AppMapState& map);
// One of those six.
bool is_derived_layer_kind(GridOverlayKind kind);

// One computation to run on the blocking pool: the volume (its reflectivity
// sweeps are imaged there, not on the frame) and what to derive.
struct DerivedLayerJob {
  radar_archive::SharedScan scan;
  dezova::LocalGridRequest request;
};

// The computation due this frame, its key recorded: when the wanted layers,
// the scan, the echo-top threshold or the freezing level differ from the
// last computation's. A volume of fewer than two reflectivity sweeps starts
// none. Starts the freezing-level fetch when the hail layers need one for
// the active site.
std::optional<DerivedLayerJob> derived_layer_start(AppMapState& map, AppSettings& settings, AppFeeds& feeds,
                                                   AppServices& services, Instant now);

// The job's reflectivity sweeps and grids, each grid sent through `send`.
void run_derived_layer_job(const PayloadSink<GridPayload>& send, const std::function<void()>& repaint,
                           DerivedLayerJob job);

}  // namespace gustline
