// Product definition templates: the common fields, each template's own
// fields, times and scaled values.
#include <gtest/gtest.h>

#include "builders.hpp"
#include "grib/templates/product/product_definition_template.hpp"

namespace {

using grib_test::SectionBuilder;
using namespace std::chrono;

// A section 4 of template `number` and `length` octets with the common
// fields of a 6-hour temperature forecast at 2 m.
SectionBuilder product_section(std::uint16_t number, std::size_t length) {
  SectionBuilder b(length, 4);
  // The common fields of the templates sit at the same octets, counted from 1, with 4.103 as the
  // exception. Calls chained onto the result overwrite these defaults or fill in a template's own
  // fields.
  b.u16(8, number).u8(10, 0).u8(11, 0).u8(12, 2).u8(18, 1).u32(19, 6).u8(23, 103).u8(24, 0).u32(25, 2);
  b.u8(29, 255).u8(30, 255).u32(31, 0xffffffffu);
  return b;
}

grib::ProductDefinitionTemplate make(const SectionBuilder& b, std::uint8_t discipline = 0) {
  // The layout is chosen by the template number in the octets themselves, so a test states the
  // number only once, when it builds the section.
  const auto* layout = grib::product_layout(grib::read_be_u16(b.octets(), 8));
  EXPECT_NE(layout, nullptr);
  return grib::ProductDefinitionTemplate(b.octets(), discipline, *layout);
}

const grib::GribTime kRef = *grib::utc_time(2024, 5, 1, 12, 0, 0);

TEST(ProductTemplates, SupportedNumbers) {
  for (int n : {0, 1, 2, 5, 6, 8, 9, 10, 11, 12, 103, 107}) EXPECT_NE(grib::product_layout(n), nullptr) << n;
  // An unsupported number gives a null layout, which callers must test for before they build a
  // template.
  for (int n : {3, 4, 7, 15, 40, 255}) EXPECT_EQ(grib::product_layout(n), nullptr) << n;
}

TEST(ProductTemplates, ForecastTimeAndDuration) {
  const auto t = make(product_section(0, 34));
  EXPECT_EQ(t.forecast_datetime(kRef), *grib::utc_time(2024, 5, 1, 18, 0, 0));
  // Six hours in seconds, 6 * 3600.
  EXPECT_EQ(t.forecast_duration(), 21600);
  EXPECT_EQ(t.first_fixed_surface_value(), 2.0);
  EXPECT_EQ(static_cast<int>(t.first_fixed_surface_type()), 103);
  EXPECT_EQ(t.second_fixed_surface_type(), grib::FixedSurfaceType::Missing);
  EXPECT_EQ(t.second_fixed_surface_value(), std::nullopt);
  EXPECT_EQ(t.parameter()->abbrev, "TMP");
  EXPECT_EQ(t.category_name(), "temperature");
  EXPECT_EQ(t.generating_process(), grib::GeneratingProcess::Forecast);
  // Template 4.0 describes a point in time, so the statistical fields are empty here and not zero.
  EXPECT_FALSE(t.time_increment_unit());
  EXPECT_FALSE(t.statistical_process());
}

TEST(ProductTemplates, TimeUnits) {
  // A month is a twelfth of a 365-day year: 31,536,000 / 12 = 2,628,000 seconds.
  EXPECT_EQ(grib::time_unit_duration(grib::time_unit_from_code(3), 1), 2628000);
  // Codes without a unit of their own count as seconds, so 77 stays 77.
  for (int code : {8, 9, 14, 255}) {
    EXPECT_EQ(grib::time_unit_from_code(code), grib::TimeUnit::Second) << code;
    EXPECT_EQ(grib::time_unit_duration(grib::time_unit_from_code(code), 77), 77);
  }
  // The largest month count that fits, and one beyond.
  EXPECT_TRUE(grib::time_unit_duration(grib::TimeUnit::Month, 3'509'654'504u));
  EXPECT_FALSE(grib::time_unit_duration(grib::TimeUnit::Month, 3'509'654'505u));
  EXPECT_FALSE(grib::time_unit_duration(grib::TimeUnit::Century, 2'924'713u));
  // Even the largest 32-bit count of hours stays far below that bound.
  EXPECT_TRUE(grib::time_unit_duration(grib::TimeUnit::Hour, 0xffffffffu));
  // Four thousand million months cannot be a date: no value, no crash.
  const auto t = make(product_section(0, 34).u8(18, 3).u32(19, 4'000'000'000u));
  EXPECT_FALSE(t.forecast_datetime(kRef));
}

TEST(ProductTemplates, ScaledValues) {
  struct Case {
    std::uint8_t factor;
    std::uint32_t value;
    std::optional<double> expected;
  };
  // Factor and value are both sign-and-magnitude numbers, and the result is value / 10^factor.
  // 0x02 turns 500 into 5; 0x81 is -1 and turns 500 into 5000; 0x80 is minus zero and changes
  // nothing. A factor of 0xff counts as no scaling, but a value of all ones is missing. 0x80000003
  // is -3, not a large positive number.
  const Case cases[] = {{0xff, 850, 850.0},
                        {0x02, 500, 5.0},
                        {0x81, 500, 5000.0},
                        {0x80, 7, 7.0},
                        {0x00, 0xffffffffu, std::nullopt},
                        {0x00, 0x80000003u, -3.0}};
  for (const Case& c : cases) {
    const auto t = make(product_section(0, 34).u8(24, c.factor).u32(25, c.value));
    EXPECT_EQ(t.first_fixed_surface_value(), c.expected) << int(c.factor) << " " << c.value;
  }
}

TEST(ProductTemplates, StatisticalIntervalEnd) {
  // The end of the interval is stored as a date from octet 35 on. 30 February does not exist, so
  // there is no end time, even though the rest of the section is usable.
  auto b = product_section(8, 58).u16(35, 2024).u8(37, 2).u8(38, 30).u8(47, 1).u8(54, 1).u32(55, 1);
  EXPECT_FALSE(make(b).time_interval_end(kRef));
  // The same builder is corrected to 29 February, which exists in the leap year 2024.
  b.u8(38, 29).u8(39, 23).u8(40, 59).u8(41, 59);
  const auto t = make(b);
  EXPECT_EQ(t.time_interval_end(kRef), *grib::utc_time(2024, 2, 29, 23, 59, 59));
  EXPECT_EQ(t.statistical_process(), grib::StatisticalProcess::Accumulation);
  EXPECT_EQ(t.time_increment_unit(), grib::TimeUnit::Hour);
  EXPECT_EQ(t.time_increment(), 1u);
  EXPECT_EQ(t.time_increment_duration(), 3600);
  // Code 13 is outside the known processes and reads as Missing.
  EXPECT_EQ(make(product_section(8, 58).u8(47, 13)).statistical_process(), grib::StatisticalProcess::Missing);
}

TEST(ProductTemplates, EnsembleIntervalFallsBackForYearZero) {
  // Year 0: reference + 3 h forecast + 6 h time range.
  const auto t = make(product_section(11, 61).u32(19, 3).u8(36, 3).u8(37, 20).u8(52, 1).u32(53, 6));
  const auto ref = *grib::utc_time(2024, 5, 1, 0, 0, 0);
  EXPECT_EQ(t.time_interval_end(ref), *grib::utc_time(2024, 5, 1, 9, 0, 0));
  EXPECT_EQ(t.perturbation_number(), 3);
  EXPECT_EQ(t.ensemble_size(), 20);
}

TEST(ProductTemplates, EachTemplateReadsItsOwnOctets) {
  // The statistical process is at octet 49 here against 47 in 4.8, and the increment at 56 and 57
  // against 54 and 55. Unit code 11 stands for six hours.
  const auto t12 = make(product_section(12, 60).u8(35, 0).u8(49, 2).u8(56, 11).u32(57, 4));
  EXPECT_EQ(t12.derived_forecast_type(), grib::DerivedForecastType::Mean);
  EXPECT_EQ(t12.time_increment_unit(), grib::TimeUnit::SixHours);
  EXPECT_EQ(t12.time_increment(), 4u);
  EXPECT_EQ(t12.statistical_process(), grib::StatisticalProcess::Maximum);

  const auto t5 = make(
      product_section(5, 47).u8(35, 4).u8(37, 1).u8(38, 0).u32(39, 0xffffffffu).u8(43, 2).u32(44, 27315));
  EXPECT_EQ(t5.forecast_probability_number(), 4);
  EXPECT_EQ(static_cast<int>(*t5.probability_type()), 1);
  // The lower limit is all ones and so missing; the upper one is 27315 / 10^2.
  EXPECT_EQ(t5.lower_limit(), std::nullopt);
  EXPECT_DOUBLE_EQ(*t5.upper_limit(), 273.15);

  EXPECT_EQ(make(product_section(6, 35).u8(35, 90)).percentile(), 90);
  EXPECT_EQ(make(product_section(10, 59).u8(35, 250)).percentile(), 250);  // no range test

  // 4.103: category and number stay at 10-11, the rest moves 11 octets on.
  auto w = product_section(103, 45);
  // These writes replace what product_section put at the usual places: octet 12 held the process
  // and octet 23 the surface type, and they now hold part of the wave fields and the process. The
  // forecast time moves from octet 19 to 30.
  w.u8(12, 0)
      .u8(13, 0)
      .u32(14, 5)
      .u8(18, 0)
      .u32(19, 10)
      .u8(23, 4)
      .u8(29, 1)
      .u32(30, 9)
      .u8(34, 1)
      .u8(35, 0)
      .u32(36, 0);
  w.u8(40, 255).u8(41, 255).u32(42, 0xffffffffu);
  const auto t103 = make(w, 10);
  EXPECT_EQ(t103.generating_process(), grib::GeneratingProcess::EnsembleForecast);
  EXPECT_EQ(t103.forecast_time(), 9u);
  // Both limits have scale factor 0, so 5 and 10 are read as they stand.
  EXPECT_EQ(t103.wave_period_range(), (std::pair<std::optional<double>, std::optional<double>>{5.0, 10.0}));
  EXPECT_EQ(static_cast<int>(t103.first_fixed_surface_type()), 1);
  EXPECT_EQ(t103.category(), 0);

  const auto t107 = make(product_section(107, 59).u8(59, 5).u8(47, 0));
  EXPECT_TRUE(t107.is_anomaly());
  EXPECT_EQ(static_cast<int>(*t107.derived_forecast_type()), 5);
  for (int n : {0, 1, 2, 5, 6, 8, 9, 10, 11, 12}) {
    // Uses the shortest section each layout allows, so the templates are also built at their lower
    // length limit.
    const auto t = make(product_section(n, grib::product_layout(n)->min_length));
    EXPECT_FALSE(t.is_anomaly()) << n;
    EXPECT_FALSE(t.wave_period_range()) << n;
  }
}

TEST(ProductTemplates, CodeTablesFallBack) {
  EXPECT_EQ(grib::derived_forecast_type_from_code(10), grib::DerivedForecastType::Missing);
  // Code 204 is kept although 10 is not: the accepted codes are not one unbroken range.
  EXPECT_EQ(static_cast<int>(grib::derived_forecast_type_from_code(204)), 204);
  EXPECT_EQ(grib::probability_type_from_code(11), grib::ProbabilityType::Missing);
  EXPECT_EQ(grib::statistical_process_from_code(12), static_cast<grib::StatisticalProcess>(12));
}

TEST(ProductTemplates, RawDisciplineReachesTheLookup) {
  const auto t = make(product_section(0, 34).u8(10, 99).u8(11, 7), 209);
  // The lookup gets the discipline as the number 209, and the abbreviation is put together from
  // category 99 and parameter 7.
  EXPECT_EQ(t.parameter()->abbrev, "MRMS_99_7");
  EXPECT_EQ(t.discipline(), 209);
}

}  // namespace
