/*
 * Turns a scan's partial flag and warning into the mark, and drops the colon and reason when the
 * warning text is empty.
 */
#include "app/pane/partial_mark.hpp"

#include "radar-archive/scan.hpp"

namespace gustline {

std::optional<PartialScanMark> partial_scan_mark(const radar_archive::RadarScan* scan) {
  if (!scan || !scan->partial) return std::nullopt;
  if (scan->warning.empty()) return PartialScanMark{"partial", "Part of this volume could not be read."};
  return PartialScanMark{"partial", "Part of this volume could not be read: " + scan->warning};
}

}  // namespace gustline
