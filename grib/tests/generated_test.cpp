// Fields repacked by the reference tools into every packing, with and
// without a bit map, decoded by us and by the reference.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <cmath>

#include "grib/message.hpp"
#include "oracle.hpp"
#include "test-support/data.hpp"
#include "test-support/grib_fixtures.hpp"
#include "test-support/grib_writer.hpp"

namespace {

// The fixture folder; empty when the tools are missing (a failure under CI).
std::filesystem::path fixtures() {
  auto dir = test_support::grib_fixture_dir();
  if (!dir && test_support::in_ci()) ADD_FAILURE() << "the GRIB reference tools are missing";
  return dir ? *dir : std::filesystem::path();
}

class Generated : public ::testing::TestWithParam<std::string> {};

TEST_P(Generated, ValuesMatchTheReferenceInEveryPacking) {
  const auto dir = fixtures();
  if (dir.empty()) GTEST_SKIP() << "grib_set not available";
  // The surface fields are repacked from the shared files; the others are written here.
  if (!GetParam().starts_with("field")) {
    GUSTLINE_REQUIRE_DATA(source, "grib/" + GetParam() + ".grib2");
  }
  int seen = 0;
  for (const auto& packing : test_support::grib_fixture_packings()) {
    const auto path = dir / (GetParam() + "." + packing + ".grib2");
    if (!std::filesystem::exists(path)) continue;  // PNG of small fields
    ++seen;
    const auto bytes = grib_test::read_file(path.string());
    SCOPED_TRACE(path.filename().string());
    ASSERT_EQ(grib_test::reference_key(bytes, "packingType"), packing);
    const auto msg = grib::read_grib_message(bytes);
    ASSERT_TRUE(msg);
    const auto ours = grib::unpack_message_values(*msg);
    if (packing == "grid_complex_spatial_differencing") {
      // The tools write this packing with spatial differencing of order 0
      // and no extra descriptors, which is not a readable template 5.3.
      ASSERT_EQ(grib_test::reference_key(bytes, "orderOfSpatialDifferencing"), "0");
      ASSERT_FALSE(ours);
      EXPECT_EQ(ours.error().kind, grib::GribError::Kind::DataRepresentationTemplateError);
      continue;
    }
    ASSERT_TRUE(ours) << grib::describe(ours.error());
    const auto ref = grib_test::reference_decode(bytes, false);
    ASSERT_TRUE(ref);
    ASSERT_EQ(ours->size(), ref->values.size());
    std::size_t bad = 0, missing = 0;
    for (std::size_t i = 0; i < ours->size(); ++i) {
      missing += std::isnan(ref->values[i]);
      if (!grib_test::close_enough((*ours)[i], ref->values[i], 1e-9) && bad++ < 3) {
        ADD_FAILURE() << "point " << i << ": " << (*ours)[i] << " vs " << ref->values[i];
      }
    }
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(grib::message_has_bitmap(*msg), missing > 0);
  }
  EXPECT_GE(seen, 4);
}

INSTANTIATE_TEST_SUITE_P(Fields, Generated,
                         ::testing::Values("field1000", "field1000_bitmap", "regular_latlon_surface",
                                           "reduced_latlon_surface"));

// CCSDS fields of sample widths from 1 to 32 bits, written by the tools.
TEST(Generated, CcsdsOfEveryWidthMatchesTheReference) {
  const auto dir = fixtures();
  if (dir.empty()) GTEST_SKIP() << "grib_set not available";
  const std::pair<const char*, int> cases[] = {{"field1000", 1},
                                               {"field1000", 13},
                                               {"regular_latlon_surface", 1},
                                               {"regular_latlon_surface", 2},
                                               {"regular_latlon_surface", 3},
                                               {"regular_latlon_surface", 7},
                                               {"regular_latlon_surface", 12},
                                               {"regular_latlon_surface", 17},
                                               {"regular_latlon_surface", 24},
                                               {"regular_latlon_surface", 31},
                                               {"regular_latlon_surface", 32}};
  for (const auto& [name, bits] : cases) {
    const auto path = dir / fmt::format("{}.grid_ccsds_{}bit.grib2", name, bits);
    SCOPED_TRACE(path.filename().string());
    if (!std::filesystem::exists(path)) {
      if (std::string_view(name) == "field1000" || test_support::in_ci()) ADD_FAILURE() << "fixture missing";
      continue;  // the shared file is absent
    }
    const auto bytes = grib_test::read_file(path.string());
    ASSERT_EQ(grib_test::reference_key(bytes, "bitsPerValue"), std::to_string(bits));
    const auto both = grib_test::decode_both(bytes);
    ASSERT_TRUE(both) << both.error();
    const auto& [ours, ref] = *both;
    std::size_t bad = 0, distinct_low = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      distinct_low += ours[i] != ours[0];
      if (!grib_test::close_enough(ours[i], ref[i], 1e-9) && bad++ < 3) {
        ADD_FAILURE() << "point " << i << ": " << ours[i] << " vs " << ref[i];
      }
    }
    EXPECT_EQ(bad, 0u);
    EXPECT_GT(distinct_low, 0u) << "a field of one value shows nothing of the width";
  }
}

