/*
 * Reads forecast time, level, ensemble, probability and statistics fields from a product
 * definition section whose layout depends on its template number. A constant table maps each
 * supported number to octet positions, counted from 1. select_product_definition_template finds
 * the entry and binds it to the section, and the accessors then go through that entry instead of
 * switching on the number. Position 0 marks a field the template lacks, which optional accessors
 * report as an empty result. Durations build on the unit and count accessors, and dates build on
 * durations.
 */
#include "grib/templates/product/product_definition_template.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace grib {

namespace {

// The supported templates (WMO Code Table 4.0) and where their fields sit.
constexpr std::array<ProductLayout, 12> kLayouts = [] {
  // A field not named in an entry keeps its default from ProductLayout; for the optional ones the
  // accessors take 0 to mean absent. min_length reaches the last octet read: in 4.5 the
  // probability block starts at 35 and its upper limit ends at 47. A new entry also needs the
  // array size raised.
  std::array<ProductLayout, 12> t{};
  // 4.0 analysis or forecast at a horizontal level or layer at a point in time
  t[0] = {.number = 0, .min_length = 34};
  // 4.1 individual ensemble forecast at a point in time
  t[1] = {.number = 1, .min_length = 37, .perturbation = 36};
  // 4.2 derived forecast based on all ensemble members at a point in time
  t[2] = {.number = 2, .min_length = 35, .derived_forecast = 35};
  // 4.5 probability forecast at a point in time
  t[3] = {.number = 5, .min_length = 47, .probability = 35};
  // 4.6 percentile forecast at a point in time
  t[4] = {.number = 6, .min_length = 35, .percentile = 35};
  // 4.8 statistically processed values over a time interval
  t[5] = {.number = 8, .min_length = 58, .statistical_process = 47, .increment_unit = 54, .interval_end = 35};
  // 4.9 probability forecast over a time interval
  t[6] = {.number = 9,
          .min_length = 71,
          .statistical_process = 60,
          .increment_unit = 67,
          .interval_end = 48,
          .probability = 35};
  // 4.10 percentile forecast over a time interval
  t[7] = {.number = 10,
          .min_length = 59,
          .statistical_process = 48,
          .increment_unit = 55,
          .interval_end = 36,
          .percentile = 35};
  // 4.11 individual ensemble forecast over a time interval
  t[8] = {.number = 11,
          .min_length = 61,
          .statistical_process = 50,
          .increment_unit = 57,
          .interval_end = 38,
          .perturbation = 36,
          .time_range = 52};
  // 4.12 derived forecast based on all ensemble members over a time interval
  t[9] = {.number = 12,
          .min_length = 60,
          .derived_forecast = 35,
          .statistical_process = 49,
          .increment_unit = 56,
          .interval_end = 37};
  // 4.103 analysis or forecast for waves selected by period range: the common
  // fields after octet 11 move 11 octets on
  t[10] = {.number = 103,
           .min_length = 45,
           .generating_process = 23,
           .time_unit = 29,
           .forecast_time = 30,
           .first_surface = 34,
           .second_surface = 40,
           .wave_period = 13};
  // 4.107 derived forecast over a time interval relative to a reference (an anomaly)
  t[11] = {.number = 107,
           .min_length = 59,
           .derived_forecast = 59,
           .statistical_process = 47,
           .increment_unit = 54,
           .interval_end = 35,
           .anomaly = true};
  return t;
}();

}  // namespace

// The pointer refers to the constant table, so it stays valid for the whole run. An unknown number
// gives null.
const ProductLayout* product_layout(std::uint16_t number) {
  for (const ProductLayout& l : kLayouts) {
    if (l.number == number) return &l;
  }
  return nullptr;
}

std::optional<ProductDefinitionTemplate> select_product_definition_template(Bytes section4,
                                                                            std::uint8_t discipline) {
  // The template number fills octets 8 and 9, so the size is tested before it is read. The
  // layout's min_length is not compared here.
  const ProductLayout* layout = section4.size() >= 9 ? product_layout(read_be_u16(section4, 8)) : nullptr;
  if (layout == nullptr) return std::nullopt;
  return ProductDefinitionTemplate(section4, discipline, *layout);
}

TimeUnit time_unit_from_code(std::uint8_t code) {
  // Codes 8, 9 and those above 13 name no unit here and are taken as seconds.
  return code <= 7 || (code >= 10 && code <= 13) ? static_cast<TimeUnit>(code) : TimeUnit::Second;
}
StatisticalProcess statistical_process_from_code(std::uint8_t code) {
  return code <= 12 ? static_cast<StatisticalProcess>(code) : StatisticalProcess::Missing;
}
ProbabilityType probability_type_from_code(std::uint8_t code) {
  return code <= 10 ? static_cast<ProbabilityType>(code) : ProbabilityType::Missing;
}
DerivedForecastType derived_forecast_type_from_code(std::uint8_t code) {
  // Two ranges are accepted, 0 to 9 and 192 to 204; a code between or above them becomes Missing.
  return code <= 9 || (code >= 192 && code <= 204) ? static_cast<DerivedForecastType>(code)
                                                   : DerivedForecastType::Missing;
}

