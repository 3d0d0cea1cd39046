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

// Installs the scan in pane `index` and forgets its radar build key, so the
// layer is rebuilt once from the new data. A full volume brings a new scan
// entry; a live chunk keeps the entry and drops the sweep images it touched.
// The tilt is clamped to the new scan's tilts and the error cleared.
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
