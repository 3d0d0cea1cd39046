#pragma once
// Which placefile items are drawn now: those of every enabled placefile and
// plug-in source whose layer has content, in settings order (placefiles,
// then plug-ins), that the view is low enough for and whose time range holds
// the current time.

#include <cstddef>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/headless/placefile_mesh.hpp"
#include "app/render/ui_texture.hpp"
#include "app/ui/map_pane/placefile_symbol.hpp"
#include "base/rfc3339.hpp"
#include "dezova/features/placefile.hpp"

namespace gustline {

struct AppFeeds;
struct AppMapState;
struct AppServices;
struct AppSettings;

struct VisiblePlacefileItem {
  const dezova::PlacefileItem* item = nullptr;  // inside the layer's placefile
  float opacity = 1.0f;  // the placefile's opacity; 1 for plug-in output
  std::size_t layer = 0;  // index into the layer states
};

// The height of the view in nautical miles (the map area's height at the
// active pane's zoom and latitude).
float view_height_nmi(float height_px, double zoom, double center_y);

std::vector<VisiblePlacefileItem> collect_visible_placefile_items(const AppMapState& map,
                                                                  const AppSettings& settings,
                                                                  const AppFeeds& feeds,
                                                                  const AppServices& services,
                                                                  base::UtcTime now);

// As the overlay mesh takes them.
std::vector<PlacefileOverlayEntry> placefile_overlay_entries(const std::vector<VisiblePlacefileItem>& items);

// The symbols of the visible items, in their order: text items and labelled
// places as labels, icons whose sheet has arrived as icons (an icon whose
// sheet is pending or failed is left out).
std::vector<PlacefileSymbol> placefile_symbols(const AppMapState& map, const AppFeeds& feeds,
                                               const std::vector<VisiblePlacefileItem>& items);

// A fingerprint of the visible set (which items of which layer, at which
// opacity): the mesh is rebuilt when it changes.
std::uint64_t placefile_items_fingerprint(const std::vector<VisiblePlacefileItem>& items);

}  // namespace gustline