// Seconds in count units, by fixed lengths and not by the calendar: a year is 365 days, a month a
// twelfth of that, and Normal 30 years. Two months are therefore 5256000 seconds, whatever the
// starting date.
std::optional<std::int64_t> time_unit_duration(TimeUnit unit, std::uint32_t count) {
  std::int64_t per = 1;
  switch (unit) {
    case TimeUnit::Minute:
      per = 60;
      break;
    case TimeUnit::Hour:
      per = 3'600;
      break;
    case TimeUnit::Day:
      per = 86'400;
      break;
    case TimeUnit::Month:
      per = 2'628'000;
      break;  // 730 hours
    case TimeUnit::Year:
      per = 31'536'000;
      break;
    case TimeUnit::Decade:
      per = 315'360'000;
      break;
    case TimeUnit::Normal:
      per = 946'080'000;
      break;
    case TimeUnit::Century:
      per = 3'153'600'000;
      break;
    case TimeUnit::ThreeHours:
      per = 10'800;
      break;
    case TimeUnit::SixHours:
      per = 21'600;
      break;
    case TimeUnit::TwelveHours:
      per = 43'200;
      break;
    case TimeUnit::Second:
      per = 1;
      break;
  }
  // The limit is the signed 64-bit range of milliseconds.
  constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / 1000;
  // Dividing the limit instead of multiplying first keeps the test itself from overflowing. Units
  // up to a day fit with any 32-bit count; centuries stop at 2924712.
  if (count > kMaxSeconds / per) return std::nullopt;
  return per * std::int64_t{count};
}

// Value times ten to the minus factor: factor 2 with value 150 gives 1.5, and factor -2 with value
// 5 gives 500.
std::optional<double> scaled_value(Bytes s, std::size_t factor_octet, std::size_t value_octet) {
  const std::uint32_t raw = read_be_u32(s, value_octet);
  // All bits set means missing. The test is on the raw bits, because the sign-magnitude decoding
  // below would turn them into an ordinary negative number.
  if (raw == 0xffffffffu) return std::nullopt;
  int factor = read_sm8(s, factor_octet);
  // A missing factor counts as 0, so the value is used unscaled and not multiplied by a huge power
  // of ten.
  if (read_u8(s, factor_octet) == 0xff) factor = 0;
  return std::pow(10.0, -factor) * static_cast<double>(sign_magnitude(raw, 32));
}

GeneratingProcess ProductDefinitionTemplate::generating_process() const {
  return generating_process_from_code(u8(layout_->generating_process));
}
TimeUnit ProductDefinitionTemplate::time_unit() const {
  return time_unit_from_code(u8(layout_->time_unit));
}
std::optional<TimeUnit> ProductDefinitionTemplate::time_increment_unit() const {
  if (!layout_->increment_unit) return std::nullopt;
  return time_unit_from_code(u8(layout_->increment_unit));
}
std::uint32_t ProductDefinitionTemplate::forecast_time() const {
  return read_be_u32(bytes(), layout_->forecast_time);
}
std::optional<std::uint32_t> ProductDefinitionTemplate::time_increment() const {
  if (!layout_->increment_unit) return std::nullopt;
  // The count follows its unit octet directly: in 4.8 the unit is octet 54 and the count 55 to 58.
  return read_be_u32(bytes(), layout_->increment_unit + 1);
}

std::optional<std::int64_t> ProductDefinitionTemplate::forecast_duration() const {
  return time_unit_duration(time_unit(), forecast_time());
}
std::optional<std::int64_t> ProductDefinitionTemplate::time_increment_duration() const {
  const auto unit = time_increment_unit();
  if (!unit) return std::nullopt;
  // time_increment is empty on the same layout field as the unit tested above, so it holds a value
  // here.
  return time_unit_duration(*unit, *time_increment());
}

// Empty when the forecast duration exceeds the limit in time_unit_duration; otherwise the
// reference time moved on by that duration.
std::optional<GribTime> ProductDefinitionTemplate::forecast_datetime(GribTime reference) const {
  const auto d = forecast_duration();
  if (!d) return std::nullopt;
  return add_seconds(reference, *d);
}

std::optional<GribTime> ProductDefinitionTemplate::date_at(std::size_t o) const {
  // Seven octets from o: a two-octet year, then month, day, hour, minute and second. In 4.8 they
  // are octets 35 to 41.
  return utc_time(read_be_u16(bytes(), o), u8(o + 2), u8(o + 3), u8(o + 4), u8(o + 5), u8(o + 6));
}

