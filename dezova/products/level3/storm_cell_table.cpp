#include "dezova/products/level3/storm_cell_table.hpp"

#include <algorithm>
#include <cmath>
#include <future>
#include <map>
#include <numbers>

#include <fmt/chrono.h>
#include <fmt/ranges.h>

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

// What the join found damaged in one product: the decoder's warning, then
// what its tables lost.
struct Damage {
  std::vector<std::string> what;

  void product(const Level3Product& p) {
    if (p.partial) what.push_back(p.warning.empty() ? "part of it could not be read" : p.warning);
  }
  void table(std::string_view table, const TableFaults& faults) {
    for (const auto& f : faults) what.push_back(fmt::format("{}: {}", table, f));
  }
  // "<name>: <what>", or nothing for a product read whole.
  std::string note(std::string_view name) const {
    if (what.empty()) return {};
    return fmt::format("{}: {}", name, fmt::join(what, "; "));
  }
};

void add_partial(StormCell& cell, const std::string& note) {
  if (note.empty() || cell.partial.find(note) != std::string::npos) return;
  cell.partial += (cell.partial.empty() ? "" : "; ") + note;
}

void add_tracking_cells(const Level3Product& p, std::vector<StormCell>& cells,
                        std::map<std::string, std::size_t, std::less<>>& index, Damage& damage) {
  TableFaults table_faults, peak_faults;
  const auto tracks = p.tabular_text ? read_track_rows(*p.tabular_text, &table_faults) : RowTable<TrackRow>{};
  const auto peaks = p.graphic_text ? read_peak_rows(*p.graphic_text, &peak_faults) : RowTable<Peak>{};
  // A whole product gives every storm it marks a row and a peak.
  std::vector<std::string> no_row, no_peak;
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
    } else if (p.tabular_text) {
      no_row.push_back(mark.id);
    }
    if (const auto peak = peaks.find(mark.id); peak != peaks.end()) {
      cell.max_dbz = peak->second.max_dbz;
      cell.max_dbz_height_kft = peak->second.height_kft;
    } else if (p.graphic_text) {
      no_peak.push_back(mark.id);
    }
    cell.origin = kCellFromTracking;
    cells.push_back(std::move(cell));
    // A later mark with the same identifier takes the entry over.
    index.insert_or_assign(mark.id, cells.size() - 1);
  }
  if (!no_row.empty())
    table_faults.push_back(fmt::format("no row for {}", fmt::join(no_row, ", ")));
  if (!no_peak.empty())
    peak_faults.push_back(fmt::format("no peak for {}", fmt::join(no_peak, ", ")));
  damage.table("its table", table_faults);
  damage.table("its peaks", peak_faults);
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
  for (const auto& feature : p.features) {
    const auto [lon, lat] = product_point_lonlat(p, feature.x, feature.y);
    const bool vortex = feature.kind.find("TVS") != std::string::npos;
    if (const auto near = nearest_cell_within_10km(cells, lon, lat)) {
      (vortex ? cells[*near].tvs : cells[*near].meso) = feature.kind;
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
    cells.push_back(std::move(cell));
  }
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

}  // namespace

std::pair<double, double> product_point_lonlat(const Level3Product& product, float x, float y) {
  const double lat0 = product.lat;
  const double lon0 = product.lon;
  const double kx = kStormCellTableKmPerDegree * std::max(std::cos(lat0 * base::kRadPerDeg), 0.01);
  return {lon0 + static_cast<double>(x) / kx, lat0 + static_cast<double>(y) / kStormCellTableKmPerDegree};
}

StormCellTable join_storm_cells(const Level3Product* tracking, const Level3Product* structure,
                                const Level3Product* hail, const Level3Product* mesocyclone) {
  StormCellTable table;
  std::vector<StormCell>& cells = table.cells;
  std::map<std::string, std::size_t, std::less<>> index;
  Damage damage[4];
  if (tracking) {
    damage[0].product(*tracking);
    add_tracking_cells(*tracking, cells, index, damage[0]);
  }
  if (structure) {
    damage[1].product(*structure);
    TableFaults faults;
    const auto rows =
        structure->tabular_text ? read_structure_rows(*structure->tabular_text, &faults) : RowTable<StructureRow>{};
    damage[1].table("its table", faults);
    for (const auto& [id, row] : rows) {
      const auto at = index.find(id);
      if (at == index.end()) continue;
      StormCell& cell = cells[at->second];
      cell.base_kft = row.base_kft;
      cell.base_below = row.base_below;
      cell.top_kft = row.top_kft;
      cell.vil = row.vil;
      // The tracking product's peak wins.
      if (!cell.max_dbz) cell.max_dbz = row.max_dbz;
    }
  }
  if (hail) {
    damage[2].product(*hail);
    TableFaults faults;
    const auto rows = hail->tabular_text ? read_hail_rows(*hail->tabular_text, &faults) : RowTable<HailRow>{};
    damage[2].table("its table", faults);
    for (const auto& [id, row] : rows) {
      const auto at = index.find(id);
      if (at == index.end()) continue;
      StormCell& cell = cells[at->second];
      cell.posh = row.posh;
      cell.poh = row.poh;
      cell.hail_in = row.hail_in;
    }
  }
  if (mesocyclone) {
    damage[3].product(*mesocyclone);
    add_detections(*mesocyclone, cells);
  }
  // Which cells a damaged product left short cannot be known (a lost row, a
  // lost detection): each of its notes goes on every cell.
  for (std::size_t k = 0; k < std::size(damage); ++k) {
    const std::string note = damage[k].note(kStormProducts[k]->name);
    if (note.empty()) continue;
    for (auto& cell : cells) add_partial(cell, note);
    table.partial.push_back(damage[k].note(fmt::format("{} ({})", kStormProducts[k]->name, kStormProducts[k]->label)));
  }
  return table;
}

std::vector<StormCell> build_storm_cells(const Level3Product* tracking, const Level3Product* structure,
                                         const Level3Product* hail, const Level3Product* mesocyclone) {
  return join_storm_cells(tracking, structure, hail, mesocyclone).cells;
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
  return join_storm_cells(joined[0], joined[1], joined[2], joined[3]);
}

std::vector<StormCell> fetch_storm_cell_table(const base::HttpClient& client, std::string_view site,
                                              const base::Clock& clock) {
  auto table = load_storm_cell_table(client, site, clock);
  if (!table) return {};
  return std::move(table->cells);
}

}  // namespace dezova::level3
