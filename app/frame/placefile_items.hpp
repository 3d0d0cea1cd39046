#pragma once
// Which placefile items are drawn now: those of every enabled placefile and
// plug-in source whose layer has content, in settings order (placefiles,
// then plug-ins), that the view is low enough for and whose time range holds
// the current time.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/headless/placefile_mesh.hpp"
#include "base/rfc3339.hpp"
#include "dezova/features/placefile.hpp"

namespace gustline {

struct App;

struct VisiblePlacefileItem {
  const dezova::PlacefileItem* item = nullptr;  // inside the layer's placefile
  float opacity = 1.0f;  // the placefile's opacity; 1 for plug-in output
  std::size_t layer = 0;  // index into the layer states
};

// The height of the view in nautical miles (the map area's height at the
// active pane's zoom and latitude).
float view_height_nmi(float height_px, double zoom, double center_y);

std::vector<VisiblePlacefileItem> collect_visible_placefile_items(const App& app, base::UtcTime now);

// As the overlay mesh takes them.
std::vector<PlacefileOverlayEntry> placefile_overlay_entries(const std::vector<VisiblePlacefileItem>& items);

// A fingerprint of the visible set (which items of which layer, at which
// opacity): the mesh is rebuilt when it changes.
std::uint64_t placefile_items_fingerprint(const std::vector<VisiblePlacefileItem>& items);

}  // namespace gustline