// Codes that no table defines, each set by the tools into one octet of a
// real field: refused with the code, rather than decoded as a guess.
TEST(Generated, UndefinedCodesAreRefusedWithTheirNumber) {
  const auto dir = fixtures();
  if (dir.empty()) GTEST_SKIP() << "grib_set not available";
  using Kind = grib::GribError::Kind;
  struct Case {
    const char* file;
    bool grid;  // the grid's error, else the values'
    Kind kind;
    const char* text;
  };
  const Case cases[] = {
      {"complex_management_3", false, Kind::DataRepresentationTemplateError,
       "Missing value management 3 is not a defined code (0 to 2)"},
      {"complex_management_34", false, Kind::DataRepresentationTemplateError,
       "Missing value management 34 is not a defined code (0 to 2)"},
      {"complex_management_255", false, Kind::DataRepresentationTemplateError,
       "Missing value management 255 is not a defined code (0 to 2)"},
      {"spatial_management_34", false, Kind::DataRepresentationTemplateError,
       "Missing value management 34 is not a defined code (0 to 2)"},
      {"spatial_order_0", false, Kind::DataRepresentationTemplateError,
       "Order of spatial differencing 0 is not a defined code (1 or 2)"},
      {"spatial_order_3", false, Kind::DataRepresentationTemplateError,
       "Order of spatial differencing 3 is not a defined code (1 or 2)"},
      {"lambert_earth_34", true, Kind::GridTemplateError, "Shape of the earth 34 is not supported (0 to 8)"},
      {"lambert_earth_255", true, Kind::GridTemplateError,
       "Shape of the earth 255 is not supported (0 to 8)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto path = dir / "codes" / (std::string(c.file) + ".grib2");
    if (!std::filesystem::exists(path)) {
      if (test_support::in_ci()) ADD_FAILURE() << "fixture missing";
      continue;  // its shared file is absent
    }
    const auto bytes = grib_test::read_file(path.string());
    const auto msg = grib::read_grib_message(bytes);
    ASSERT_TRUE(msg);
    const grib::GribError expect{c.kind, c.text};
    if (c.grid) {
      const auto projector = grib::message_projector(*msg);
      ASSERT_FALSE(projector);
      EXPECT_EQ(projector.error(), expect);
    } else {
      const auto values = grib::unpack_message_values(*msg);
      ASSERT_FALSE(values);
      EXPECT_EQ(values.error(), expect);
    }
  }
}

// The writer's field survives the round trip: the decoder gives back what was
// packed, to the precision of 16 bits and two decimals, and NaN in the gap.
TEST(Generated, WrittenFieldDecodesToItsValues) {
  const auto dir = fixtures();
  if (dir.empty()) GTEST_SKIP() << "grib_set not available";
  const auto bytes = grib_test::read_file((dir / "field1000_bitmap.grid_simple.grib2").string());
  const auto msg = grib::read_grib_message(bytes);
  ASSERT_TRUE(msg);
  const auto values = grib::unpack_message_values(*msg);
  ASSERT_TRUE(values);
  const auto truth = test_support::grib_test_field(true);
  ASSERT_EQ(values->size(), truth.size());
  for (std::size_t i = 0; i < truth.size(); i += 997) {
    if (std::isnan(truth[i])) {
      EXPECT_TRUE(std::isnan((*values)[i])) << i;
    } else {
      EXPECT_NEAR((*values)[i], truth[i], 0.006) << i;
    }
  }
}

}  // namespace

