#pragma once
// What raster tile jobs hand back to the frame.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/tiles/basemap.hpp"
#include "app/tiles/basemap_failure.hpp"
#include "app/image/image.hpp"
#include "base/clock.hpp"

namespace gustline {

// One raster tile of one source.
struct TileKey {
  std::uint8_t source = 0;  // basemap_source_index
  std::uint32_t x = 0;      // wrapped column
  std::uint8_t z = 0;
  std::uint32_t y = 0;
  bool operator==(const TileKey&) const = default;
};

struct DecodedTile {
  std::vector<std::uint8_t> pixels;  // RGBA, rows top to bottom
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t x = 0;
  std::uint8_t z = 0;
  std::uint32_t y = 0;
  std::uint8_t source = 0;
};

// The message of a map tile job.
struct RasterTileReady {
  DecodedTile tile;
  std::string host;  // the tile host that answered; empty: the disk cache
};
struct RasterTileFailed {
  TileKey key;  // this attempt gave no image, whatever the reason
  BasemapFailure failure;  // the host and what it did
  base::SysTime sent_at{};
  // The disk cache had no good copy: the tile goes to its host next, as the
  // host allows (not a failure of the host's).
  bool not_cached = false;
};
using RasterTileResult = std::variant<RasterTileReady, RasterTileFailed>;

// The message of a basemap picker's thumbnail job; no image when the fetch or
// the decode failed.
struct BasemapThumbnail {
  BasemapKind kind = BasemapKind::none;
  std::optional<RgbaImage> image;
};

}  // namespace gustline

template <>
struct std::hash<gustline::TileKey> {
  std::size_t operator()(const gustline::TileKey& k) const noexcept {
    std::uint64_t a = (std::uint64_t{k.source} << 56) ^ (std::uint64_t{k.z} << 48) ^ k.x;
    std::uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (std::uint64_t{k.y} * 0xC2B2AE3D27D4EB4Full);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};