std::optional<GribTime> ProductDefinitionTemplate::time_interval_end(GribTime reference) const {
  const std::size_t o = layout_->interval_end;
  if (!o) return std::nullopt;
  // Only the 4.11 entry sets time_range, so for the other interval templates the stored date is
  // used as it stands.
  if (layout_->time_range && read_be_u16(bytes(), o) == 0) {
    // Year 0: the end is the forecast time plus the length of the time range.
    const auto forecast = forecast_duration();
    // Octet 52 holds the unit of the range and 53 to 56 its length. A 6 hour forecast with a 3
    // hour range ends 9 hours after the reference time.
    const auto range = time_unit_duration(time_unit_from_code(u8(layout_->time_range)),
                                          read_be_u32(bytes(), layout_->time_range + 1));
    if (!forecast || !range) return std::nullopt;
    const auto at = add_seconds(reference, *forecast);
    if (!at) return std::nullopt;
    return add_seconds(*at, *range);
  }
  return date_at(o);
}

FixedSurfaceType ProductDefinitionTemplate::first_fixed_surface_type() const {
  return fixed_surface_type_from_code(u8(layout_->first_surface));
}
std::optional<double> ProductDefinitionTemplate::first_fixed_surface_value() const {
  // A surface is six octets: type, scale factor and a four-octet value. In 4.103 the first takes
  // 34 to 39, which is why the second starts at 40.
  return scaled_value(bytes(), layout_->first_surface + 1, layout_->first_surface + 2);
}
FixedSurfaceType ProductDefinitionTemplate::second_fixed_surface_type() const {
  return fixed_surface_type_from_code(u8(layout_->second_surface));
}
std::optional<double> ProductDefinitionTemplate::second_fixed_surface_value() const {
  return scaled_value(bytes(), layout_->second_surface + 1, layout_->second_surface + 2);
}
std::optional<DerivedForecastType> ProductDefinitionTemplate::derived_forecast_type() const {
  if (!layout_->derived_forecast) return std::nullopt;
  return derived_forecast_type_from_code(u8(layout_->derived_forecast));
}
std::optional<StatisticalProcess> ProductDefinitionTemplate::statistical_process() const {
  if (!layout_->statistical_process) return std::nullopt;
  return statistical_process_from_code(u8(layout_->statistical_process));
}
std::optional<std::uint8_t> ProductDefinitionTemplate::perturbation_number() const {
  if (!layout_->perturbation) return std::nullopt;
  return u8(layout_->perturbation);
}
std::optional<std::uint8_t> ProductDefinitionTemplate::ensemble_size() const {
  if (!layout_->perturbation) return std::nullopt;
  // The size of the ensemble is the octet after the perturbation number, 37 in both 4.1 and 4.11.
  return u8(layout_->perturbation + 1);
}
std::optional<std::uint8_t> ProductDefinitionTemplate::percentile() const {
  if (!layout_->percentile) return std::nullopt;
  return u8(layout_->percentile);
}
std::optional<ProbabilityType> ProductDefinitionTemplate::probability_type() const {
  if (!layout_->probability) return std::nullopt;
  // The probability block opens with the forecast probability number, and the type is its third
  // octet, 37 when the block starts at 35.
  return probability_type_from_code(u8(layout_->probability + 2));
}
std::optional<std::uint8_t> ProductDefinitionTemplate::forecast_probability_number() const {
  if (!layout_->probability) return std::nullopt;
  return u8(layout_->probability);
}
std::optional<double> ProductDefinitionTemplate::lower_limit() const {
  if (!layout_->probability) return std::nullopt;
  // With the block at 35, the lower limit has its factor at 38 and its value at 39 to 42.
  return scaled_value(bytes(), layout_->probability + 3, layout_->probability + 4);
}
std::optional<double> ProductDefinitionTemplate::upper_limit() const {
  if (!layout_->probability) return std::nullopt;
  // The upper limit follows the lower one directly, with its factor at 43 and its value at 44 to
  // 47. Either limit can be missing on its own.
  return scaled_value(bytes(), layout_->probability + 8, layout_->probability + 9);
}
std::optional<std::pair<std::optional<double>, std::optional<double>>>
ProductDefinitionTemplate::wave_period_range() const {
  const std::size_t o = layout_->wave_period;
  if (!o) return std::nullopt;
  // The outer optional is empty when the template has no period range, an inner one when that
  // limit is missing. With o = 13 the two limits fill octets 13 to 17 and 18 to 22, just before
  // the generating process at 23.
  return std::pair{scaled_value(bytes(), o, o + 1), scaled_value(bytes(), o + 5, o + 6)};
}

}  // namespace grib
