#pragma once
// The pane's side of radar-data intake: a decoded volume or a live chunk is
// installed in a pane only when it answers the pane's current request for the
// pane's current site, and never over a newer scan.

#include <cstdint>
#include <span>
#include <string_view>

#include "app/pane/pane.hpp"
#include "app/pane/radar_layer.hpp"
#include "radar-archive/scan.hpp"

namespace gustline {

enum class ScanInstall : std::uint8_t {
  installed,
  other_site,  // the pane has switched to another site (or has none)
  stale,       // an answer to an older request, or older than the scan shown
};

struct ScanArrival {
  std::string_view site;
  std::uint64_t generation = 0;  // the pane's data_generation when it asked
  radar_archive::SharedScan scan;
  // A live chunk of the volume the pane may already show; the elevations of
  // the sweeps that received new radials.
  bool live = false;
  std::span<const float> updated_elevations{};
  // The frame the pane's cursor stands on (the live loop's older frames
  // among them): shown whatever its age, since the user chose it.
  bool chosen = false;
};

// Whether install_pane_scan would install the scan, without changing the pane.
ScanInstall check_scan_arrival(const Pane& pane, const ScanArrival& arrival);

// The first sweep of a volume still decoding, under the same rules as the
// volume: it becomes the pane's `first_sweep` for its tilt `tilt` (the pane's
// scan, moments and loading state stay as they are) and the layer's key is
// forgotten, so the sweep is drawn at once.
ScanInstall install_first_sweep(Pane& pane, std::uint64_t index, RadarBuildKeys& keys, ScanArrival arrival,
                                std::uint64_t tilt);

// Installs the scan in pane `index` and forgets its radar build key, so the
// layer is rebuilt once from the new data. A full volume brings a new scan
// entry; a live chunk keeps the entry and drops the sweep images it touched.
// The tilt is clamped to the new scan's tilts, the error cleared and a first
// sweep shown meanwhile dropped.
ScanInstall install_pane_scan(Pane& pane, std::uint64_t index, RadarBuildKeys& keys, ScanArrival arrival);

// The scan is the newest frame of the pane's listing (or newer, as a live
// volume is), by its name or its time.
bool pane_scan_is_newest(const Pane& pane, const PaneScan& scan);

// A live chunk that reaches a pane whose loop shows an older frame: it grows
// the pane's held newest volume (`Pane::live_frame`, made on the first one)
// and leaves the frame on screen alone. Same site and request rules as above.
ScanInstall hold_live_frame(Pane& pane, ScanArrival arrival);

// Takes the held newest volume back on screen; false when none is held.
bool restore_live_frame(Pane& pane, std::uint64_t index, RadarBuildKeys& keys);

}  // namespace gustline
