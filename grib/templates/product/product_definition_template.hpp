#pragma once
// Section 4 says what a field is. One object serves all supported templates:
// they share the layout of template 4.0 and differ in where their extra
// fields sit, which a per-template layout table records.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "grib/tables/parameters.hpp"
#include "grib/time.hpp"
#include "grib/utils/convert.hpp"

namespace grib {

// Code Table 4.4; reserved and missing codes read as seconds.
enum class TimeUnit : std::uint8_t {
  Minute = 0,
  Hour = 1,
  Day = 2,
  Month = 3,
  Year = 4,
  Decade = 5,
  Normal = 6,
  Century = 7,
  ThreeHours = 10,
  SixHours = 11,
  TwelveHours = 12,
  Second = 13
};
// Code Table 4.10, codes 0-12.
enum class StatisticalProcess : std::uint8_t {
  Average = 0,
  Accumulation = 1,
  Maximum = 2,
  Minimum = 3,
  Missing = 255
};
// Code Table 4.9, codes 0-10.
enum class ProbabilityType : std::uint8_t { Missing = 255 };
// Code Table 4.7, codes 0-9 and 192-204.
enum class DerivedForecastType : std::uint8_t { Mean = 0, Missing = 255 };

TimeUnit time_unit_from_code(std::uint8_t code);
StatisticalProcess statistical_process_from_code(std::uint8_t code);
ProbabilityType probability_type_from_code(std::uint8_t code);
DerivedForecastType derived_forecast_type_from_code(std::uint8_t code);

// Seconds in `count` units, or nothing when that exceeds what a signed 64-bit
// count of milliseconds holds.
std::optional<std::int64_t> time_unit_duration(TimeUnit unit, std::uint32_t count);

// V * 10^-F of a sign-magnitude factor octet and value; nothing for a value of all ones.
std::optional<double> scaled_value(Bytes section, std::size_t factor_octet, std::size_t value_octet);

// Where a template keeps the fields beyond the common ones; 0 for a field it lacks.
struct ProductLayout {
  std::uint16_t number;
  std::size_t min_length;
  std::size_t generating_process = 12;
  std::size_t time_unit = 18;
  std::size_t forecast_time = 19;
  std::size_t first_surface = 23;  // type; factor and value follow
  std::size_t second_surface = 29;
  std::size_t derived_forecast = 0;
  std::size_t statistical_process = 0;
  std::size_t increment_unit = 0;  // the increment follows
  std::size_t interval_end = 0;
  std::size_t perturbation = 0;  // ensemble size follows
  std::size_t percentile = 0;
  std::size_t probability = 0;  // forecast probability number; type at +2, limits at +3 and +8
  std::size_t wave_period = 0;
  std::size_t time_range = 0;  // unit of the time range; its length follows (4.11 only)
  bool anomaly = false;
};

// Layout of a supported template number, or nothing.
const ProductLayout* product_layout(std::uint16_t number);

class ProductDefinitionTemplate {
 public:
  ProductDefinitionTemplate(Bytes section, std::uint8_t discipline, const ProductLayout& layout)
      : section_(section.begin(), section.end()), discipline_(discipline), layout_(&layout) {}

  std::uint16_t template_number() const { return layout_->number; }

  std::uint8_t discipline() const { return discipline_; }
  std::uint8_t category() const { return u8(10); }
  std::uint8_t parameter_number() const { return u8(11); }
  GeneratingProcess generating_process() const;
  TimeUnit time_unit() const;
  std::optional<TimeUnit> time_increment_unit() const;
  std::uint32_t forecast_time() const;
  std::optional<std::uint32_t> time_increment() const;
  std::optional<GribTime> forecast_datetime(GribTime reference) const;
  std::optional<GribTime> time_interval_end(GribTime reference) const;
  FixedSurfaceType first_fixed_surface_type() const;
  std::optional<double> first_fixed_surface_value() const;
  FixedSurfaceType second_fixed_surface_type() const;
  std::optional<double> second_fixed_surface_value() const;
  std::optional<DerivedForecastType> derived_forecast_type() const;
  std::optional<StatisticalProcess> statistical_process() const;
  std::optional<std::uint8_t> perturbation_number() const;
  std::optional<std::uint8_t> ensemble_size() const;
  std::optional<std::uint8_t> percentile() const;
  std::optional<ProbabilityType> probability_type() const;
  std::optional<std::uint8_t> forecast_probability_number() const;
  std::optional<double> lower_limit() const;
  std::optional<double> upper_limit() const;
  bool is_anomaly() const { return layout_->anomaly; }
  std::optional<std::pair<std::optional<double>, std::optional<double>>> wave_period_range() const;
  std::string_view category_name() const { return grib2_category_name(discipline(), category()); }
  std::optional<GribParameter> parameter() const {
    return lookup_grib2_parameter(discipline(), category(), parameter_number());
  }
  // Seconds; nothing when the duration is beyond the representable range.
  std::optional<std::int64_t> forecast_duration() const;
  std::optional<std::int64_t> time_increment_duration() const;

 private:
  Bytes bytes() const { return section_; }
  std::uint8_t u8(std::size_t octet) const { return read_u8(bytes(), octet); }
  std::optional<GribTime> date_at(std::size_t octet) const;

  std::vector<std::uint8_t> section_;
  std::uint8_t discipline_;
  const ProductLayout* layout_;
};

// Template object for a section 4 of at least 9 octets whose number (octets
// 8-9) is supported, with the raw discipline octet of section 0; else nothing.
std::optional<ProductDefinitionTemplate> select_product_definition_template(Bytes section4,
                                                                            std::uint8_t discipline);

}  // namespace grib
