/*
 * Checks the conversion of decoded GRIB2 values into a ModelGrid: cell order, bounds, and the
 * error texts for input it refuses. The synthetic cases encode a small message only to obtain its
 * grid metadata, then hand the conversion a separate value array, so order and count can be chosen
 * freely. The reduced-grid case takes both metadata and values from a real file.
 */
#include "dezova/products/model_grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "grib/message.hpp"
#include "grib/metadata.hpp"
#include "test-support/data.hpp"
#include "test-support/grib_writer.hpp"

namespace {

namespace w = test_support::grib2;

// The encoded field is all ones because callers use only the metadata. The message bytes are left
// in keep, so they outlive this call for as long as the caller holds them.
grib::GribMessageMetadata metadata_for(const w::LatLonGrid& g, std::vector<std::uint8_t>& keep) {
  std::vector<double> v(std::size_t{g.ni} * g.nj, 1.0);
  keep = w::simple_field(g, v, 8, 0);
  auto md = grib::grib_message_metadata(*grib::read_grib_message(keep));
  EXPECT_TRUE(md);
  return *md;
}

const dezova::GridTime kWhen{std::chrono::seconds{1'717'264'800}};

TEST(ModelGridFromGrib, NorthWestFirstWhateverTheScanningOrder) {
  // 3 columns x 2 rows; the values are numbered in scanning order.
  const std::vector<double> values = {0, 1, 2, 3, 4, std::nan("")};
  struct Case {
    std::uint8_t scan;
    std::vector<float> expected;
  };
  // With 0x40 the first scanned row, 0 1 2, is the southern one, so it lands second. With 0x80
  // each row is reversed, so 0 1 2 becomes 2 1 0. The NaN has to move with its cell.
  const Case cases[] = {
      {0x00, {0, 1, 2, 3, 4, NAN}},  // west to east, north to south
      {0x40, {3, 4, NAN, 0, 1, 2}},  // rows run north
      {0x80, {2, 1, 0, NAN, 4, 3}},  // columns run west
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> keep;
    const auto md =
        metadata_for({.ni = 3, .nj = 2, .la1 = 40, .lo1 = 250, .di = 0.5, .dj = 0.25, .scan = c.scan}, keep);
    const auto g = dezova::model_grid_from_grib(md, values, kWhen);
    ASSERT_TRUE(g) << g.error();
    EXPECT_EQ(g->nx, 3u);
    EXPECT_EQ(g->ny, 2u);
    ASSERT_EQ(g->values.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
      // NaN compares unequal even to itself, so the missing cell needs its own check.
      if (std::isnan(c.expected[i])) {
        EXPECT_TRUE(std::isnan(g->values[i])) << int(c.scan) << " " << i;
      } else {
        EXPECT_EQ(g->values[i], c.expected[i]) << int(c.scan) << " " << i;
      }
    }
    EXPECT_EQ(g->valid_time, kWhen);
  }
}

TEST(ModelGridFromGrib, BoundsFromTheExtremePoints) {
  std::vector<std::uint8_t> keep;
  // Rows run north from 40, so the other row is at 40.25. Columns run from 230.005 to 230.005 + 2
  // x 34.995 = 299.995, which become -129.995 and -60.005 after subtracting 360. The bounds are
  // the outer points themselves, with no half-cell margin.
  const auto md = metadata_for(
      {.ni = 3, .nj = 2, .la1 = 40, .lo1 = 230.005, .di = 34.995, .dj = 0.25, .scan = 0x40}, keep);
  const auto g = dezova::model_grid_from_grib(md, std::vector<double>(6, 1.0), kWhen);
  ASSERT_TRUE(g);
  EXPECT_DOUBLE_EQ(g->south, 40.0);
  EXPECT_DOUBLE_EQ(g->north, 40.25);
  EXPECT_NEAR(g->west, -129.995, 1e-9);
  EXPECT_NEAR(g->east, -60.005, 1e-9);
}

// The real reduced grid is refused by name, not as a count mismatch.
TEST(ModelGridFromGrib, AReducedGridSaysItIsNotDrawn) {
  GUSTLINE_REQUIRE_DATA(path, "grib/reduced_latlon_surface.grib2");
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  const auto msg = grib::read_grib_message(bytes);
  ASSERT_TRUE(msg);
  const auto md = grib::grib_message_metadata(*msg);
  ASSERT_TRUE(md);
  // Unpacking must succeed first, so that the refusal below comes from the conversion and not from
  // the decoder.
  const auto values = grib::unpack_message_values(*msg);
  ASSERT_TRUE(values);
  const auto g = dezova::model_grid_from_grib(*md, *values, kWhen);
  ASSERT_FALSE(g);
  EXPECT_EQ(g.error(), "reduced latitude-longitude grid of 501 rows (points per row differ) is not drawn");
}

TEST(ModelGridFromGrib, CountMismatchAndDecoderErrors) {
  std::vector<std::uint8_t> keep;
  const auto md = metadata_for({.ni = 3, .nj = 2, .la1 = 40, .lo1 = 250, .di = 1, .dj = 1, .scan = 0}, keep);
  const auto g = dezova::model_grid_from_grib(md, std::vector<double>(5, 1.0), kWhen);
  ASSERT_FALSE(g);
  EXPECT_EQ(g.error(), "grid size 3x2 != 5 values");
  EXPECT_EQ(dezova::grib_decode_error(grib::GribError{grib::GribError::Kind::MessageError,
                                                      "Data section not found when reading message data"}),
            "grib decode: MessageError(\"Data section not found when reading message data\")");
}

}  // namespace
