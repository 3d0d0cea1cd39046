#pragma once
// One vector tile (the protobuf vector tile format, OpenMapTiles layers) to
// what the renderer draws: coloured triangles in painter's order and the
// place and point-of-interest labels, in one style.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/tiles/tile_range.hpp"
#include "app/tiles/vector_style.hpp"

namespace gustline {

struct VectorVertex {
  float x = 0, y = 0;                // world units, the Mercator square as 0..1
  float r = 0, g = 0, b = 0, a = 0;  // linear colour, straight alpha
};
static_assert(sizeof(VectorVertex) == 24);

struct VectorLabel {
  std::string text;
  float x = 0, y = 0;
  std::int64_t rank = 100;  // lower is more important
  float min_zoom = 0;       // view zoom from which it is shown
  bool is_city = false;
};

struct DecodedVectorTile {
  std::vector<VectorVertex> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle
  std::vector<VectorLabel> labels;
};

// A feature property as the tile stores it.
struct VtNull {};
struct VtInt {
  std::int64_t v;
};
struct VtSint {
  std::int64_t v;
};
using VtValue = std::variant<VtNull, std::string_view, float, double, VtInt, std::uint64_t, VtSint, bool>;

// Key to value, as the feature's tags list them; views into the tile's bytes.
using FeatureProperties = std::vector<std::pair<std::string_view, VtValue>>;

// Missing map or key: empty. Strings as they are, floats truncated to a
// 64-bit integer (saturating, NaN as 0), integers in decimal, booleans and
// nulls empty. A key given twice reads as its last value.
std::string feature_property_text(const FeatureProperties* properties, std::string_view key);

// Never fails: what cannot be read is left out. `display_zoom` is the map
// zoom the tile will be shown at (one world unit is 256 x 2^zoom pixels), which
// fixes the line widths in world units.
DecodedVectorTile decode_vector_tile(std::string_view bytes, TileId tile, VectorStyle style,
                                     double display_zoom);

}  // namespace gustline

template <>
struct std::hash<gustline::TileId> {
  std::size_t operator()(const gustline::TileId& t) const noexcept {
    const std::uint64_t h = (std::uint64_t{t.x} << 32 | t.y) * 0x9E3779B97F4A7C15ull ^ t.z;
    return static_cast<std::size_t>(h ^ (h >> 31));
  }
};
