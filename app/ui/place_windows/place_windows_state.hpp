#pragma once
// The place windows' own state: the "Location Markers" list is opened by the
// catalogue and the marker popover; the marker and zone popovers follow the
// record's selection.

namespace gustline {

struct LocationMarkersState {
  bool open = false;
};

}  // namespace gustline
