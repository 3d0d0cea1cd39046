#pragma once
// The severity of every storm cell of the active pane, 0 to 100, from the
// ProbSevere probability, nearby rotation, hail size and peak reflectivity,
// raised by the vortex and mesocyclone flags; and the cells with a ZDR column
// near them. Values that are not numbers count as absent.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/alerts/cell_tracking.hpp"
#include "dezova/features/geo_feature.hpp"

namespace gustline {

// A detection point near which a cell is judged: a couplet carries its Vrot.
struct SeverityPoint {
  double lon = 0, lat = 0;
  float vrot = 0;
};

// The percentage a ProbSevere title ends with ("… 45%"), none otherwise.
std::optional<std::uint8_t> probsevere_percent(std::string_view title);

// sqrt((111 cos(lat) dlon)^2 + (111 dlat)^2) km from the cell.
double cell_flat_km(const StormCell& cell, double lon, double lat);

std::uint8_t storm_cell_severity(const StormCell& cell, std::span<const dezova::GeoFeature> probsevere,
                                 const std::optional<std::vector<SeverityPoint>>& couplets);

struct StormSeverityInput {
  std::span<const StormCell> cells;
  bool active_live_or_no_scan = true;
  std::span<const dezova::GeoFeature> probsevere;
  std::optional<std::vector<SeverityPoint>> couplets;     // the last scan's, when it ran
  std::optional<std::vector<SeverityPoint>> zdr_columns;  // likewise
  bool zdr_on = false;
};

struct StormSeverityView {
  std::vector<StormCell> cells;
  std::vector<std::uint8_t> severities;  // in the list's order
  std::unordered_set<std::string> near_zdr;
};

StormSeverityView storm_severity_view(const StormSeverityInput& in);

}  // namespace gustline
