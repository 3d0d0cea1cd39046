#pragma once
// The mark beside the label of a scan shown incomplete (a cut file, damaged
// records or a corrupt live chunk): the word, and why on hover.

#include <optional>
#include <string>

namespace radar_archive {
struct RadarScan;
}

namespace gustline {

struct PartialScanMark {
  std::string text;   // "partial"
  std::string hover;  // "Part of this volume could not be read: <the scan's warning>"
  bool operator==(const PartialScanMark&) const = default;
};

// None without a scan or for a whole one.
std::optional<PartialScanMark> partial_scan_mark(const radar_archive::RadarScan* scan);

}  // namespace gustline
