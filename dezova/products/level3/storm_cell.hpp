#pragma once
// StormCell: one storm cell of a radar site, as the storm-cell Level III
// products describe it. Built by the storm-cell table reader; copied, sorted,
// tracked and shown by alerting, the storm table, the server and the commands.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dezova {

struct ForecastPoint {
  double lon = 0;
  double lat = 0;
  std::uint16_t minutes = 0;  // 15, 30, 45 or 60

  bool operator==(const ForecastPoint&) const = default;
};

// Where a cell came from.
inline constexpr std::uint8_t kCellFromTracking = 0;   // the storm tracking product
inline constexpr std::uint8_t kCellFromDetection = 2;  // a rotation detection with no cell near

struct StormCell {
  std::string storm_id;  // empty for a cell made from a detection alone
  std::string id;        // shown: the storm identifier, or the detection's kind
  std::vector<ForecastPoint> forecast;
  std::vector<std::pair<double, double>> track;  // (lon, lat)
  std::optional<std::string> tvs;                // kind of the attached vortex signature
  std::optional<std::string> meso;               // kind of the attached mesocyclone detection
  std::optional<float> azimuth_deg;
  std::optional<float> range_nm;
  std::optional<float> movement_deg;  // toward which the cell moves, [0, 360)
  std::optional<float> movement_kt;
  std::optional<float> max_dbz;
  std::optional<float> max_dbz_height_kft;
  std::optional<float> top_kft;
  std::optional<float> base_kft;
  std::optional<float> vil;  // kg/m²
  std::optional<std::int32_t> poh;
  std::optional<std::int32_t> posh;
  std::optional<float> hail_in;
  std::optional<float> forecast_error_nm;
  std::optional<float> mean_error_nm;
  double lon = 0;
  double lat = 0;
  bool base_below = false;  // the base lies below the height given
  std::uint8_t origin = kCellFromTracking;
  // Empty when every product the cell's figures came from was read whole;
  // else what was damaged ("storm tracking: the compressed blocks' bzip2
  // stream ..."): its figures or its neighbours may be missing or wrong.
  std::string partial;

  bool operator==(const StormCell&) const = default;
};

// A storm identifier: two ASCII bytes, letters or digits, at least one of each.
bool is_storm_id(std::string_view token);

// What tells a cell apart in tables, histories and follows: its identifier,
// or for a cell made from a detection alone (every mesocyclone of a product
// is "MDA") its kind and position.
std::string storm_cell_key(const StormCell& cell);

// Among the cells from the storm tracking product, the nearest one not more
// than 10 km from (lon, lat) on a flat-earth distance; the earliest on a tie.
std::optional<std::size_t> nearest_cell_within_10km(const std::vector<StormCell>& cells, double lon,
                                                    double lat);

}  // namespace dezova
