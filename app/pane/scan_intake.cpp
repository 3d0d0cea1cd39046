#include "app/pane/scan_intake.hpp"

#include <memory>

#include "app/pane/pane_scan.hpp"
#include "app/tasks/archive_tasks.hpp"

namespace gustline {
namespace {

void grow_scan(PaneScan& entry, radar_archive::SharedScan scan, std::string_view site,
               std::span<const float> updated_elevations) {
  const auto angles = radar_archive::scan_tilt_angles(scan->sweeps);
  forget_updated_sweeps(entry, angles, updated_elevations);
  entry.moments = dezova::available_moments(scan->sweeps);
  entry.volume_stamp = scan_volume_stamp(*scan, site);
  entry.radial_count = scan_radial_count(*scan);
  entry.scan = std::move(scan);
}

}  // namespace

bool pane_scan_is_newest(const Pane& pane, const PaneScan& scan) {
  if (pane.frame_keys.empty()) return true;
  if (scan.name == pane.frame_keys.back()) return true;
  const auto newest = parse_compact_timestamp(pane.frame_keys.back());
  return newest && scan.time >= *newest;
}

ScanInstall check_scan_arrival(const Pane& pane, const ScanArrival& a) {
  if (!pane.site || *pane.site != a.site || !a.scan) return ScanInstall::other_site;
  if (a.generation < pane.data_generation) return ScanInstall::stale;
  if (!a.chosen && pane.scan && pane.scan->scan && pane.scan->generation == pane.data_generation) {
    const auto& shown = pane.scan->scan->volume_time;
    const auto& incoming = a.scan->volume_time;
    // A pane that follows its newest volume never steps back to an older one;
    // a pane that asked for a time gets what it asked for.
    if (pane.live && shown && incoming && *incoming < *shown) return ScanInstall::stale;
  }
  return ScanInstall::installed;
}

ScanInstall install_first_sweep(Pane& pane, std::uint64_t index, RadarBuildKeys& keys, ScanArrival a,
                                std::uint64_t tilt) {
  if (const auto verdict = check_scan_arrival(pane, a); verdict != ScanInstall::installed) return verdict;
  pane.first_sweep =
      std::make_shared<PaneScan>(make_pane_scan(std::move(a.scan), std::string(a.site), a.generation));
  pane.first_sweep_tilt = tilt;
  keys.erase(index);
  return ScanInstall::installed;
}

ScanInstall install_pane_scan(Pane& pane, std::uint64_t index, RadarBuildKeys& keys, ScanArrival a) {
  if (const auto verdict = check_scan_arrival(pane, a); verdict != ScanInstall::installed) return verdict;
  // The volume (or a newer scan) is here: its own sweep replaces the first
  // one, which the renderer keeps on screen until that sweep is built.
  pane.first_sweep.reset();
  auto previous = pane.scan;
  const bool same_volume =
      a.live && pane.scan && pane.scan->site == a.site && pane.scan->generation == a.generation;
  if (same_volume)
    grow_scan(*pane.scan, std::move(a.scan), a.site, a.updated_elevations);
  else
    pane.scan =
        std::make_shared<PaneScan>(make_pane_scan(std::move(a.scan), std::string(a.site), a.generation));
  hold_pane_tilt(pane, pane.scan->tilt_count);
  pane.error.clear();
  keys.erase(index);
  // Stepping off the newest frame onto an older one while following live:
  // the newest waits for the loop's newest slot, with what the stream adds.
  if (!a.live && pane_behind_newest(pane) && !pane.live_frame && previous && previous != pane.scan &&
      pane_scan_is_newest(pane, *previous))
    pane.live_frame = std::move(previous);
  return ScanInstall::installed;
}

ScanInstall hold_live_frame(Pane& pane, ScanArrival a) {
  if (!pane.site || *pane.site != a.site || !a.scan) return ScanInstall::other_site;
  if (a.generation < pane.data_generation) return ScanInstall::stale;
  auto& held = pane.live_frame;
  if (held && held->site == a.site && held->generation == a.generation)
    grow_scan(*held, std::move(a.scan), a.site, a.updated_elevations);
  else
    held = std::make_shared<PaneScan>(make_pane_scan(std::move(a.scan), std::string(a.site), a.generation));
  return ScanInstall::installed;
}

bool restore_live_frame(Pane& pane, std::uint64_t index, RadarBuildKeys& keys) {
  if (!pane.live_frame) return false;
  pane.scan = std::move(pane.live_frame);
  pane.live_frame.reset();
  hold_pane_tilt(pane, pane.scan->tilt_count);
  keys.erase(index);
  return true;
}

}  // namespace gustline
