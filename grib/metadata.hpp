/*
 * Collects the description of one decoded message in a plain struct: its parameter, times,
 * surfaces, grid, and ensemble or probability details. One function builds the whole record from a
 * message, and GribResult lets it report an error in place of a record. The name functions beside
 * it turn single codes into text and need no message. Details that not every message has are
 * std::optional, so an empty one differs from a stored zero.
 */
#pragma once
// Everything the decoder tells about a message apart from its values.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "grib/message.hpp"

namespace grib {

struct GribMessageMetadata {
  std::string key;  // the inventory key, one line naming the field
  std::uint64_t message_offset = 0;
  std::uint64_t message_size = 0;
  std::string abbrev;
  std::string name;
  std::string unit;
  Discipline discipline = Discipline::Missing;
  std::string discipline_name;
  // A raw octet that means something only together with the discipline: category 0 is temperature
  // under discipline 0 but waves under discipline 10.
  std::uint8_t category = 255;
  std::string category_name;
  std::uint8_t parameter_number = 255;
  GeneratingProcess generating_process = GeneratingProcess::Missing;
  std::optional<StatisticalProcess> statistical_process;
  TimeUnit time_unit = TimeUnit::Hour;
  // The default of 0 cannot be told from a real forecast time of 0, and it counts in time_unit, so
  // read the two together.
  std::uint32_t forecast_time = 0;
  std::optional<TimeUnit> time_increment_unit;
  std::optional<std::uint32_t> time_increment;
  GribTime reference_date{};
  GribTime forecast_date{};
  std::optional<GribTime> time_interval_end;
  FixedSurfaceType first_fixed_surface_type = FixedSurfaceType::Missing;
  std::optional<double> first_fixed_surface_value;
  FixedSurfaceType second_fixed_surface_type = FixedSurfaceType::Missing;
  std::optional<double> second_fixed_surface_value;
  std::string data_template;
  bool has_bitmap = false;
  std::string proj_string;
  std::string crs;
  bool is_regular_grid = false;
  std::pair<std::uint64_t, std::uint64_t> grid_shape{};  // (rows, columns)
  GridProjector projector;
  std::optional<std::uint8_t> perturbation_number;
  std::optional<std::uint8_t> ensemble_size;
  std::optional<DerivedForecastType> derived_forecast_type;
  std::optional<std::uint8_t> percentile;
  std::optional<ProbabilityType> probability_type;
  std::optional<std::uint8_t> forecast_probability_number;
  std::optional<double> lower_limit;
  std::optional<double> upper_limit;
  bool is_anomaly = false;
  std::optional<WavePeriodRange> wave_period_range;
};

GribResult<GribMessageMetadata> grib_message_metadata(const GribMessage& message);

// These return views, which own no characters.
std::string_view fixed_surface_name(FixedSurfaceType type);
std::string_view generating_process_name(GeneratingProcess process);
std::string_view statistical_process_name(StatisticalProcess process);
std::string_view derived_forecast_abbrev(DerivedForecastType type);

}  // namespace grib