namespace {

// Our values and the reference decoder's for one message, each of `points` values.
void decode_both(const std::vector<std::uint8_t>& bytes, std::size_t points, std::vector<double>& ours,
                 std::vector<double>& ref) {
  const auto msg = grib::read_grib_message(bytes);
  ASSERT_TRUE(msg);
  auto mine = grib::unpack_message_values(*msg);
  ASSERT_TRUE(mine) << grib::describe(mine.error());
  auto theirs = grib_test::reference_decode(bytes, false);
  ASSERT_TRUE(theirs);
  ASSERT_EQ(mine->size(), points);
  ASSERT_EQ(theirs->values.size(), points);
  ours = std::move(*mine);
  ref = std::move(theirs->values);
}

// Spatial differencing of orders 1 and 2, with and without missing values,
// which the tools cannot write: written here, read by both decoders.
TEST(Generated, SpatialDifferencingOfBothOrdersMatchesTheReference) {
  namespace w = test_support::grib2;
  // 300 rows of the test field that cross its gap.
  const w::LatLonGrid g{.ni = 1000, .nj = 300, .la1 = 42.0, .lo1 = 230.0, .di = 0.05, .dj = 0.04, .scan = 0};
  for (bool gap : {false, true}) {
    const auto field = test_support::grib_test_field(gap);
    const std::vector<double> truth(field.begin() + 450 * 1000, field.begin() + 750 * 1000);
    for (unsigned order : {1u, 2u}) {
      SCOPED_TRACE(testing::Message() << "order " << order << (gap ? " with missing values" : ""));
      const auto bytes = w::complex_spatial_field(g, truth, 2, order, 37);
      std::vector<double> ours, ref;
      ASSERT_NO_FATAL_FAILURE(decode_both(bytes, truth.size(), ours, ref));
      std::size_t bad = 0;
      for (std::size_t i = 0; i < truth.size(); ++i) {
        const bool agree = grib_test::close_enough(ours[i], ref[i], 1e-9);
        const bool near_truth =
            std::isnan(truth[i]) ? std::isnan(ours[i]) : std::abs(ours[i] - truth[i]) < 0.006;
        if ((!agree || !near_truth) && bad++ < 3) {
          ADD_FAILURE() << "point " << i << ": " << ours[i] << " vs " << ref[i] << ", truth " << truth[i];
        }
      }
      EXPECT_EQ(bad, 0u);
    }
  }
}

}  // namespace

