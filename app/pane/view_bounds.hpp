#pragma once
// The geographic box a pane shows, the basemap tile zooms that belong to its
// view, and the number of tiles covering a box over a range of zooms.

#include <cstdint>
#include <utility>

#include "app/pane/pane.hpp"
#include "app/tiles/basemap.hpp"

namespace gustline {

struct ViewBounds {
  double west = 0, south = 0, east = 0, north = 0;
  bool operator==(const ViewBounds&) const = default;
};

// The box of a pane's view over a viewport of `width` x `height` points. Not
// clamped: a view wider than the world reaches beyond ±180.
ViewBounds pane_view_bounds(const Pane& pane, float width, float height);

// The whole tile zooms of a view: from the view's own level (2..18) up to four
// more, never above the basemap's cap. "auto" counts as "dark".
std::pair<std::uint8_t, std::uint8_t> tile_zoom_range(BasemapKind kind, double zoom,
                                                      std::uint8_t custom_max_zoom);

// Web-Mercator tiles covering the box at every zoom lo..hi (none when hi < lo).
std::uint64_t count_tiles_in_bounds(double west, double south, double east, double north, std::uint8_t lo,
                                    std::uint8_t hi);

}  // namespace gustline
