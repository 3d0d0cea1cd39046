#pragma once
// A GRIB message as the decoder holds it, and the operations that answer a
// question about it. Nothing is parsed ahead: each operation walks the
// sections again and builds the template object it needs.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "grib/edition1/grib1.hpp"
#include "grib/error.hpp"
#include "grib/tables/parameters.hpp"
#include "grib/templates/grid_definition/grid_definition_template.hpp"
#include "grib/templates/product/product_definition_template.hpp"
#include "grib/time.hpp"
#include "grib/utils/convert.hpp"

namespace grib {

// Edition 2: the caller's buffer, borrowed whole (not cut at the message's
// end), and the offset of section 0 in it. The message lives no longer than
// the buffer.
struct Grib2Message {
  Bytes buffer;
  std::uint64_t offset = 0;
};

// Every operation below answers each edition from its own sections.
using GribMessage = std::variant<Grib2Message, Grib1Message>;

// The message at the first octet of the buffer, or nothing.
std::optional<GribMessage> read_grib_message(Bytes buffer);

enum class Discipline : std::uint8_t {
  Meteorological = 0,
  Hydrological = 1,
  LandSurface = 2,
  Space = 3,
  Oceanographic = 10,
  MultiRadarMultiSensor = 209,
  Missing = 255,
};
Discipline discipline_from_code(std::uint8_t code);
std::string_view discipline_name(Discipline d);

using FixedSurface = std::pair<FixedSurfaceType, std::optional<double>>;
using WavePeriodRange = std::pair<std::optional<double>, std::optional<double>>;

GribResult<Discipline> message_discipline(const GribMessage& m);
GribResult<GribTime> message_reference_date(const GribMessage& m);
GribResult<GribTime> message_valid_time(const GribMessage& m);
GribResult<ProductDefinitionTemplate> message_product_template(const GribMessage& m);
GribResult<std::uint8_t> message_category(const GribMessage& m);
GribResult<std::uint8_t> message_parameter_number(const GribMessage& m);
GribResult<std::string> message_category_name(const GribMessage& m);
GribResult<GribParameter> message_parameter(const GribMessage& m);
GribResult<std::string> message_parameter_name(const GribMessage& m);
GribResult<std::string> message_parameter_unit(const GribMessage& m);
GribResult<std::string> message_parameter_abbrev(const GribMessage& m);
GribResult<GeneratingProcess> message_generating_process(const GribMessage& m);
GribResult<TimeUnit> message_time_unit(const GribMessage& m);
GribResult<std::uint32_t> message_forecast_time(const GribMessage& m);
GribResult<std::optional<TimeUnit>> message_time_increment_unit(const GribMessage& m);
GribResult<std::optional<std::uint32_t>> message_time_increment(const GribMessage& m);
GribResult<std::optional<GribTime>> message_time_interval_end(const GribMessage& m);
GribResult<std::optional<StatisticalProcess>> message_statistical_process(const GribMessage& m);
GribResult<std::optional<DerivedForecastType>> message_derived_forecast_type(const GribMessage& m);
GribResult<FixedSurface> message_first_fixed_surface(const GribMessage& m);
GribResult<FixedSurface> message_second_fixed_surface(const GribMessage& m);
GribResult<std::optional<std::uint8_t>> message_perturbation_number(const GribMessage& m);
GribResult<std::optional<std::uint8_t>> message_ensemble_size(const GribMessage& m);
GribResult<std::optional<std::uint8_t>> message_percentile(const GribMessage& m);
GribResult<std::optional<ProbabilityType>> message_probability_type(const GribMessage& m);
GribResult<std::optional<std::uint8_t>> message_forecast_probability_number(const GribMessage& m);
GribResult<std::optional<double>> message_lower_limit(const GribMessage& m);
GribResult<std::optional<double>> message_upper_limit(const GribMessage& m);
GribResult<bool> message_is_anomaly(const GribMessage& m);
GribResult<std::optional<WavePeriodRange>> message_wave_period_range(const GribMessage& m);

GribResult<std::unique_ptr<GridDefinitionTemplate>> message_grid_template(const GribMessage& m);
GribResult<std::string> message_proj_string(const GribMessage& m);
GribResult<std::string> message_crs(const GribMessage& m);
GribResult<bool> message_is_regular_grid(const GribMessage& m);
// (rows, columns)
GribResult<std::pair<std::uint64_t, std::uint64_t>> message_grid_shape(const GribMessage& m);
GribResult<GridProjector> message_projector(const GribMessage& m);

GribResult<std::uint16_t> message_data_template_number(const GribMessage& m);
GribResult<std::string> message_data_template_name(const GribMessage& m);
bool message_has_bitmap(const GribMessage& m);

// One value per grid point in scanning order; NaN where the bit map masks a
// point or the data fall short of the point count. The message's first field.
GribResult<std::vector<double>> unpack_message_values(const GribMessage& m);

// The same for field `field` (0 = the first) of a message that repeats its
// field sections. Sections a field does not repeat (its grid, say) are the
// latest ones before its data; bit-map indicator 254 takes the latest bit map
// defined before the field's own section 6. An edition-1 message has one field.
GribResult<std::vector<double>> unpack_field_values(const GribMessage& m, std::size_t field);

// Number of fields (data sections) of the message.
std::size_t message_field_count(const GribMessage& m);

// Spreads the unpacked values over the set bits of section 6; clear bits, and
// set bits beyond the last value, give NaN.
std::vector<double> apply_bitmap(Bytes section6, const std::vector<double>& values);

// Total length of the message as section 0 (or the edition-1 indicator)
// states it; 0 when an edition-2 message's first section is not section 0.
std::uint64_t message_size(const GribMessage& m);
std::uint64_t message_offset(const GribMessage& m);

}  // namespace grib