namespace {

// Zero-width groups whose reference is a reserved code, under every missing
// value management, read as the reference decoder reads them.
TEST(Generated, ZeroWidthGroupsFollowTheReferenceOnMissingValues) {
  namespace w = test_support::grib2;
  // References of 4 bits: 15 is the primary code, 14 the secondary, 9 neither.
  const std::vector<w::ComplexGroup> groups = {{2, 2, {0, 1, 3}}, {15, 0, {0, 0, 0}}, {3, 1, {1, 0}},
                                               {14, 0, {0, 0}},   {9, 0, {0, 0}},     {1, 2, {2, 0}}};
  std::size_t points = 0;
  for (const auto& grp : groups) points += grp.raw.size();
  const w::LatLonGrid g{.ni = static_cast<std::uint32_t>(points), .nj = 1, .la1 = 10, .lo1 = 20};
  struct Case {
    unsigned order, management;
    std::size_t nan_count;  // what the reference makes of it, checked below
  };
  // M 0: no codes. M 1: all ones in the group's width (the raw 3 of width 2,
  // the raw 1 of width 1) and, for zero-width groups, in the reference's 4
  // bits (the group of 15): 1 + 3 + 1. M 2 adds all ones but the last bit
  // (the raw 0 of width 1, the group of 14, the raw 2 of width 2): 5 + 1 + 2 + 1.
  for (const Case c :
       {Case{1, 0, 0}, Case{1, 1, 5}, Case{1, 2, 9}, Case{2, 0, 0}, Case{2, 1, 5}, Case{2, 2, 9}}) {
    SCOPED_TRACE(testing::Message() << "order " << c.order << ", management " << c.management);
    const auto [s5, s7] = w::complex_packing(groups, {.reference_bits = 4},
                                             w::SpatialDescriptors{.order = c.order,
                                                                   .extra_octets = 2,
                                                                   .h1 = 500,
                                                                   .h2 = 510,
                                                                   .minimum = -4,
                                                                   .missing_management = c.management});
    const auto bytes = w::message(0, {w::identification(2024, 6, 1, 12, 0, 0), w::grid_latlon(g),
                                      w::product_analysis(0, 0, 0, 1, 0), s5, w::bitmap_none(), s7});
    std::vector<double> ours, ref;
    ASSERT_NO_FATAL_FAILURE(decode_both(bytes, points, ours, ref));
    std::size_t nans = 0;
    for (std::size_t i = 0; i < points; ++i) {
      nans += std::isnan(ref[i]);
      EXPECT_TRUE(grib_test::close_enough(ours[i], ref[i], 1e-12))
          << "point " << i << ": " << ours[i] << " vs " << ref[i];
    }
    EXPECT_EQ(nans, c.nan_count);
  }
}

// Complex packing with missing values inside the groups (the tools write
// none): primary codes with management 1, secondary ones too with 2, in
// constant groups by their reference and in packed groups by their values.
TEST(Generated, ComplexPackingMissingValuesMatchTheReference) {
  namespace w = test_support::grib2;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<w::ComplexGroup> groups = {
      {5, 3, {1, 7, 6, 0}}, {7, 0, {0, 0}}, {6, 0, {0}}, {2, 2, {3, 2, 1}}};
  struct Case {
    unsigned management;
    std::vector<double> values;
  };
  const Case cases[] = {
      {0, {6, 12, 11, 5, 7, 7, 6, 5, 4, 3}},
      {1, {6, nan, 11, 5, nan, nan, 6, nan, 4, 3}},
      {2, {6, nan, nan, 5, nan, nan, nan, nan, nan, 3}},
  };
  const w::LatLonGrid g{.ni = 5, .nj = 2, .la1 = 42.0, .lo1 = 230.0, .di = 0.05, .dj = 0.04, .scan = 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.management);
    const auto [s5, s7] =
        w::complex_packing(groups, {.reference_bits = 3, .missing_management = c.management}, std::nullopt);
    const auto bytes = w::message(0, {w::identification(2024, 6, 1, 12, 0, 0), w::grid_latlon(g),
                                      w::product_analysis(0, 0, 6, 103, 2), s5, w::bitmap_none(), s7});
    const auto msg = grib::read_grib_message(bytes);
    ASSERT_TRUE(msg);
    const auto ours = grib::unpack_message_values(*msg);
    ASSERT_TRUE(ours) << grib::describe(ours.error());
    ASSERT_EQ(ours->size(), c.values.size());
    for (std::size_t i = 0; i < c.values.size(); ++i)
      EXPECT_TRUE(grib_test::close_enough((*ours)[i], c.values[i], 1e-12)) << i << ": " << (*ours)[i];
    const auto ref = grib_test::reference_decode(bytes, false);
    ASSERT_TRUE(ref);
    ASSERT_EQ(ref->values.size(), c.values.size());
    for (std::size_t i = 0; i < c.values.size(); ++i)
      EXPECT_TRUE(grib_test::close_enough((*ours)[i], ref->values[i], 1e-12))
          << i << ": " << (*ours)[i] << " vs " << ref->values[i];
  }
}

}  // namespace

namespace {

// A complex-packed field of 0 bits per value and no groups, with or without
// spatial differencing (section 7 holds the descriptors alone), as the
// operational writer sends a constant field: the reference value at every point.
TEST(Generated, ZeroBitComplexFieldsAreTheReferenceValueEverywhere) {
  namespace w = test_support::grib2;
  const w::LatLonGrid g{.ni = 12, .nj = 5, .la1 = 50, .lo1 = 250, .di = 1, .dj = 1};
  const std::uint32_t points = g.ni * g.nj;
  for (const std::optional<unsigned> order :
       {std::optional<unsigned>{}, std::optional<unsigned>{1u}, std::optional<unsigned>{2u}}) {
    SCOPED_TRACE(testing::Message() << (order ? "spatial differencing of order " : "complex packing")
                                    << order.value_or(0));
    std::optional<w::SpatialDescriptors> spatial;
    if (order) spatial = w::SpatialDescriptors{.order = *order, .extra_octets = 2};
    auto [s5, s7] =
        w::complex_packing({}, {.reference_bits = 0, .reference = 273.5f, .e = 0, .d = 1}, spatial);
    for (int i = 0; i < 4; ++i) s5[5 + i] = static_cast<std::uint8_t>(points >> (24 - 8 * i));
    const auto bytes = w::message(0, {w::identification(2024, 6, 1, 12, 0, 0), w::grid_latlon(g),
                                      w::product_analysis(1, 193, 0, 1, 0), s5, w::bitmap_none(), s7});
    std::vector<double> ours, ref;
    ASSERT_NO_FATAL_FAILURE(decode_both(bytes, points, ours, ref));
    for (std::size_t i = 0; i < points; ++i) {
      ASSERT_EQ(ref[i], 27.35) << i;
      ASSERT_EQ(ours[i], ref[i]) << i;
    }
  }
}

}  // namespace
