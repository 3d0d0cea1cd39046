#pragma once
// Readers of the printable text of the storm products: the tracking table and
// peak lines of storm tracking, the storm structure table and the hail index
// table, each keyed by storm identifier. They never fail: a line they cannot
// use is skipped, and said in `faults` when it shows the table is damaged.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dezova::level3 {

struct TrackForecast {
  float azimuth_deg = 0;
  std::uint16_t minutes = 0;
  float range_nm = 0;

  bool operator==(const TrackForecast&) const = default;
};

struct TrackRow {
  float azimuth_deg = 0;
  float range_nm = 0;
  // Toward which the storm moves; absent for a new storm, which has no motion yet.
  std::optional<float> movement_deg;
  std::optional<float> movement_kt;
  std::vector<TrackForecast> forecast;
  float forecast_error_nm = 0;
  float mean_error_nm = 0;

  bool operator==(const TrackRow&) const = default;
};

struct Peak {
  float max_dbz = 0;
  float height_kft = 0;

  bool operator==(const Peak&) const = default;
};

struct StructureRow {
  std::optional<float> base_kft;
  std::optional<float> top_kft;
  std::optional<float> vil;
  std::optional<float> max_dbz;
  bool base_below = false;

  bool operator==(const StructureRow&) const = default;
};

struct HailRow {
  std::optional<std::int32_t> posh;
  std::optional<std::int32_t> poh;
  std::optional<float> hail_in;

  bool operator==(const HailRow&) const = default;
};

template <class Row>
using RowTable = std::map<std::string, Row, std::less<>>;

// What a reader found that a whole table does not hold, a line each: a row
// of a storm whose columns do not all read ("the row of D6 does not read
// whole"), or fewer rows than the storm cells the table's heading gives.
using TableFaults = std::vector<std::string>;

// The tabular text of the storm tracking product.
RowTable<TrackRow> read_track_rows(std::string_view text, TableFaults* faults = nullptr);
// The graphic text of the storm tracking product.
RowTable<Peak> read_peak_rows(std::string_view text, TableFaults* faults = nullptr);
// The tabular text of the storm structure product. A column that does not
// read is absent from its row, never taken by the next column's figure.
RowTable<StructureRow> read_structure_rows(std::string_view text, TableFaults* faults = nullptr);
// The tabular text of the hail index product.
RowTable<HailRow> read_hail_rows(std::string_view text, TableFaults* faults = nullptr);

// A whole token as a decimal number (optional sign, digits with an optional
// point, optional exponent) in single precision; no "inf" or "nan" spellings.
std::optional<float> read_number(std::string_view token);
// A whole token as an optionally signed decimal integer that fits 32 bits.
std::optional<std::int32_t> read_integer(std::string_view token);

// The lines of a product text: split at line feeds, a carriage return before one dropped.
std::vector<std::string_view> text_lines(std::string_view text);

}  // namespace dezova::level3
