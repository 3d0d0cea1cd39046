#pragma once
// The radar tasks that answer on the layer channel rather than the radar-data
// channel: the storm-cell table of a pane's site, and the single-radar grids
// derived from one volume. Their answers are the layer payloads the window
// applies like any fetched layer; `PayloadSink` is how a task hands one to the
// layer channel (false when the window is gone: the payload is then released).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/settings/grid_overlay_kind.hpp"
#include "base/clock.hpp"
#include "base/http.hpp"
#include "dezova/analysis/local_grids.hpp"
#include "dezova/analysis/sweep_image.hpp"
#include "dezova/products/level3/storm_cell.hpp"
#include "dezova/products/model_grid.hpp"

namespace gustline {

// A grid for the map, and which overlay it is.
struct GridPayload {
  dezova::ModelGrid grid;
  GridOverlayKind overlay = GridOverlayKind::Mrms;
};

// The storm-cell table of a site; the site tells the window which panes it is for.
struct StormCellsPayload {
  std::string site;
  std::vector<dezova::StormCell> cells;
};

template <class Payload>
using PayloadSink = std::function<bool(Payload)>;

// Fetches the site's storm-cell table and sends it, then asks for a repaint.
// A site whose products are all missing is answered with an empty table:
// an empty list is an answer, not a failure. Blocks; run it on the runtime.
void run_storm_cell_task(const PayloadSink<StormCellsPayload>& send, const std::function<void()>& repaint,
                         std::string site, const base::HttpClient& client,
                         const base::Clock& clock = base::clock());

// What the window moves into one local-grids job: the reflectivity sweep of
// every tilt, and what to derive from them (the limit is capped at 8192).
struct LocalGridsJob {
  std::vector<dezova::SweepImage> sweeps;
  dezova::LocalGridRequest request;
};

// Derives the wanted grids, sends each as a GridPayload in overlay order,
// then asks for a repaint. Without freezing levels no hail grid is sent.
// Blocks; run it on the runtime's blocking pool.
void run_local_radar_grids_task(const PayloadSink<GridPayload>& send, const std::function<void()>& repaint,
                                LocalGridsJob job);

}  // namespace gustline
