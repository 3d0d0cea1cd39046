// Grid definition templates, their projectors and the grid point coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "builders.hpp"
#include "grib/templates/grid_definition/grid_definition_template.hpp"
#include "grib/utils/iter/projection.hpp"

namespace {

using grib_test::SectionBuilder;

// Positions passed to the builder are octet numbers counted from 1, so the scanning flags at 72
// fill the last octet of the section. Angles are in millionths of a degree: 50000000 is 50.0. The
// two increments are written unsigned, so the direction of travel comes from the flags alone.
SectionBuilder latlon(std::uint32_t ni, std::uint32_t nj, std::int64_t la1, std::uint32_t lo1,
                      std::uint32_t di, std::uint32_t dj, std::uint8_t scan) {
  SectionBuilder b(72, 3);
  b.u32(7, ni * nj).u16(13, 0).u8(15, 6).u32(31, ni).u32(35, nj).sm32(47, la1).u32(51, lo1);
  b.u32(64, di).u32(68, dj).u8(72, scan);
  return b;
}

// Angles are given in degrees and both grid steps are fixed at 12000000, which the projector reads
// as 12000 m. The first longitude is fixed at 250. The value of latin1 is written twice, at octets
// 48 and 66, which is why lat_0 and lat_1 agree in the expected texts.
SectionBuilder lambert(std::uint32_t nx, std::uint32_t ny, std::uint8_t shape, double lat1, double lov,
                       double latin1, double latin2) {
  // Rounding matters here: a bare cast would drop a whole unit when the product lands just below
  // an integer.
  auto micro = [](double d) { return static_cast<std::int64_t>(std::llround(d * 1e6)); };
  SectionBuilder b(81, 3);
  b.u32(7, nx * ny).u16(13, 30).u8(15, shape).u32(31, nx).u32(35, ny);
  b.sm32(39, micro(lat1)).sm32(43, micro(250.0)).sm32(48, micro(latin1)).sm32(52, micro(lov));
  b.sm32(56, 12000000).sm32(60, 12000000).u8(65, 0x40).sm32(66, micro(latin1)).sm32(70, micro(latin2));
  return b;
}

// The caller must know that p holds a value, and std::get throws if another projector is inside.
// The result refers into p, so with a temporary argument it may be used only within the same full
// expression.
const grib::LatLngProjector& as_latlng(const grib::GribResult<grib::GridProjector>& p) {
  return std::get<grib::LatLngProjector>(*p);
}

TEST(LatLonGrid, AxesFollowTheScanningFlags) {
  const grib::LatLngTemplate t(latlon(4, 3, 50000000, 359500000, 250000, 250000, 0).octets());
  const auto p = t.projector();
  ASSERT_TRUE(p);
  // With flags 0 the rows run southward, so the step is negative: 50 - 2 * 0.25 = 49.5 for the
  // last of three rows.
  EXPECT_EQ(as_latlng(p).latitudes, (grib::RegularAxis{50.0, -0.25, 49.5, 0, 3}));
  const auto ll = grib::project_grid_latlng(*p);
  ASSERT_TRUE(ll);
  EXPECT_EQ(ll->first, (std::vector<double>{50.0, 49.75, 49.5}));
  // Longitudes wrap at 360: 359.5 + 2 * 0.25 becomes 0.0. A regular grid gives its two axes, here
  // 3 and 4 numbers, not a pair for each of the 12 points.
  EXPECT_EQ(ll->second, (std::vector<double>{359.5, 359.75, 0.0, 0.25}));
  EXPECT_EQ(t.grid_point_count(), 12u);
  EXPECT_EQ(t.proj_string(), "+proj=latlon +a=6367470 +b=6367470");
  EXPECT_EQ(t.crs(), "EPSG:4326");
  EXPECT_TRUE(t.is_regular_grid());

  // 0x80 makes columns run westward and 0x40 makes rows run northward. The twelfth longitude is 10
  // - 11 = -1, which must come out as 359.
  const grib::LatLngTemplate west(latlon(12, 1, 0, 10000000, 1000000, 1000000, 0x80 | 0x40).octets());
  const auto w = grib::project_grid_latlng(*west.projector());
  ASSERT_TRUE(w);
  std::vector<double> expected = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 359};
  EXPECT_EQ(w->second, expected);
  // The single row hides the northward direction in the coordinates, so it is checked through the
  // sign of the axis step.
  EXPECT_EQ(as_latlng(west.projector()).latitudes.step, 1.0);
}

