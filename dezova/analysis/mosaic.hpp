#pragma once
// The multi-site reflectivity mosaic: the newest base reflectivity product
// ("N0B") of each site resampled to a 0.01° latitude/longitude grid, cells
// taken from the nearest site with data.

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/result.hpp"
#include "nexrad-level3/product.hpp"

namespace dezova {

using MosaicTime = std::chrono::sys_time<std::chrono::nanoseconds>;

struct MosaicTile {
  std::string site;           // as the caller gave it
  std::vector<float> values;  // nx × ny from the north-west corner, dBZ, NaN without data
  std::size_t nx = 1, ny = 1;
  double lon_west = 0, lon_east = 0;
  double lat_north = 0, lat_south = 0;
  MosaicTime time{};
};

struct RadarMosaic {
  std::vector<float> values;  // nx × ny from the north-west corner, dBZ, NaN without data
  std::size_t nx = 1, ny = 1;
  double lon_west = 0, lon_east = 0, lat_north = 0, lat_south = 0;
  MosaicTime newest{};
  std::vector<std::string> sites;  // contributing sites, in list order
  MosaicTime oldest{};
};

// A site's newest decoded product of a code, with its scan time when known.
struct FetchedLevel3 {
  nexrad_level3::Level3Product product;
  std::optional<MosaicTime> time;
};
// Fetches the newest product of (site as used in the Level III keys, product code).
using Level3Fetcher =
    std::function<base::Result<FetchedLevel3>(std::string_view site, std::string_view code)>;

inline constexpr double kMosaicCellDeg = 0.01;
// Ranges beyond this are no real radar's; capping keeps a damaged product from
// asking for an enormous tile.
inline constexpr double kMaxMosaicRangeKm = 500.0;

// "KTLX" is fetched as "TLX"; other identifiers as they are.
std::string mosaic_product_site(std::string_view site);

// Resamples one product; nothing when it has no radials.
std::optional<MosaicTile> mosaic_tile_from_product(std::string site,
                                                   const nexrad_level3::Level3Product& product,
                                                   std::optional<MosaicTime> time, MosaicTime now);

// The site's tile, or the fetch's error (or "no usable N0B from SITE").
base::Result<MosaicTile> fetch_mosaic_site_tile(const Level3Fetcher& fetch, std::string_view site,
                                                const base::Clock& clock = base::clock());

// Merges tiles in list order; nothing without tiles.
std::optional<RadarMosaic> merge_mosaic_tiles(std::vector<MosaicTile> tiles);

// Fetches every site at once and merges what came back; when no site did, the
// last site's error ("no sites" for an empty list). The fetcher is called from
// several threads at once.
base::Result<RadarMosaic> build_level3_mosaic(const Level3Fetcher& fetch, std::span<const std::string> sites);

// The same from the public Level III bucket through the shared client; "now"
// (the listing day, and the time of a product without one) comes from `clock`.
Level3Fetcher level3_bucket_fetcher(const base::HttpClient& client, const base::Clock& clock = base::clock());
base::Result<RadarMosaic> build_level3_mosaic(const base::HttpClient& client,
                                              std::span<const std::string> sites,
                                              const base::Clock& clock = base::clock());

}  // namespace dezova
