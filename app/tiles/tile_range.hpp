#pragma once
// Which Web-Mercator tiles cover a view, and which cover a longitude/latitude
// box. World units: the Mercator square as 0..1 on both axes, x growing east
// from the antimeridian, y growing south from the top edge.

#include <cstdint>
#include <vector>

#include "app/tiles/basemap.hpp"

namespace gustline {

struct VisibleTile {
  // The tile's square in world units from the unwrapped column: west of the
  // antimeridian the bounds go negative, east of it above 1.
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  std::uint32_t x = 0;  // wrapped into 0..2^z-1
  std::uint8_t z = 0;
  std::uint32_t y = 0;
  bool operator==(const VisibleTile&) const = default;
};

// Rows north to south, each row's columns west to east. The tile zoom is the
// view zoom plus bias rounded, at least 2, at most `max_zoom`.
std::vector<VisibleTile> visible_tile_range(double centre_x, double centre_y, double zoom, float width,
                                            float height, std::uint8_t max_zoom, double zoom_bias);

// visible_tile_range with the kind's maximum zoom (`custom_max_zoom` for "custom").
std::vector<VisibleTile> visible_basemap_tiles(BasemapKind kind, std::uint8_t custom_max_zoom,
                                               double centre_x, double centre_y, double zoom, float width,
                                               float height, double zoom_bias);

struct TileId {
  std::uint32_t x = 0;  // wrapped into 0..2^z-1
  std::uint32_t y = 0;
  std::uint8_t z = 0;
  bool operator==(const TileId&) const = default;
};

// Tiles covering the box between two corners (either order), for every zoom
// from `min_zoom` to min(`max_zoom`, 22), lowest zoom first. Latitudes are
// held to the Mercator limit of ±85.05112878°.
std::vector<TileId> tiles_covering_bbox(double lon_a, double lat_a, double lon_b, double lat_b,
                                        std::uint8_t min_zoom, std::uint8_t max_zoom);

}  // namespace gustline
