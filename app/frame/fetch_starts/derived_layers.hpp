#pragma once
// The six overlays computed from the active pane's volume instead of being
// fetched: composite reflectivity, VIL, VIL density and echo tops (one
// group), hail size and hail probability (a second group, live panes only,
// which needs the freezing level at the radar).
//
// A volume's grids are computed once, off the frame, and kept with the
// volume (held weakly, like its sweep images): a loop that steps onto a frame
// shows that frame's grids from the store, valid at that frame's time, and
// computes nothing again. While the loop plays, the grids of its other frames
// in the volume cache are computed ahead, one volume at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/render/uploads.hpp"
#include "app/settings/grid_overlay_kind.hpp"
#include "app/ui/ui_state.hpp"
#include "app/tasks/radar_layer_tasks.hpp"
#include "radar-archive/scan.hpp"

namespace gustline {

struct AppFeeds;
struct AppMapState;
struct AppServices;
struct AppSettings;
struct MomentColorTables;

// Bit i of the mask: CompositeLocal, VilLocal, VilDensity, EtopLocal,
// HailMehs, HailPosh.
std::uint8_t derived_layer_mask(const AppMapState& map);
// One of those six.
bool is_derived_layer_kind(GridOverlayKind kind);

// One grid of a volume as the map draws it (named: `GridUpload::id`), and
// the time it is valid at, its volume's.
struct DerivedGrid {
  // Shared with the map's entry while it shows it: one copy of the codes.
  std::shared_ptr<const GridUpload> upload;
  dezova::GridTime valid{};
};
using DerivedGrids = std::vector<DerivedGrid>;

// One computation to run on the blocking pool: the volume (its reflectivity
// sweeps are imaged there, not on the frame), what to derive and the colour
// tables the reflectivity-like grids are coded with. While it lives the
// store lists the volume as being computed with these inputs.
struct DerivedLayerJob {
  radar_archive::SharedScan scan;
  dezova::LocalGridRequest request;
  std::shared_ptr<const MomentColorTables> color_tables;
  std::shared_ptr<void> listed;
};

// The computation due this frame, if any. The grids of the shown volume with
// the wanted layers, echo-top threshold and freezing level go to the map as
// soon as the store holds them (this frame when they were kept); else their
// computation is started once. With those shown and nothing being computed,
// a playing loop's next frame without grids is computed ahead. A volume of
// fewer than two reflectivity sweeps starts none. Starts the freezing-level
// fetch when the hail layers need one for the active site.
std::optional<DerivedLayerJob> derived_layer_start(AppMapState& map, AppSettings& settings, AppFeeds& feeds,
                                                   AppServices& services, Instant now);

// Computes the job's grids, keeps them with its volume, then asks for a repaint.
void run_derived_layer_job(const std::function<void()>& repaint, DerivedLayerJob job);

// The grids kept for `volume` with the job's inputs; none when not computed.
std::shared_ptr<const DerivedGrids> kept_derived_grids(const radar_archive::SharedScan& volume,
                                                       const DerivedLayerJob& inputs);

// Grid sets computed over the process (each volume and set of inputs once).
std::uint64_t derived_grid_computations();

}  // namespace gustline
