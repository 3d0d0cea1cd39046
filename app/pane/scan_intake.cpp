#include "app/pane/scan_intake.hpp"

#include <memory>

#include "app/pane/pane_scan.hpp"

namespace gustline {

ScanInstall install_pane_scan(Pane& pane, std::uint64_t index, RadarBuildKeys& keys, ScanArrival a) {
  if (!pane.site || *pane.site != a.site || !a.scan) return ScanInstall::other_site;
  if (a.generation < pane.data_generation) return ScanInstall::stale;
  if (!a.chosen && pane.scan && pane.scan->scan && pane.scan->generation == pane.data_generation) {
    const auto& shown = pane.scan->scan->volume_time;
    const auto& incoming = a.scan->volume_time;
    // A pane that follows its newest volume never steps back to an older one;
    // a pane that asked for a time gets what it asked for.
    if (pane.live && shown && incoming && *incoming < *shown) return ScanInstall::stale;
  }
  const bool same_volume =
      a.live && pane.scan && pane.scan->site == a.site && pane.scan->generation == a.generation;
  if (same_volume) {
    const auto angles = radar_archive::scan_tilt_angles(a.scan->sweeps);
    forget_updated_sweeps(*pane.scan, angles, a.updated_elevations);
    pane.scan->moments = dezova::available_moments(a.scan->sweeps);
    pane.scan->volume_stamp = scan_volume_stamp(*a.scan, a.site);
    pane.scan->radial_count = scan_radial_count(*a.scan);
    pane.scan->scan = std::move(a.scan);
  } else {
    pane.scan =
        std::make_shared<PaneScan>(make_pane_scan(std::move(a.scan), std::string(a.site), a.generation));
  }
  if (pane.scan->tilt_count > 0 && pane.tilt > pane.scan->tilt_count - 1)
    pane.tilt = pane.scan->tilt_count - 1;
  pane.error.clear();
  keys.erase(index);
  return ScanInstall::installed;
}

}  // namespace gustline