TEST(LambertGrid, TextsAndEarthShapes) {
  const grib::LambertConformalTemplate t(lambert(4, 3, 6, 25.0, 265.0, 25.0, 25.0).octets());
  EXPECT_EQ(t.proj_string(), "+proj=lcc lon_0=265 lat_0=25 lat_1=25 lat_2=25  +a=6371229 +b=6371229");
  EXPECT_EQ(t.crs(), "EPSG:2154");
  EXPECT_FALSE(t.is_regular_grid());
  EXPECT_EQ(
      t.proj_params(),
      (grib::ProjParams{
          {"lon_0", 265}, {"lat_0", 25}, {"lat_1", 25}, {"lat_2", 25}, {"a", 6371229}, {"b", 6371229}}));
  // The text is checked for every row of the table, even where the projector fails, because the
  // template can describe an earth shape that it cannot project.
  struct Shape {
    int shape;
    const char* fragment;
    const char* failure;  // nullptr: the projector is built
  };
  const Shape shapes[] = {{0, " +a=6367470 +b=6367470", nullptr},
                          {2, " +a=6378160.0 +b=6356775 +rf=297", nullptr},
                          // 3 and 7 name their axes, which these sections leave 0.
                          {3, " +a=0 +b=0", "Earth axes are not those of an oblate spheroid"},
                          {4, " +a=6378137 +b=6356752.314 +rf=298.257222101", nullptr},
                          {5, " +ellps=WGS84", nullptr},
                          {7, " +a=0 +b=0", "Earth axes are not those of an oblate spheroid"},
                          {8, " +a=6371200 +b=6371200", nullptr},
                          {9, "", "Shape of the earth 9 is not supported (0 to 8)"}};
  for (const Shape& s : shapes) {
    const grib::LambertConformalTemplate ts(lambert(4, 3, s.shape, 25.0, 265.0, 25.5, 25.5).octets());
    // The common part ends in a space and most fragments start with one, hence the double space.
    // For shape 9 the empty fragment leaves the trailing space.
    EXPECT_EQ(ts.proj_string(),
              std::string("+proj=lcc lon_0=265 lat_0=25.5 lat_1=25.5 lat_2=25.5 ") + s.fragment);
    const auto p = ts.projector();
    if (s.failure) {
      ASSERT_FALSE(p) << s.shape;
      EXPECT_EQ(p.error().message, s.failure);
      EXPECT_EQ(p.error().kind, grib::GribError::Kind::GridTemplateError);
    } else {
      EXPECT_TRUE(p) << s.shape;
    }
  }
  // Shapes 3 (km) and 7 (m): the stated axes, a the larger.
  for (const auto& [shape, scale] : {std::pair{3, 3}, std::pair{7, 0}}) {
    // Both passes describe one ellipsoid: shape 3 with scale 3 reads 6378137 as 6378.137 km, and
    // shape 7 with scale 0 reads it as metres. The same expected axis and eccentricity therefore
    // serve both.
    auto b = lambert(2, 2, static_cast<std::uint8_t>(shape), 25.0, 265.0, 25.0, 25.0);
    b.u8(21, static_cast<std::uint8_t>(scale)).u32(22, 6378137).u8(26, static_cast<std::uint8_t>(scale));
    b.u32(27, 6356752);
    const auto p = grib::LambertConformalTemplate(b.octets()).projector();
    ASSERT_TRUE(p) << shape;
    const auto& el = std::get<grib::LambertConformalProjector>(*p).ellipsoid;
    EXPECT_DOUBLE_EQ(el.a, 6378137.0) << shape;
    EXPECT_NEAR(el.e, 0.0818198, 1e-7) << shape;
    b.u32(27, 6378138);  // minor axis above the major
    EXPECT_FALSE(grib::LambertConformalTemplate(b.octets()).projector()) << shape;
  }
  // Shape 1: a sphere of the stated radius.
  auto one = lambert(2, 2, 1, 25.0, 265.0, 25.0, 25.0);
  // Scale 1 moves the decimal point one place, so 63712290 stands for a radius of 6371229.0 m.
  one.u8(16, 1).u32(17, 63712290);
  const grib::LambertConformalTemplate t1(one.octets());
  EXPECT_EQ(t1.proj_string(), "+proj=lcc lon_0=265 lat_0=25 lat_1=25 lat_2=25  +a=6371229 +b=6371229");
}

