#pragma once
// Fields of the regional models (HRRR, RAP, NAM nest, NBM) from the public
// buckets: the run catalogue, the inventory search, the ranged fetch of one
// GRIB record and the newest-run searches over it. Fetches block; run them
// on the runtime.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/result.hpp"
#include "dezova/products/model_grid.hpp"

namespace dezova {

enum class RegionalModel : std::uint8_t { Hrrr, Rap, HrrrPressure, NamNest, Nbm };

std::string_view regional_model_label(RegionalModel m);   // "HRRR", "NAM 3 km nest", ...
std::string_view regional_model_bucket(RegionalModel m);  // "noaa-hrrr-bdp-pds", ...
double regional_model_cell_size(RegionalModel m);         // degrees, both axes

// Address of the run's GRIB2 file (its inventory is this plus ".idx").
std::string regional_model_grib_url(RegionalModel m, base::SysTime run, std::uint8_t forecast_hour);

// Six run times on the hour, newest first: one hour back and hourly, or for
// the NAM nest six hours back on its 00/06/12/18 cycle.
std::vector<base::SysTime> hrrr_candidate_runs(RegionalModel m, base::SysTime now);

// The highest forecast hour the newest-run searches ask for.
inline constexpr std::uint8_t kMaxHrrrForecastHour = 18;

struct ModelFieldSpec {
  std::string name;   // variable as the inventory writes it: "REFC"
  std::string level;  // level as the inventory writes it: "entire atmosphere"
  double floor = -std::numeric_limits<double>::infinity();  // values below are left out
};

struct HrrrField {
  ModelGrid grid;
  base::SysTime run_time{};
  std::uint8_t forecast_hour = 0;
};
base::SysTime hrrr_valid_time(const HrrrField& field);

struct IdxByteRange {
  std::uint64_t start = 0;
  std::optional<std::uint64_t> end;  // exclusive: the next record's offset; none: to the end of the file
  bool operator==(const IdxByteRange&) const = default;
};

// The byte range of the first inventory line whose variable and level equal
// `name` and `level` exactly; the end is the first later offset above the
// start. Nothing when no line matches or the match's offset does not read.
std::optional<IdxByteRange> find_idx_byte_range(std::string_view idx, std::string_view name,
                                                std::string_view level);

// The level text an inventory line gives a decoded record ("2 m above ground",
// "3000-0 m above ground", "500 mb"); nothing for surfaces it is not written for.
struct GribLevelCode {
  std::uint8_t first_type = 255;
  std::optional<double> first_value;
  std::uint8_t second_type = 255;
  std::optional<double> second_value;
};
std::optional<std::string> inventory_level_text(const GribLevelCode& level);

// Caps on what one model fetch takes in: an inventory is a few hundred lines,
// one record a few megabytes (an open-ended range can be the whole record set's tail).
inline constexpr std::uint64_t kMaxIdxBytes = 4ull << 20;
inline constexpr std::uint64_t kMaxGribRecordBytes = 128ull << 20;

// The lines of an index text: split at line feeds, a carriage return before
// one dropped, no empty line after a final line end.
std::vector<std::string_view> index_lines(std::string_view text);

// An index (inventory) file whole: one GET with the weather-data User-Agent;
// a status of 400 to 599 is the client's status error.
base::Result<std::string> fetch_model_index_text(const base::HttpClient& client, const std::string& url);

// The bytes of one record by a Range request: the answer must be the range
// (206 from the asked start, no more bytes than asked), never a whole file a
// server sent back ignoring the range.
base::Result<std::string> fetch_record_bytes(const base::HttpClient& client, const std::string& url,
                                             const IdxByteRange& range);

// One field of one run: the inventory, then a Range request for the record's
// bytes, decoded and regridded onto the model's cells. The record must be the
// field asked for (its parameter and level), the answer must be the range
// (206, the asked start, no more bytes than asked), and its time must decode.
base::Result<ModelGrid> fetch_hrrr_run_field(const base::HttpClient& client, const ModelFieldSpec& spec,
                                             base::SysTime run, std::uint8_t forecast_hour,
                                             RegionalModel model);

// What a search over a model's runs, newest first, says when none answered:
// the newest run (the one the user wanted) with its own error, and the older
// runs that failed too by the oldest's hour, "HRRR 13z F+2h failed: <why>
// (older runs back to 08z failed too)"; "no HRRR run found" when none was tried.
class ModelRunFailures {
 public:
  explicit ModelRunFailures(RegionalModel model) : model_(model) {}
  // `forecast_hour`: none for a search over several hours of a run.
  void add(base::SysTime run, std::optional<std::uint8_t> forecast_hour, std::string error);
  std::string text() const;

 private:
  RegionalModel model_;
  std::optional<base::SysTime> newest_, oldest_;
  std::optional<std::uint8_t> newest_hour_;
  std::string newest_error_;
  std::size_t count_ = 0;
};

// The newest of the six candidate runs whose field fetches; the failures'
// text when none does.
base::Result<HrrrField> find_latest_hrrr_run(const base::HttpClient& client, const ModelFieldSpec& spec,
                                             std::uint8_t forecast_hour, RegionalModel model,
                                             const base::Clock& clock = base::clock());
// Composite reflectivity of the HRRR.
base::Result<HrrrField> fetch_hrrr_field_layer(const base::HttpClient& client, std::uint8_t forecast_hour,
                                               const base::Clock& clock = base::clock());

// Cell-wise maximum of forecast hours 1..N (N at least 1, at most 18) of the
// newest HRRR run whose hours all fetch; at most six fetches in flight.
base::Result<HrrrField> fetch_hrrr_forecast_hours(const base::HttpClient& client, const ModelFieldSpec& spec,
                                                  std::uint8_t hours,
                                                  const base::Clock& clock = base::clock());

// Takes the larger finite value cell by cell; a source of another size is left out.
void grid_max_merge(ModelGrid& target, const ModelGrid& source);

// Every s-th row and column from the north-west corner, s = ceil(longest side / limit).
ModelGrid thin_model_grid(ModelGrid grid, std::uint64_t limit);

struct HrrrFieldSet {
  base::SysTime run_time{};
  std::vector<ModelGrid> grids;  // in request order
};
// Every field of one run, the newest run in which all of them fetch: fields
// of different runs are never mixed. At most six fetches in flight.
base::Result<HrrrFieldSet> fetch_hrrr_field_set(const base::HttpClient& client,
                                                const std::vector<ModelFieldSpec>& specs,
                                                std::uint8_t forecast_hour, RegionalModel model,
                                                std::optional<std::uint64_t> size_limit,
                                                const base::Clock& clock = base::clock());

struct HrrrWindField {
  ModelGrid u;  // towards east
  ModelGrid v;  // towards north
  base::SysTime run_time{};
};
// The HRRR wind at 10 m (or 500 mb). Components the grid gives relative to its
// own axes are turned to east and north before they are regridded.
base::Result<HrrrWindField> fetch_hrrr_wind_field(const base::HttpClient& client, bool pressure_level,
                                                  std::uint8_t forecast_hour,
                                                  const base::Clock& clock = base::clock());

}  // namespace dezova
