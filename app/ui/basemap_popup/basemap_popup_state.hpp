#pragma once
// The map's own basemap popup under the button column's "Background map":
// open or not (the Map section's picker is the panel's).

namespace gustline {

struct BasemapPopupState {
  bool open = false;
};

}  // namespace gustline
