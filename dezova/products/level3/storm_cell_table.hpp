#pragma once
// The storm-cell table of one radar site, joined from four Level III products:
// storm tracking (the cells, their motion, forecasts, tracks and peaks), storm
// structure and hail index (heights, VIL, hail figures by storm identifier) and
// mesocyclone detection (rotation attached to the nearest cell, or a cell of
// its own where none is near).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/result.hpp"
#include "dezova/products/level3/storm_cell.hpp"
#include "nexrad-level3/product.hpp"

namespace dezova::level3 {

// The joined table, and one line per product that was damaged
// ("storm tracking (NST): <the decoder's warning>"), in product order.
struct StormCellTable {
  std::vector<StormCell> cells;
  std::vector<std::string> partial;
};

// Fetches the four products concurrently and joins them: a product that cannot
// be had leaves out what it would have given, and so does an answer that is
// not the product asked for (its product code differs). Fails only when none
// of the four could be had, with the last one's error. Blocks; run it on the runtime.
base::Result<StormCellTable> load_storm_cell_table(const base::HttpClient& client,
                                                           std::string_view site,
                                                           const base::Clock& clock = base::clock());

// The same for the window's layer, which shows a failure as no cells.
std::vector<StormCell> fetch_storm_cell_table(const base::HttpClient& client, std::string_view site,
                                              const base::Clock& clock = base::clock());

// The join itself, on products already fetched (each may be missing). A
// product is damaged when the decoder says so, or when its tables do not read
// as whole ones (a row that does not read, fewer rows than its heading gives
// cells, a marked storm without its row): every cell then takes its note,
// since which cells it left short cannot be told.
StormCellTable join_storm_cells(const nexrad_level3::Level3Product* tracking,
                                const nexrad_level3::Level3Product* structure,
                                const nexrad_level3::Level3Product* hail,
                                const nexrad_level3::Level3Product* mesocyclone);

// The cells of the join alone.
std::vector<StormCell> build_storm_cells(const nexrad_level3::Level3Product* tracking,
                                         const nexrad_level3::Level3Product* structure,
                                         const nexrad_level3::Level3Product* hail,
                                         const nexrad_level3::Level3Product* mesocyclone);

// (x, y) km east and north of the product's radar to (lon, lat) degrees.
std::pair<double, double> product_point_lonlat(const nexrad_level3::Level3Product& product, float x, float y);

}  // namespace dezova::level3
