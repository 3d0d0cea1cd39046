/*
 * Produces storm cells or grids, hands them to a sink and then asks for one repaint; either
 * callback may be empty. Sending several grids ends at the first one the sink refuses, but the
 * repaint is still requested.
 */
#include "app/tasks/radar_layer_tasks.hpp"

#include "dezova/products/level3/storm_cell_table.hpp"

namespace gustline {

void run_storm_cell_task(const PayloadSink<StormCellsPayload>& send, const std::function<void()>& repaint,
                         std::string site, const base::HttpClient& client, const base::Clock& clock) {
  auto cells = dezova::level3::fetch_storm_cell_table(client, site, clock);
  if (send) (void)send(StormCellsPayload{std::move(site), std::move(cells)});
  if (repaint) repaint();
}

void run_local_radar_grids_task(const PayloadSink<GridPayload>& send, const std::function<void()>& repaint,
                                LocalGridsJob job) {
  auto grids = dezova::derive_local_radar_grids(job.sweeps, job.request);
  // The sweeps are not needed after the derivation, so they are released before sending starts.
  job.sweeps.clear();
  for (auto& [kind, grid] : grids) {
    // Once the window is gone the rest have nowhere to go either.
    if (!send || !send(GridPayload{std::move(grid), static_cast<GridOverlayKind>(kind)})) break;
  }
  if (repaint) repaint();
}

}  // namespace gustline
