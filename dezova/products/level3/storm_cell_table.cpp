#include "dezova/products/level3/storm_cell_table.hpp"

#include <algorithm>
#include <cmath>
#include <future>
#include <map>
#include <numbers>

#include <fmt/chrono.h>

#include "base/log.hpp"
#include "base/numeric.hpp"
#include "dezova/products/level3/fetch.hpp"
#include "dezova/products/level3/text_rows.hpp"

namespace dezova::level3 {
namespace {

using nexrad_level3::Level3Product;

constexpr double kStormCellTableKmPerDegree = 111.32;

ForecastPoint forecast_point(const Level3Product& product, const TrackForecast& f) {
  const double r = static_cast<double>(f.range_nm * static_cast<float>(base::kKmPerNauticalMile));
  const double a = static_cast<double>(f.azimuth_deg) * base::kRadPerDeg;
  const auto dx = static_cast<float>(std::sin(a) * r);
  const auto dy = static_cast<float>(std::cos(a) * r);
  const auto [lon, lat] = product_point_lonlat(product, dx, dy);
  return {lon, lat, f.minutes};
}

// "<what>: <warning>" for a damaged product, else nothing.
std::string partial_note(const Level3Product& p, std::string_view what) {
  if (!p.partial) return {};
  return fmt::format("{}: {}", what, p.warning.empty() ? "part of it could not be read" : p.warning);
}

void add_partial(StormCell& cell, const std::string& note) {
  if (note.empty() || cell.partial.find(note) != std::string::npos) return;
  cell.partial += (cell.partial.empty() ? "" : "; ") + note;
}

void add_tracking_cells(const Level3Product& p, std::vector<StormCell>& cells,
                        std::map<std::string, std::size_t, std::less<>>& index) {
  const auto tracks = p.tabular_text ? read_track_rows(*p.tabular_text) : RowTable<TrackRow>{};
  const auto peaks = p.graphic_text ? read_peak_rows(*p.graphic_text) : RowTable<Peak>{};
  for (const auto& mark : p.storm_ids) {
    StormCell cell;
    cell.storm_id = mark.id;
    cell.id = mark.id;
    std::tie(cell.lon, cell.lat) = product_point_lonlat(p, mark.x, mark.y);
    if (const auto row = tracks.find(mark.id); row != tracks.end()) {
      const TrackRow& t = row->second;
      cell.azimuth_deg = t.azimuth_deg;
      cell.range_nm = t.range_nm;
      cell.movement_deg = t.movement_deg;
      cell.movement_kt = t.movement_kt;
      cell.forecast_error_nm = t.forecast_error_nm;
      cell.mean_error_nm = t.mean_error_nm;
      for (const auto& f : t.forecast) cell.forecast.push_back(forecast_point(p, f));
    }
    if (const auto peak = peaks.find(mark.id); peak != peaks.end()) {
      cell.max_dbz = peak->second.max_dbz;
      cell.max_dbz_height_kft = peak->second.height_kft;
    }
    cell.origin = kCellFromTracking;
    cell.partial = partial_note(p, "storm tracking");
    cells.push_back(std::move(cell));
    // A later mark with the same identifier takes the entry over.
    index.insert_or_assign(mark.id, cells.size() - 1);
  }
  for (const auto& line : p.tracks) {
    if (line.empty()) continue;
    std::vector<std::pair<double, double>> points;
    points.reserve(line.size());
    for (const auto& [x, y] : line) points.push_back(product_point_lonlat(p, x, y));
    // A track starts at its storm's own position and runs back through the
    // earlier ones; its far end is only tried when no cell sits at the start.
    auto near = nearest_cell_within_10km(cells, points.front().first, points.front().second);
    if (!near) near = nearest_cell_within_10km(cells, points.back().first, points.back().second);
    if (near) cells[*near].track = std::move(points);
  }
}

void add_detections(const Level3Product& p, std::vector<StormCell>& cells) {
  const std::string note = partial_note(p, "mesocyclone detections");
  for (const auto& feature : p.features) {
    const auto [lon, lat] = product_point_lonlat(p, feature.x, feature.y);
    const bool vortex = feature.kind.find("TVS") != std::string::npos;
    if (const auto near = nearest_cell_within_10km(cells, lon, lat)) {
      (vortex ? cells[*near].tvs : cells[*near].meso) = feature.kind;
      add_partial(cells[*near], note);
      continue;
    }
    StormCell cell;
    cell.id = feature.kind;
    (vortex ? cell.tvs : cell.meso) = feature.kind;
    cell.lon = lon;
    cell.lat = lat;
    // The detection product has no table of its own; where it sits from the
    // radar comes from its position, as the tracking table would give it.
    const double x = feature.x, y = feature.y;
    if (std::isfinite(x) && std::isfinite(y)) {
      double az = std::atan2(x, y) * base::kDegPerRad;
      if (az < 0) az += 360.0;
      cell.azimuth_deg = static_cast<float>(az);
      cell.range_nm = static_cast<float>(std::hypot(x, y) / base::kKmPerNauticalMile);
    }
    cell.origin = kCellFromDetection;
    cell.partial = note;
    cells.push_back(std::move(cell));
  }
}

}  // namespace

std::pair<double, double> product_point_lonlat(const Level3Product& product, float x, float y) {
  const double lat0 = product.lat;
  const double lon0 = product.lon;
  const double kx = kStormCellTableKmPerDegree * std::max(std::cos(lat0 * base::kRadPerDeg), 0.01);
  return {lon0 + static_cast<double>(x) / kx, lat0 + static_cast<double>(y) / kStormCellTableKmPerDegree};
}

std::vector<StormCell> build_storm_cells(const Level3Product* tracking, const Level3Product* structure,
                                         const Level3Product* hail, const Level3Product* mesocyclone) {
  std::vector<StormCell> cells;
  std::map<std::string, std::size_t, std::less<>> index;
  if (tracking) add_tracking_cells(*tracking, cells, index);
  if (structure && structure->tabular_text) {
    const std::string note = partial_note(*structure, "storm structure");
    for (const auto& [id, row] : read_structure_rows(*structure->tabular_text)) {
      const auto at = index.find(id);
      if (at == index.end()) continue;
      StormCell& cell = cells[at->second];
      add_partial(cell, note);
      cell.base_kft = row.base_kft;
      cell.base_below = row.base_below;
      cell.top_kft = row.top_kft;
      cell.vil = row.vil;
      // The tracking product's peak wins.
      if (!cell.max_dbz) cell.max_dbz = row.max_dbz;
    }
  }
  if (hail && hail->tabular_text) {
    const std::string note = partial_note(*hail, "hail index");
    for (const auto& [id, row] : read_hail_rows(*hail->tabular_text)) {
      const auto at = index.find(id);
      if (at == index.end()) continue;
      StormCell& cell = cells[at->second];
      add_partial(cell, note);
      cell.posh = row.posh;
      cell.poh = row.poh;
      cell.hail_in = row.hail_in;
    }
  }
  if (mesocyclone) add_detections(*mesocyclone, cells);
  return cells;
}

namespace {

// Structure and hail rows join the tracking cells by storm id, and ids come
// round again from volume to volume; mesocyclones join by position. A product
// of another volume (the text server a scan ahead of the bucket, say) would
// hang another storm's numbers on a cell, so it is left out. Products that
// carry no volume time cannot be told apart and are kept.
const Level3Product* of_tracking_volume(const Level3Product* product, const Level3Product* tracking,
                                        std::string_view what, std::string_view site) {
  if (!product || !tracking || !tracking->volume_time || !product->volume_time ||
      *product->volume_time == *tracking->volume_time)
    return product;
  base::log_warn(
      "dezova::level3",
      "storm cells {}: {} is of the volume of {:%Y-%m-%d %H:%M:%S}Z, not of {:%Y-%m-%d %H:%M:%S}Z; left out",
      site, what, *product->volume_time, *tracking->volume_time);
  return nullptr;
}

// The four products the table joins, as the user knows them.
struct StormProduct {
  std::string_view name;   // "storm tracking"
  std::string_view label;  // "NST"
  std::uint16_t code;      // the product code its header carries
};
constexpr StormProduct kTracking{"storm tracking", "NST", 58};
constexpr StormProduct kStructure{"storm structure", "NSS", 62};
constexpr StormProduct kHail{"hail index", "NHI", 59};
constexpr StormProduct kMesocyclone{"mesocyclone detections", "NMD", 141};
constexpr const StormProduct* kStormProducts[] = {&kTracking, &kStructure, &kHail, &kMesocyclone};

// The answer as the product asked for, or why not: an answer whose header
// carries another product code (a page of some other service that happened
// to parse, another product filed under the name) is no such product, and
// would give no cells or invented ones.
base::Result<Level3Product> of_product(base::Result<Level3Product> got, const StormProduct& want,
                                       std::string_view site) {
  if (got && got->prod_code != want.code) {
    std::string why = fmt::format("{} {} ({}): the answer is not that product (its header says product code {}, "
                                  "not {})",
                                  site, want.name, want.label, got->prod_code, want.code);
    base::log_warn("dezova::level3", "{}", why);
    return base::fail(std::move(why));
  }
  return got;
}
base::Result<Level3Product> of_product(base::Result<LatestLevel3Product> got, const StormProduct& want,
                                       std::string_view site) {
  if (!got) return base::fail(std::move(got.error()));
  return of_product(base::Result<Level3Product>(std::move(got->product)), want, site);
}

}  // namespace

base::Result<StormCellTable> load_storm_cell_table(const base::HttpClient& client, std::string_view site,
                                                   const base::Clock& clock) {
  const std::string code(level3_site_code(site));
  // The four downloads run side by side and are all joined before the merge.
  auto tracking = std::async(std::launch::async, [&] {
    return of_product(fetch_latest_level3_product(client, code, "NST", clock), kTracking, code);
  });
  auto structure = std::async(std::launch::async, [&] {
    return of_product(fetch_text_server_level3_product(client, code, "p62ss"), kStructure, code);
  });
  auto hail = std::async(std::launch::async, [&] {
    return of_product(fetch_text_server_level3_product(client, code, "p59hi"), kHail, code);
  });
  const auto meso = of_product(fetch_latest_level3_product(client, code, "NMD", clock), kMesocyclone, code);
  const auto t = tracking.get();
  const auto s = structure.get();
  const auto h = hail.get();
  if (!t && !s && !h && !meso) return base::fail(meso.error());
  const Level3Product* base = t ? &*t : nullptr;
  const Level3Product* joined[] = {base, of_tracking_volume(s ? &*s : nullptr, base, "storm structure", code),
                                   of_tracking_volume(h ? &*h : nullptr, base, "hail index", code),
                                   of_tracking_volume(meso ? &*meso : nullptr, base, "mesocyclone detections",
                                                      code)};
  StormCellTable table;
  if (!t) table.tracking_error = t.error();
  table.cells = build_storm_cells(joined[0], joined[1], joined[2], joined[3]);
  for (std::size_t k = 0; k < std::size(joined); ++k) {
    const StormProduct& what = *kStormProducts[k];
    if (joined[k] && joined[k]->partial)
      table.partial.push_back(partial_note(*joined[k], fmt::format("{} ({})", what.name, what.label)));
  }
  return table;
}

std::vector<StormCell> fetch_storm_cell_table(const base::HttpClient& client, std::string_view site,
                                              const base::Clock& clock) {
  auto table = load_storm_cell_table(client, site, clock);
  if (!table) return {};
  return std::move(table->cells);
}

base::Result<std::vector<StormCell>> fetch_storm_cells(const base::HttpClient& client, std::string_view site,
                                                       const base::Clock& clock) {
  auto table = load_storm_cell_table(client, site, clock);
  if (!table) return base::fail(fmt::format("{} ({}): {}", kTracking.name, kTracking.label, table.error()));
  if (table->tracking_error)
    return base::fail(fmt::format("{} ({}): {}", kTracking.name, kTracking.label, *table->tracking_error));
  return std::move(table->cells);
}

}  // namespace dezova::level3
