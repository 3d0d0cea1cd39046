// The metadata record and its inventory key.
#include <gtest/gtest.h>

#include "builders.hpp"
#include "grib/metadata.hpp"

namespace {

using grib_test::Octets;
using grib_test::SectionBuilder;
namespace w = test_support::grib2;

// Section 4 of `number` with a forecast of `hours` hours from 2024-06-01 12:00.
SectionBuilder metadata_section(std::uint16_t number, std::size_t length, int category, int parameter,
                                int surface, std::int64_t value) {
  // Positions are octet numbers counted from 1. The values set here are defaults: a test chains
  // further calls onto the result, and a later write to the same octet replaces the earlier one,
  // as with u8(12, 4) for an ensemble forecast.
  SectionBuilder b(length, 4);
  b.u16(8, number).u8(10, category).u8(11, parameter).u8(12, 2).u8(18, 1).u32(19, 6);
  // `value` is written in sign-and-magnitude form with a scale factor of 0. The second surface is
  // all ones, which means missing, so it adds nothing to the key unless a test overwrites it.
  b.u8(23, surface).u8(24, 0).sm32(25, value).u8(29, 255).u8(30, 255).u32(31, 0xffffffffu);
  return b;
}

// `s5` has three states: nullopt uses the ordinary section 5, an empty vector leaves the section
// out, and anything else takes its place.
grib::GribResult<grib::GribMessageMetadata> metadata_of(const Octets& s4,
                                                        std::optional<Octets> s5 = std::nullopt,
                                                        bool with_grid = true) {
  auto p = grib_test::small_parts();
  std::vector<Octets> sections = {p.s1};
  if (with_grid) sections.push_back(p.s3);
  sections.push_back(s4);
  if (s5) {
    if (!s5->empty()) sections.push_back(*s5);
  } else {
    sections.push_back(p.s5);
  }
  sections.push_back(p.s6);
  sections.push_back(p.s7);
  // Being static, it keeps every buffer until the program ends. When the outer vector grows, it
  // moves the inner ones, whose octets stay at the same address, so earlier references into them
  // remain valid.
  static std::vector<Octets> keep;  // the message borrows its buffer
  keep.push_back(w::message(0, sections));
  return grib::grib_message_metadata(*grib::read_grib_message(keep.back()));
}

TEST(InventoryKey, PointInTimeForecast) {
  const auto md = metadata_of(metadata_section(0, 34, 0, 0, 103, 2));
  ASSERT_TRUE(md) << grib::describe(md.error());
  // The parts are the abbreviation, the valid time, the surface and the kind of forecast. The time
  // is 12:00 plus 6 hours, written as 202406011800, not the reference time.
  EXPECT_EQ(md->key, "TMP:202406011800:2 in above ground:forecast");
  EXPECT_EQ(md->abbrev, "TMP");
  EXPECT_EQ(md->name, "temperature");
  EXPECT_EQ(md->unit, "K");
  EXPECT_EQ(md->discipline_name, "meteorological");
  EXPECT_EQ(md->category_name, "temperature");
  EXPECT_EQ(md->data_template, "0: Simple Grid Packing");
  EXPECT_FALSE(md->has_bitmap);
  EXPECT_EQ(md->reference_date, *grib::utc_time(2024, 6, 1, 12, 0, 0));
  EXPECT_EQ(md->forecast_date, *grib::utc_time(2024, 6, 1, 18, 0, 0));
  // The four points of the small grid lie in a single line.
  EXPECT_EQ(md->grid_shape, (std::pair<std::uint64_t, std::uint64_t>{1, 4}));
  EXPECT_EQ(md->crs, "EPSG:4326");
  EXPECT_TRUE(md->is_regular_grid);
  EXPECT_EQ(md->message_offset, 0u);
  EXPECT_GT(md->message_size, 100u);
}

TEST(InventoryKey, PartsOfEachTemplate) {
  struct Case {
    SectionBuilder s4;
    std::string suffix;  // the key after "<abbrev>:202406011800"
  };
  // A pressure of 85000 is divided by 100 and gives 850, and 50 gives 0.5 with its fraction kept.
  // A missing value leaves the number out but keeps " in mb". For the probability case, 27315 with
  // scale factor 2 is 273.15, printed with five decimals, and the missing lower limit is not
  // printed. The derived type "mean" is joined to the word before it without a space.
  const std::vector<Case> cases = {
      {metadata_section(8, 58, 1, 8, 1, 0).u8(47, 1).u8(54, 1).u32(55, 1),
       ":0 in surface:accumulation forecast"},
      // Pascals in the message, millibars in the key.
      {metadata_section(0, 34, 0, 0, 100, 85000), ":850 in mb:forecast"},
      {metadata_section(0, 34, 0, 0, 100, 1000), ":10 in mb:forecast"},
      {metadata_section(0, 34, 0, 0, 100, 50), ":0.5 in mb:forecast"},
      {metadata_section(0, 34, 0, 0, 100, 0).u32(25, 0xffffffffu), ": in mb:forecast"},
      {metadata_section(2, 35, 0, 0, 103, 2).u8(35, 0), ":2 in above ground:forecastmean"},
      {metadata_section(2, 35, 0, 0, 103, 2).u8(35, 0).u8(12, 4), ":2 in above ground:ensemble forecastmean"},
      {metadata_section(5, 47, 0, 0, 103, 2)
           .u8(35, 1)
           .u8(37, 1)
           .u32(39, 0xffffffffu)
           .u8(43, 2)
           .u32(44, 27315),
       ":2 in above ground:probt1_273.15000:forecast"},
      {metadata_section(107, 59, 0, 0, 103, 2).u8(47, 0).u8(59, 0),
       ":2 in above ground:anom:average forecastmean"},
      {metadata_section(1, 37, 0, 0, 103, 2).u8(36, 3).u8(37, 20), ":2 in above ground:ens3:forecast"},
      {metadata_section(6, 35, 0, 0, 103, 2).u8(35, 90), ":2 in above ground:pctl90:forecast"},
      {metadata_section(0, 34, 0, 0, 1, 0).u8(29, 8).u8(30, 0).u32(31, 0),
       ":0 in surface:0 in top of atmosphere:forecast"},
  };
  for (const Case& c : cases) {
    const auto md = metadata_of(c.s4);
    ASSERT_TRUE(md) << c.suffix << ": " << grib::describe(md.error());
    // The abbreviation differs between the cases, so the key is cut at its first colon. That colon
    // and the twelve digits of the time make 13 characters, and the suffix starts right after
    // them.
    const auto colon = md->key.find(':');
    EXPECT_EQ(md->key.substr(colon + 13), c.suffix) << md->key;
    EXPECT_EQ(md->key.substr(colon, 13), ":202406011800");
  }
}

TEST(InventoryKey, WavePeriodRange) {
  // Built by hand because template 4.103 has the wave period at octets 13 to 22, which pushes the
  // process, time and surface fields 11 octets further on than metadata_section puts them.
  auto s4 = SectionBuilder(45, 4);
  s4.u16(8, 103).u8(10, 0).u8(11, 3).u8(13, 0).u32(14, 5).u8(18, 0).u32(19, 10).u8(23, 2).u8(29, 1).u32(30,
                                                                                                        6);
  s4.u8(34, 1).u8(35, 0).u32(36, 0).u8(40, 255).u8(41, 255).u32(42, 0xffffffffu);
  auto p = grib_test::small_parts();
  // metadata_of builds its messages with discipline 0, and this parameter has to be looked up
  // under discipline 10.
  const Octets bytes = w::message(10, {p.s1, p.s3, s4, p.s5, p.s6, p.s7});
  const auto md = grib::grib_message_metadata(*grib::read_grib_message(bytes));
  ASSERT_TRUE(md) << grib::describe(md.error());
  // The period limits 5 and 10 have scale factor 0 and stand between the surface and the kind of
  // forecast.
  EXPECT_EQ(md->key, "HTSGW:202406011800:0 in surface:per5-10s:forecast");
  EXPECT_EQ(md->discipline_name, "oceanographic");
}

TEST(Metadata, DataTemplateNeverFailsTheRecord) {
  Octets s5 = grib_test::small_parts().s5;
  // Changes the template number to 5.50. Metadata does not unpack the values, so the record is
  // still made, although unpacking the same message would fail.
  s5[10] = 50;
  auto md = metadata_of(metadata_section(0, 34, 0, 0, 103, 2), s5);
  ASSERT_TRUE(md);
  EXPECT_EQ(md->data_template, "50: Unknown");
  // The empty vector drops section 5 altogether; the number shown in its place is then 99.
  md = metadata_of(metadata_section(0, 34, 0, 0, 103, 2), Octets{});
  ASSERT_TRUE(md);
  EXPECT_EQ(md->data_template, "99: Unknown");
}

TEST(Metadata, FailuresInTheirOrder) {
  // The nullopt keeps the ordinary section 5, so the grid section is the only thing missing.
  auto md = metadata_of(metadata_section(0, 34, 0, 0, 103, 2), std::nullopt, false);
  ASSERT_FALSE(md);
  EXPECT_EQ(md.error().message, "Grid definition section not found when reading variable data");
  auto p = grib_test::small_parts();
  // Named because the message opened on the next line refers to these octets.
  const Octets no4 = w::message(0, {p.s1, p.s3, p.s5, p.s6, p.s7});
  md = grib::grib_message_metadata(*grib::read_grib_message(no4));
  ASSERT_FALSE(md);
  EXPECT_EQ(md.error().message, "Product definition section not found when reading variable data");
  md = metadata_of(metadata_section(0, 34, 21, 0, 103, 2));
  ASSERT_FALSE(md);
  EXPECT_EQ(md.error().message, "This Product and Parameter is currently not supported: (21, 0)");
}

}  // namespace