TEST(LambertGrid, ConeConstantsAndTheFirstPointRoundTrip) {
  // The first latitude, 20, lies off the standard parallel at 25, so the round trip below goes
  // through the projection at a point where its scale is not 1.
  const grib::LambertConformalTemplate t(lambert(4, 3, 6, 20.0, 265.0, 25.0, 25.0).octets());
  const auto p = t.projector();
  ASSERT_TRUE(p);
  const auto& lc = std::get<grib::LambertConformalProjector>(*p);
  // With two equal parallels the cone constant is simply the sine of that parallel.
  EXPECT_DOUBLE_EQ(lc.n, std::sin(25.0 * std::numbers::pi / 180.0));
  // The central meridian is brought into the range around zero: 265 - 360 = -95 degrees.
  EXPECT_DOUBLE_EQ(lc.lambda0, -95.0 * std::numbers::pi / 180.0);
  EXPECT_EQ(lc.x.step, 12000.0);
  EXPECT_EQ(lc.y.step, 12000.0);
  const auto ll = grib::project_grid_latlng(*p);
  ASSERT_TRUE(ll);
  ASSERT_EQ(ll->first.size(), 12u);
  ASSERT_EQ(ll->second.size(), 12u);
  // The first point goes back to where the section put it.
  EXPECT_NEAR(ll->first[0], 20.0, 1e-9);
  EXPECT_NEAR(ll->second[0], 250.0 - 360.0, 1e-9);
  // Points of a row share y and move east; the next row is north of it.
  EXPECT_GT(ll->second[1], ll->second[0]);
  // Rows hold four points, so index 4 is the point above index 0.
  EXPECT_GT(ll->first[4], ll->first[0]);

  // Two distinct standard parallels on the WGS84 ellipsoid.
  const grib::LambertConformalTemplate t2(lambert(3, 3, 5, 30.0, 262.5, 33.0, 45.0).octets());
  // Unequal parallels on an ellipsoid take the general formula for the cone constant, which the
  // sine of one parallel cannot replace.
  const auto ll2 = grib::project_grid_latlng(*t2.projector());
  ASSERT_TRUE(ll2);
  EXPECT_NEAR(ll2->first[0], 30.0, 1e-8);
  EXPECT_NEAR(ll2->second[0], -110.0, 1e-8);
}

TEST(LambertGrid, IncorrectProjectionParameters) {
  struct Case {
    double lov, latin1, latin2;
    const char* reason;
  };
  // Parallels of 30 and -30 add up to 0, where the cone opens into a cylinder and its constant is
  // 0. A latitude of 95 is simply out of range.
  const Case cases[] = {
      {265.0, 95.0, 25.0, "latitude must be between -90..90"},
      {265.0, 30.0, -30.0, "absolute value of sum of standard parallels must be positive!"}};
  for (const Case& c : cases) {
    // Building the template succeeds even with these values; the error appears when the projector
    // is requested.
    const grib::LambertConformalTemplate t(lambert(2, 2, 6, 25.0, c.lov, c.latin1, c.latin2).octets());
    const auto p = t.projector();
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().message,
              std::string(
                  "Failed to create lambert conformal conic projection: Incorrect projection parameters: ") +
                  c.reason);
  }
}

