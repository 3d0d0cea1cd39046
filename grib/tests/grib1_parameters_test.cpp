// Edition-1 parameter names: which table a centre and table version lead to,
// and ECMWF's table 128 against the reference library's own names.
#include <gtest/gtest.h>

#include <set>

#include "grib/edition1/grib1_parameters.hpp"
#include "grib1_builders.hpp"
#include "oracle.hpp"
#include "test-support/data.hpp"

namespace {

using grib::GribParameter;
using grib_test::Octets;

Octets pds(std::uint8_t centre, std::uint8_t version, std::uint8_t number) {
  Octets p(28, 0);
  p[3] = version, p[4] = centre, p[8] = number;
  return p;
}

TEST(Grib1Parameters, TableByCentreAndVersion) {
  struct Case {
    std::uint8_t centre, version, number;
    std::optional<GribParameter> expect;  // name, unit, abbrev
  };
  const Case cases[] = {
      {98, 128, 167, GribParameter{"2 metre temperature", "K", "2t"}},
      {98, 228, 167, GribParameter{"2 metre temperature", "K", "t2m"}},  // the shared table
      {7, 128, 167, std::nullopt},
      // Table 128 has no 61: the shared table's metres, not the WMO table's kg m-2.
      {98, 128, 61, GribParameter{"Total precipitation", "m", "tp"}},
      {7, 2, 61, GribParameter{"Total precipitation", "kg m-2", "tp"}},
      // Neither table 128 nor the shared table lists 24.
      {98, 128, 24, std::nullopt},
      {98, 128, 7, GribParameter{"Soil clay fraction", "(0 - 1)", "scfr"}},
      {98, 200, 7, GribParameter{"Geopotential height", "gpm", "gh"}},
      {98, 140, 229, GribParameter{"Significant height of combined wind waves and swell", "m", "swh"}},
      {98, 140, 222, GribParameter{"Wave spectral directional width", "", "wdw"}},
      {98, 140, 11, GribParameter{"Temperature", "K", "t"}},
      {98, 228, 1, GribParameter{"Surface pressure", "Pa", "sp"}},
      {98, 228, 246, GribParameter{"100 metre U wind component", "m s-1", "100u"}},
      {98, 228, 7, GribParameter{"Geopotential height", "gpm", "gh"}},
      {98, 1, 176, GribParameter{"Surface net short-wave (solar) radiation", "J m**-2", "ssr"}},
      {34, 3, 11, GribParameter{"Temperature", "K", "t"}},
      {34, 3, 12, std::nullopt},
      {7, 2, 33, GribParameter{"U-component of wind", "m s-1", "u"}},
      // The rows where table 128 differs from the shared and WMO tables.
      {98, 128, 1, GribParameter{"Stream function", "m2 s-1", "strf"}},
      {98, 128, 31, GribParameter{"Sea ice area fraction", "(0 - 1)", "ci"}},
      {98, 128, 151, GribParameter{"Mean sea level pressure", "Pa", "msl"}},
      {98, 128, 156, GribParameter{"Geopotential Height", "gpm", "gh"}},
      {98, 128, 164, GribParameter{"Total cloud cover", "(0 - 1)", "tcc"}},
      {98, 128, 176, GribParameter{"Surface net solar radiation", "J m-2", "ssr"}},
      {98, 128, 228, GribParameter{"Total precipitation", "m", "tp"}},
      {98, 128, 22, GribParameter{"Unbalanced component of logarithm of surface pressure", "~", "ucln"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grib::grib1_parameter(pds(c.centre, c.version, c.number)), c.expect)
        << int(c.centre) << "/" << int(c.version) << "/" << int(c.number);
  }
  EXPECT_EQ(grib::grib1_common_parameter(167)->abbrev, std::string("t2m"));
  EXPECT_FALSE(grib::grib1_common_parameter(7));
}

std::string without_powers(std::string unit) {
  for (std::size_t at; (at = unit.find("**")) != std::string::npos;) unit.erase(at, 2);
  return unit;
}

// Every number of table 128 in a real ECMWF message, named by the reference.
TEST(Grib1Parameters, Table128AgreesWithTheReference) {
  GUSTLINE_REQUIRE_DATA(path, "grib/regular_latlon_surface.grib1");
  const Octets bytes = grib_test::read_file(path.string());
  // The reference's parameter database has since renamed these; the table
  // keeps ECMWF's edition-1 names ("Geopotential Height", "Surface net solar radiation").
  const std::set<int> renamed = {137, 156, 169, 175, 176, 177, 178, 179, 210, 211};
  // Numbers the table leaves out: reserved, experimental and unused there.
  auto left_out = [](int n) {
    return n == 24 || n == 25 || n == 61 || (n >= 80 && n <= 120) || n == 126 || n >= 250;
  };
  for (int n = 1; n <= 255; ++n) {
    const Octets variant = grib_test::reference_variant(bytes, {{"indicatorOfParameter", n}});
    const Octets p(variant.begin() + 8, variant.begin() + 8 + 28);
    ASSERT_EQ(p[8], n);
    const auto ours = grib::grib1_parameter(p);
    if (left_out(n)) {
      // Then the shared table answers, or nothing does.
      const auto shared = grib::grib1_common_parameter(static_cast<std::uint8_t>(n));
      EXPECT_EQ(ours.has_value(), shared.has_value()) << n;
      if (ours && shared) {
        EXPECT_EQ(ours->abbrev, shared->abbrev) << n;
      }
      continue;
    }
    ASSERT_TRUE(ours) << n;
    EXPECT_EQ(ours->abbrev, grib_test::reference_key(variant, "shortName")) << n;
    EXPECT_EQ(ours->unit, without_powers(grib_test::reference_key(variant, "units"))) << n;
    if (!renamed.contains(n)) {
      EXPECT_EQ(ours->name, grib_test::reference_key(variant, "name")) << n;
    }
  }
}

}  // namespace
