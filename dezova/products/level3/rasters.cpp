/*
 * Turns a polar Level III product into a latitude-longitude grid. The public fetchers differ only
 * in directory, product code and level table, and hand these to fetch_raster, which downloads the
 * product, builds the table and resamples. The resampler works backwards from the grid: each cell
 * centre is turned into a range and an azimuth, these pick a bin of a radial, and the table turns
 * the bin's level into a value. NaN stands for no data throughout, in the tables as in the grid.
 */
#include "dezova/products/level3/rasters.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/numeric.hpp"
#include "dezova/products/level3/fetch.hpp"

namespace dezova::level3 {
namespace {

using nexrad_level3::Level3Product;

constexpr float kRastersNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kCellDeg = 0.01;
// Serves both to size the grid from the range and to turn cell offsets back into kilometres; both
// directions need the same figure for the grid to span the range.
constexpr double kRastersKmPerDegree = 111.0;
constexpr std::size_t kRastersSlots = 720;  // half-degree azimuth slots

LevelTable empty_levels() {
  LevelTable t;
  // Levels that a table builder skips, such as 0 and 1, thereby read as no data.
  t.fill(kRastersNaN);
  return t;
}

// For each half-degree slot the first radial that covers it, or -1.
std::array<std::int32_t, kRastersSlots> azimuth_slots(
    const std::vector<nexrad_level3::Level3Radial>& radials) {
  std::array<std::int32_t, kRastersSlots> slots;
  slots.fill(-1);
  for (std::size_t i = 0; i < radials.size(); ++i) {
    // Rounds the width up to whole slots, so that neighbouring radials leave no gap: 1 degree
    // takes 2 slots, 1.2 degrees takes 3. A width of zero still gets one slot, and none gets more
    // than the full circle.
    const auto n = std::clamp<std::uint32_t>(
        base::sat_cast<std::uint32_t>(std::ceil(2.0f * radials[i].angle_delta)), 1, kRastersSlots);
    float a = std::fmod(radials[i].start_angle, 360.0f);
    // fmod keeps the sign: a start of -0.5 becomes 359.5, which is slot 719.
    if (a < 0) a += 360.0f;
    const auto first = base::sat_cast<std::uint32_t>(2.0f * a);
    for (std::uint32_t k = 0; k < n; ++k) {
      // The modulo carries a radial across north: one degree from 359.5 fills slots 719 and 0.
      auto& slot = slots[(first + k) % kRastersSlots];
      if (slot < 0) slot = static_cast<std::int32_t>(i);
    }
  }
  return slots;
}

base::Result<ModelGrid> fetch_raster(const base::HttpClient& client, std::string_view site,
                                     std::string_view dir, std::uint16_t code,
                                     LevelTable (*levels)(const Level3Product&), const base::Clock& clock) {
  const auto product = fetch_text_server_level3_product(client, raster_site(site), dir);
  if (!product) return base::fail(product.error());
  // The grid is valid at the volume scan it was made from, not when it was
  // fetched: a product the server stopped renewing must read its own age.
  // Only a product that names no volume time falls back to the clock.
  const auto valid = product->volume_time ? base::SysTime(*product->volume_time) : clock.now();
  // The code passed in only sets the bin length; the level table comes from the product just
  // fetched, since scales can differ from one product to the next.
  auto grid = resample_level3_radials(*product, levels(*product), level3_bin_km(code),
                                      std::chrono::time_point_cast<GridTime::duration>(valid));
  if (!grid) return base::fail(fmt::format("no radial data in {} for {}", dir, site));
  return std::move(*grid);
}

}  // namespace

// Not the IEEE half float: the exponent bias is 16 and no pattern means infinity or NaN. For
// 0x4200 the exponent is 16 and the fraction 512, giving 1.5; 0xC200 gives -1.5. With a zero
// exponent the value is the fraction over 512, without the implied one.
float level3_half_float(std::uint16_t bits) {
  const int e = (bits >> 10) & 0x1F;
  const int f = bits & 0x3FF;
  const float magnitude =
      e != 0 ? std::ldexp(1.0f + static_cast<float>(f) / 1024.0f, e - 16) : static_cast<float>(f) / 512.0f;
  return (bits & 0x8000) ? -magnitude : magnitude;
}

LevelTable dvl_levels(const std::array<std::uint16_t, 16>& t) {
  LevelTable table = empty_levels();
  const float linear_scale = level3_half_float(t[0]);
  const float linear_offset = level3_half_float(t[1]);
  const std::uint16_t log_start = t[2];
  const float log_scale = level3_half_float(t[3]);
  const float log_offset = level3_half_float(t[4]);
  // A zero scale would divide by zero below; the caller gets a table of NaN instead.
  if (linear_scale == 0 || log_scale == 0 || log_start >= 32768) return table;
  for (int level = 2; level < 255; ++level) {
    const auto l = static_cast<float>(level);
    // Linear below log_start, exponential from there on. With a linear scale of 2 and offset of 2,
    // level 12 gives 5; with a log scale of 40 and offset of 80, level 120 gives e, about 2.72.
    table[level] =
        level < log_start ? (l - linear_offset) / linear_scale : std::exp((l - log_offset) / log_scale);
  }
  return table;
}

LevelTable eet_levels(const std::array<std::uint16_t, 16>& t) {
  LevelTable table = empty_levels();
  const std::uint16_t mask = t[0];
  const auto scale = static_cast<float>(static_cast<std::int16_t>(t[1]));
  const auto offset = static_cast<float>(static_cast<std::int16_t>(t[2]));
  if (scale == 0) return table;
  for (int level = 2; level < 256; ++level)
    table[level] = (static_cast<float>(level & mask) - offset) / scale;
  return table;
}

LevelTable hhc_levels() {
  LevelTable table = empty_levels();
  // The values are class codes, not amounts, so averaging neighbouring cells would make up
  // classes.
  for (int level = 10; level < 256; ++level) table[level] = static_cast<float>(level);
  return table;
}

double level3_bin_km(std::uint16_t prod_code) {
  return prod_code == 177 ? 0.25 : 1.0;
}

std::optional<ModelGrid> resample_level3_radials(const Level3Product& product, const LevelTable& levels,
                                                 double bin_km, GridTime built_at) {
  if (!product.radials || product.radials->radials.empty()) return std::nullopt;
  const auto& image = *product.radials;
  const auto slots = azimuth_slots(image.radials);

  const auto bins = static_cast<std::uint16_t>(image.first_bin + image.nbins);
  const double range_km = std::min(bins * bin_km, kMaxRasterRangeKm);
  const double lat = product.lat;
  const double lon = product.lon;
  // The floor keeps the longitude span finite near the poles, where the cosine goes to zero.
  const double k = std::max(std::cos(lat * base::kRadPerDeg), 0.05);
  // A degree of longitude shrinks by k. At 60 degrees north k is 0.5, so a range of 111 km spans 1
  // degree of latitude but 2 of longitude, about 400 columns by 200 rows.
  const double dlon = range_km / (kRastersKmPerDegree * k);
  const double dlat = range_km / kRastersKmPerDegree;

  ModelGrid grid;
  grid.nx = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(2 * dlon / kCellDeg)));
  grid.ny = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(2 * dlat / kCellDeg)));
  grid.west = lon - dlon;
  grid.east = lon + dlon;
  grid.north = lat + dlat;
  grid.south = lat - dlat;
  grid.valid_time = built_at;
  grid.values.assign(grid.nx * grid.ny, kRastersNaN);

  for (std::uint64_t r = 0; r < grid.ny; ++r) {
    // Row 0 is the northernmost; the half steps to the cell's centre.
    const double dy = ((static_cast<double>(r) + 0.5) * -kCellDeg + grid.north - lat) * kRastersKmPerDegree;
    float* row = grid.values.data() + r * grid.nx;
    for (std::uint64_t c = 0; c < grid.nx; ++c) {
      const double dx =
          ((static_cast<double>(c) + 0.5) * kCellDeg + grid.west - lon) * kRastersKmPerDegree * k;
      // The bin is signed so that a cell nearer than the first bin comes out negative and is
      // skipped. With quarter-kilometre bins, 10.1 km falls in bin 40 before first_bin is taken
      // off.
      const auto bin =
          static_cast<std::int64_t>(std::sqrt(dx * dx + dy * dy) / bin_km) - std::int64_t{image.first_bin};
      if (bin < 0) continue;
      // With dx as the first argument the angle runs clockwise from north, as radar azimuths do:
      // due east is 90, due west -90 and then 270.
      double az = std::fmod(std::atan2(dx, dy) * base::kDegPerRad, 360.0);
      if (az < 0) az += 360.0;
      // Adding 360 to a tiny negative angle can round to exactly 360, which is slot 720; the
      // modulo brings it back to 0.
      const std::int32_t radial = slots[static_cast<std::size_t>(2.0 * az) % kRastersSlots];
      if (radial < 0) continue;
      const auto& data = image.radials[static_cast<std::size_t>(radial)].data;
      // Cells in the grid's corners lie beyond the range, and a radial may hold fewer bins than
      // the image states.
      if (static_cast<std::uint64_t>(bin) >= data.size()) continue;
      row[c] = levels[data[static_cast<std::size_t>(bin)]];
    }
  }
  return grid;
}

std::string raster_site(std::string_view site) {
  // The code is cut before lowering because level3_site_code looks for a capital "K"; "ktlx"
  // therefore keeps all four letters.
  std::string out(level3_site_code(site));
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

base::Result<ModelGrid> fetch_level3_dvl(const base::HttpClient& client, std::string_view site,
                                         const base::Clock& clock) {
  return fetch_raster(
      client, site, "134il", 134, [](const Level3Product& p) { return dvl_levels(p.thresholds); }, clock);
}

base::Result<ModelGrid> fetch_level3_eet(const base::HttpClient& client, std::string_view site,
                                         const base::Clock& clock) {
  return fetch_raster(
      client, site, "135et", 135, [](const Level3Product& p) { return eet_levels(p.thresholds); }, clock);
}

base::Result<ModelGrid> fetch_level3_hhc(const base::HttpClient& client, std::string_view site,
                                         const base::Clock& clock) {
  return fetch_raster(
      client, site, "177hh", 177, [](const Level3Product&) { return hhc_levels(); }, clock);
}

}  // namespace dezova::level3