TEST(GridSelection, ByTemplateNumber) {
  EXPECT_NE(grib::select_grid_definition_template(latlon(1, 1, 0, 0, 1, 1, 0).octets()), nullptr);
  auto other = latlon(1, 1, 0, 0, 1, 1, 0);
  // Only the template number changes, so the null result is due to the number and not to the other
  // octets.
  other.u16(13, 90);  // space view
  EXPECT_EQ(grib::select_grid_definition_template(other.octets()), nullptr);
}

// A Mercator (3.10) or polar stereographic (3.20) grid of 5 x 4 points.
SectionBuilder projected(std::uint16_t number, double la1, double lo1, std::uint8_t scan) {
  auto micro = [](double d) { return static_cast<std::int64_t>(std::llround(d * 1e6)); };
  // The two layouts share their fields up to octet 46 and then part: Mercator has its flags at
  // octet 60, ahead of the steps, while the other has them last, at 65.
  SectionBuilder b(number == 10 ? 72 : 65, 3);
  b.u32(7, 20).u16(13, number).u8(15, 6).u32(31, 5).u32(35, 4).sm32(39, micro(la1)).sm32(43, micro(lo1));
  if (number == 10) {
    b.sm32(48, micro(20.0)).u8(60, scan).u32(65, 50000000).u32(69, 40000000);
  } else {
    b.sm32(48, micro(60.0)).sm32(52, micro(255.0)).u32(56, 50000000).u32(60, 40000000).u8(65, scan);
  }
  return b;
}

// The scanning flags: the grid scanned westward and southward from the
// far corner of the one scanned eastward and northward holds the same points
// in the opposite order (the reference's Mercator iterator ignores the flags,
// so this checks them against the grid itself).
TEST(ProjectedGrid, ScanningFromTheFarCornerReversesThePoints) {
  for (const std::uint16_t number : {std::uint16_t{10}, std::uint16_t{20}}) {
    SCOPED_TRACE(number);
    const grib::ProjectedGridTemplate ne(projected(number, 30.0, 250.0, 0x40).octets());
    const auto a = grib::project_grid_latlng(*ne.projector());
    ASSERT_TRUE(a);
    ASSERT_EQ(a->first.size(), 20u);
    const grib::ProjectedGridTemplate sw(
        projected(number, a->first.back(), a->second.back() + 360.0, 0x80).octets());
    const auto b = grib::project_grid_latlng(*sw.projector());
    ASSERT_TRUE(b);
    for (std::size_t k = 0; k < 20; ++k) {
      // The corner was rounded to a millionth of a degree when it was written into the second
      // section, so the points cannot agree much more closely than that.
      EXPECT_NEAR(b->first[k], a->first[19 - k], 2e-6) << k;
      // The remainder removes whole turns, so -110 and 250 count as equal.
      EXPECT_NEAR(std::remainder(b->second[k] - a->second[19 - k], 360.0), 0.0, 2e-6) << k;
    }
    // Rows keep their latitude on Mercator; columns step 50 km, rows 40 km.
    if (number == 10) EXPECT_EQ(a->first[0], a->first[4]);
    // Rows hold five points, so index 5 starts the second row, which must lie north of the first
    // on both projections.
    EXPECT_GT(a->first[5], a->first[0]);
  }
}

TEST(GridPoints, ShortestNumberTexts) {
  EXPECT_EQ(grib::shortest_number(265.0), "265");
  EXPECT_EQ(grib::shortest_number(25.5), "25.5");
  EXPECT_EQ(grib::shortest_number(-95.25), "-95.25");
}

}  // namespace
