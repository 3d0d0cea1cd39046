#pragma once
// The place windows' own state: whether the "Location Markers" list is open
// (the catalogue and the marker popover open it), the marker and the watch
// zone whose popovers the map's last click opened, and the zone just drawn
// on the map that waits in the naming card for its name.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/enums.hpp"
#include "app/settings/records.hpp"

namespace gustline {

struct PendingZone {
  std::vector<LonLat> vertices;
  std::string name;
};

struct PlaceWindowsState {
  bool markers_open = false;
  std::optional<std::size_t> selected_marker;
  std::optional<std::size_t> selected_zone;
  std::optional<PendingZone> pending_zone;
};

// The open flag of `WindowKind::Markers` (none for another kind): every way
// that opens a window by its kind sets it.
inline bool* window_flag(PlaceWindowsState& s, WindowKind kind) {
  return kind == WindowKind::Markers ? &s.markers_open : nullptr;
}

}  // namespace gustline
