/*
 * Builds a multi-site mosaic in two resampling steps. Each site's product is fetched on its own
 * thread and turned from radials and bins into a latitude-longitude tile centred on the radar. The
 * tiles are then laid into one grid covering them all, where the site closest to a cell wins among
 * those with data there. A failed site merely drops out, and its error is returned only if no site
 * gives a tile. The fetcher is passed in as a function, so the same path serves the public bucket
 * and any other source.
 */
#include "dezova/analysis/mosaic.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <limits>
#include <numbers>

#include "base/numeric.hpp"
#include "dezova/products/level3/fetch.hpp"

namespace dezova {

namespace {

constexpr double kMosaicKmPerDeg = 111.0;
constexpr double kBinKm = 0.25;
constexpr std::size_t kMosaicSlots = 720;  // half-degree azimuth slots
// Marks a slot without a radial; 0 cannot serve, being a valid radial index.
constexpr std::size_t kNoRadial = std::numeric_limits<std::size_t>::max();

// std::fmod keeps the sign of its argument, so -90 first stays -90 and then becomes 270.
double positive_degrees(double a) {
  double m = std::fmod(a, 360.0);
  if (m < 0) m += 360.0;
  return m;
}

// An angle of 359.9 falls in slot 719. The modulo catches an angle that rounded up to 360, which
// would index one past the end.
std::size_t mosaic_slot_of(double angle_deg) {
  return static_cast<std::size_t>(base::sat_cast<std::uint32_t>(2.0 * positive_degrees(angle_deg)) %
                                  kMosaicSlots);
}

std::size_t cells_for(double extent_deg) {
  return std::max<std::size_t>(1, base::sat_cast<std::size_t>(std::ceil(extent_deg / kMosaicCellDeg)));
}

}  // namespace

std::string mosaic_product_site(std::string_view site) {
  if (site.size() == 4 && site.front() == 'K') return std::string(site.substr(1));
  return std::string(site);
}

// Walks the target cells and looks up the bin under each centre, so the tile has no gaps far out,
// where neighbouring radials spread more than a cell apart.
std::optional<MosaicTile> mosaic_tile_from_product(std::string site,
                                                   const nexrad_level3::Level3Product& product,
                                                   std::optional<MosaicTime> time, MosaicTime now) {
  if (!product.radials || product.radials->radials.empty()) return std::nullopt;
  const auto& image = *product.radials;
  const double lat0 = product.lat;
  const double lon0 = product.lon;
  const std::int64_t b0 = image.first_bin;
  // Both thresholds are signed tenths of a dBZ. With -320 and 5, code 2 means -32 dBZ and each
  // further code adds 0.5, so code 66 is 0 dBZ.
  const float minimum = static_cast<float>(static_cast<std::int16_t>(product.thresholds[0])) / 10.0f;
  const float increment = static_cast<float>(static_cast<std::int16_t>(product.thresholds[1])) / 10.0f;

  std::array<std::size_t, kMosaicSlots> slots;
  slots.fill(kNoRadial);
  for (std::size_t r = 0; r < image.radials.size(); ++r) {
    const auto& radial = image.radials[r];
    // A radial 1° wide covers two slots, and even a zero width covers one. One that starts at
    // 359.5° wraps from slot 719 to slot 0.
    const std::size_t w = std::clamp<std::size_t>(
        base::sat_cast<std::size_t>(std::ceil(2.0 * static_cast<double>(radial.angle_delta))), 1,
        kMosaicSlots);
    const std::size_t a0 = mosaic_slot_of(radial.start_angle);
    for (std::size_t k = 0; k < w; ++k) {
      auto& s = slots[(a0 + k) % kMosaicSlots];
      // Where radials overlap, the first in the product keeps the slot.
      if (s == kNoRadial) s = r;
    }
  }

  const double range_km = std::min(static_cast<double>(b0 + image.nbins) * kBinKm, kMaxMosaicRangeKm);
  // The same cosine sets the tile's width and turns longitude back into kilometres below; the two
  // must agree, or the sampled ranges would no longer fit the tile.
  const double c = std::max(std::cos(lat0 * base::kRadPerDeg), 0.05);
  const double dlat = range_km / kMosaicKmPerDeg;
  const double dlon = range_km / (kMosaicKmPerDeg * c);

  MosaicTile tile;
  tile.site = std::move(site);
  tile.lat_north = lat0 + dlat;
  tile.lat_south = lat0 - dlat;
  tile.lon_west = lon0 - dlon;
  tile.lon_east = lon0 + dlon;
  tile.nx = cells_for(2 * dlon);
  tile.ny = cells_for(2 * dlat);
  tile.values.assign(tile.nx * tile.ny, std::numeric_limits<float>::quiet_NaN());
  tile.time = time.value_or(now);

  for (std::size_t i = 0; i < tile.ny; ++i) {
    const double y =
        ((static_cast<double>(i) + 0.5) * -kMosaicCellDeg + tile.lat_north - lat0) * kMosaicKmPerDeg;
    for (std::size_t j = 0; j < tile.nx; ++j) {
      const double x =
          ((static_cast<double>(j) + 0.5) * kMosaicCellDeg + tile.lon_west - lon0) * kMosaicKmPerDeg * c;
      // Four bins to the kilometre: 10.1 km falls in bin 40. Taking off the first bin makes the
      // index relative to the radial's data, and a negative one lies closer in than the data
      // begins.
      const std::int64_t k = base::sat_cast<std::int64_t>(4.0 * std::sqrt(x * x + y * y)) - b0;
      if (k < 0) continue;
      // With x before y the angle runs clockwise from north, as radar azimuths do: a point due
      // east gives 90.
      const std::size_t r = slots[mosaic_slot_of(std::atan2(x, y) * base::kDegPerRad)];
      if (r == kNoRadial) continue;
      const auto& data = image.radials[r].data;
      if (static_cast<std::uint64_t>(k) >= data.size()) continue;
      const std::uint8_t v = data[static_cast<std::size_t>(k)];
      // Codes 0 and 1 carry no reflectivity, and a zero increment would turn every code into the
      // same value.
      if (v < 2 || increment == 0.0f) continue;
      tile.values[i * tile.nx + j] = static_cast<float>(v - 2) * increment + minimum;
    }
  }
  return tile;
}

base::Result<MosaicTile> fetch_mosaic_site_tile(const Level3Fetcher& fetch, std::string_view site,
                                                const base::Clock& clock) {
  // The shortened identifier is for the fetch only; the tile and the error text keep the caller's
  // spelling.
  auto fetched = fetch(mosaic_product_site(site), "N0B");
  if (!fetched) return base::fail(std::move(fetched.error()));
  const auto now = std::chrono::time_point_cast<std::chrono::nanoseconds>(clock.now());
  auto tile = mosaic_tile_from_product(std::string(site), fetched->product, fetched->time, now);
  if (!tile) return base::fail(fmt::format("no usable N0B from {}", site));
  return std::move(*tile);
}

// Takes the union of the tiles' bounds first, then drops each tile cell with data into the mosaic
// cell under its centre.
std::optional<RadarMosaic> merge_mosaic_tiles(std::vector<MosaicTile> tiles) {
  if (tiles.empty()) return std::nullopt;
  RadarMosaic m;
  m.lon_west = m.lat_south = std::numeric_limits<double>::infinity();
  m.lon_east = m.lat_north = -std::numeric_limits<double>::infinity();
  m.oldest = m.newest = tiles.front().time;
  for (const auto& t : tiles) {
    m.sites.push_back(t.site);
    m.oldest = std::min(m.oldest, t.time);
    m.newest = std::max(m.newest, t.time);
    m.lon_west = std::min(m.lon_west, t.lon_west);
    m.lon_east = std::max(m.lon_east, t.lon_east);
    m.lat_north = std::max(m.lat_north, t.lat_north);
    m.lat_south = std::min(m.lat_south, t.lat_south);
  }
  m.nx = cells_for(m.lon_east - m.lon_west);
  m.ny = cells_for(m.lat_north - m.lat_south);
  m.values.assign(m.nx * m.ny, std::numeric_limits<float>::quiet_NaN());
  // Squared distance from each cell to the site that now fills it, starting so large that the
  // first value is accepted.
  std::vector<double> nearest(m.nx * m.ny, std::numeric_limits<double>::max());

  for (const auto& t : tiles) {
    const double lat_c = (t.lat_north + t.lat_south) / 2;
    // Tiles made from a product are symmetric about their radar, so the middle of the tile is the
    // radar's position.
    const double lon_c = (t.lon_west + t.lon_east) / 2;
    const double c = std::max(std::cos(lat_c * base::kRadPerDeg), 0.05);
    const double cell_h = (t.lat_north - t.lat_south) / static_cast<double>(t.ny);
    const double cell_w = (t.lon_east - t.lon_west) / static_cast<double>(t.nx);
    for (std::size_t i = 0; i < t.ny; ++i) {
      const double lat = t.lat_north - (static_cast<double>(i) + 0.5) * cell_h;
      const double row_f = std::trunc((m.lat_north - lat) / kMosaicCellDeg);
      // Checked while still floating point, because casting an out-of-range value to an unsigned
      // index is undefined.
      if (!(row_f >= 0 && row_f < static_cast<double>(m.ny))) continue;
      const auto row = static_cast<std::size_t>(row_f);
      for (std::size_t j = 0; j < t.nx; ++j) {
        const float v = t.values[i * t.nx + j];
        // A gap does not compete, so a more distant site with data can fill it.
        if (std::isnan(v)) continue;
        const double lon = t.lon_west + (static_cast<double>(j) + 0.5) * cell_w;
        const double col_f = std::trunc((lon - m.lon_west) / kMosaicCellDeg);
        if (!(col_f >= 0 && col_f < static_cast<double>(m.nx))) continue;
        const std::size_t cell = row * m.nx + static_cast<std::size_t>(col_f);
        // Longitude is scaled by the cosine to match latitude in length. Only the order matters,
        // so no square root is taken.
        const double d2 = (lat - lat_c) * (lat - lat_c) + (c * (lon - lon_c)) * (c * (lon - lon_c));
        // On equal distance the earlier tile in the list stays.
        if (d2 < nearest[cell]) {
          nearest[cell] = d2;
          m.values[cell] = v;
        }
      }
    }
  }
  return m;
}

namespace {

base::Result<RadarMosaic> build_mosaic(const Level3Fetcher& fetch, std::span<const std::string> sites,
                                       const base::Clock& clock) {
  // Tasks hold fetch and clock by reference but their own copy of the site. A future from
  // std::async waits for its task when destroyed, so none outlives this call.
  std::vector<std::future<base::Result<MosaicTile>>> pending;
  pending.reserve(sites.size());
  for (const auto& site : sites)
    pending.push_back(std::async(
        std::launch::async, [&fetch, &clock, site] { return fetch_mosaic_site_tile(fetch, site, clock); }));
  std::vector<MosaicTile> tiles;
  std::string last_error = "no sites";
  // Results are collected in list order, not in order of arrival, which keeps the site list, the
  // ties and the reported error independent of network timing.
  for (auto& p : pending) {
    auto tile = p.get();
    if (tile)
      tiles.push_back(std::move(*tile));
    else
      last_error = std::move(tile.error());
  }
  auto merged = merge_mosaic_tiles(std::move(tiles));
  if (!merged) return base::fail(std::move(last_error));
  return std::move(*merged);
}

}  // namespace

base::Result<RadarMosaic> build_level3_mosaic(const Level3Fetcher& fetch,
                                              std::span<const std::string> sites) {
  return build_mosaic(fetch, sites, base::clock());
}

// The returned function keeps references to client and clock, so both must outlive it.
Level3Fetcher level3_bucket_fetcher(const base::HttpClient& client, const base::Clock& clock) {
  return [&client, &clock](std::string_view site, std::string_view code) -> base::Result<FetchedLevel3> {
    auto latest = level3::fetch_latest_level3_product(client, site, code, clock);
    // The error names the product and the site already, and what failed under it.
    if (!latest) return base::fail(std::move(latest.error()));
    FetchedLevel3 out{std::move(latest->product), std::nullopt};
    // Without a scan time the field stays empty, and fetch_mosaic_site_tile puts in the clock's
    // current time.
    if (latest->scan_time) out.time = MosaicTime(*latest->scan_time);
    return out;
  };
}

base::Result<RadarMosaic> build_level3_mosaic(const base::HttpClient& client,
                                              std::span<const std::string> sites, const base::Clock& clock) {
  return build_mosaic(level3_bucket_fetcher(client, clock), sites, clock);
}

}  // namespace dezova
