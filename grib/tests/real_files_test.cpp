// Every edition-2 message of the shared samples against the reference decoder:
// values within 1e-9 relative, grid point coordinates alike, and the
// unsupported grids refused with the decoder's own error.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <variant>

#include "grib/edition1/grib1_parameters.hpp"
#include "grib/message.hpp"
#include "grib/metadata.hpp"
#include "grib/templates/grid_definition/grid_definition_template.hpp"
#include "grib/utils/iter/projection.hpp"
#include "grib1_builders.hpp"
#include "oracle.hpp"
#include "test-support/data.hpp"
#include "test-support/grib_fixtures.hpp"

namespace {

using grib_test::close_enough;

struct Sample {
  const char* file;
  int grid_template;                  // section 3 template number of its messages
  bool reduced = false;               // rows of varying length, which the projector cannot place
  bool reference_coordinates = true;  // false: the reference's own coordinates are off
};
void PrintTo(const Sample& s, std::ostream* os) {
  *os << s.file;
}

// Longitudes compared on the circle.
double lon_diff(double a, double b) {
  double d = std::fmod(std::abs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

void check_values(std::span<const std::uint8_t> msg, const std::string& where) {
  const auto ours = grib::read_grib_message(msg);
  ASSERT_TRUE(ours) << where;
  const auto values = grib::unpack_message_values(*ours);
  ASSERT_TRUE(values) << where << ": " << grib::describe(values.error());
  const auto ref = grib_test::reference_decode(msg, false);
  ASSERT_TRUE(ref) << where;
  ASSERT_EQ(values->size(), ref->values.size()) << where;
  std::size_t bad = 0;
  for (std::size_t i = 0; i < values->size(); ++i) {
    if (!close_enough((*values)[i], ref->values[i], 1e-9) && bad++ < 3) {
      ADD_FAILURE() << where << " point " << i << ": " << (*values)[i] << " vs " << ref->values[i];
    }
  }
  EXPECT_EQ(bad, 0u) << where;
}

void check_coordinates(std::span<const std::uint8_t> msg, const std::string& where) {
  const auto ours = grib::read_grib_message(msg);
  ASSERT_TRUE(ours);
  const auto md = grib::grib_message_metadata(*ours);
  ASSERT_TRUE(md) << where << ": " << grib::describe(md.error());
  const auto ll = grib::project_grid_latlng(*md);
  ASSERT_TRUE(ll) << where;
  const auto ref = grib_test::reference_decode(msg, true);
  ASSERT_TRUE(ref);
  const auto [rows, cols] = md->grid_shape;
  ASSERT_EQ(ref->lats.size(), rows * cols) << where;
  const bool axes = std::holds_alternative<grib::LatLngProjector>(md->projector);
  // Points may run along the columns first.
  const bool by_column = grib_test::reference_key(msg, "jPointsAreConsecutive") == "1";
  double worst_lat = 0, worst_lon = 0;
  for (std::size_t k = 0; k < ref->lats.size(); ++k) {
    const std::size_t row = by_column ? k % rows : k / cols, col = by_column ? k / rows : k % cols;
    const double lat = axes ? ll->first[row] : ll->first[k];
    const double lon = axes ? ll->second[col] : ll->second[k];
    worst_lat = std::max(worst_lat, std::abs(lat - ref->lats[k]));
    worst_lon = std::max(worst_lon, lon_diff(lon, ref->lons[k]));
  }
  // The reference rounds its axis steps differently and projects with its own
  // series; a millionth of a degree is the precision the grid section stores.
  EXPECT_LT(worst_lat, 1e-5) << where;
  EXPECT_LT(worst_lon, 1e-5) << where;
}

class RealFiles : public ::testing::TestWithParam<Sample> {};

TEST_P(RealFiles, EveryMessageMatchesTheReference) {
  const Sample s = GetParam();
  GUSTLINE_REQUIRE_DATA(path, std::string("grib/") + s.file);
  const auto bytes = grib_test::read_file(path.string());
  const auto messages = grib_test::split_messages(bytes);
  ASSERT_FALSE(messages.empty());
  for (std::size_t k = 0; k < messages.size(); ++k) {
    const std::string where = std::string(s.file) + " message " + std::to_string(k + 1);
    check_values(messages[k], where);
    if (HasFatalFailure()) return;
    const auto msg = grib::read_grib_message(messages[k]);
    if (s.reduced) {
      const auto md = grib::grib_message_metadata(*msg);
      ASSERT_TRUE(md) << where;
      EXPECT_FALSE(grib::project_grid_latlng(*md)) << where;
    } else if (s.reference_coordinates) {
      check_coordinates(messages[k], where);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, RealFiles,
                         ::testing::Values(Sample{"regular_latlon_surface.grib2", 0},
                                           Sample{"scanning_mode.grib2", 0},
                                           Sample{"scanning_mode_with_bitmap.grib2", 0},
                                           Sample{"gfs.t12z.pgrbf120.2p5deg.grib2", 0}, Sample{"eta.grb", 30},
                                           Sample{"ngm.grb", 20}, Sample{"safrica.grib2", 20},
                                           Sample{"flux.grb", 40}, Sample{"dspr.temp.bin", 10, false, false},
                                           Sample{"reduced_latlon_surface.grib2", 0, true}),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           for (char& c : n) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return n;
                         });

// Lambert on an oblate earth given by its two axes (shape 7).
TEST(RealFiles, EarthOfTwoAxesIsProjected) {
  GUSTLINE_REQUIRE_DATA(path, "grib/no-radius-shapeOfEarth-7.grb2");
  const auto bytes = grib_test::read_file(path.string());
  check_values(bytes, "no-radius-shapeOfEarth-7");
  check_coordinates(bytes, "no-radius-shapeOfEarth-7");
}

// Edition 1: the real ECMWF field and variants of it made by the reference
// (bit map, scanning directions, an ensemble member), values, coordinates and
// metadata alike.
TEST(RealFiles, EditionOneMessagesMatchTheReference) {
  GUSTLINE_REQUIRE_DATA(path, "grib/regular_latlon_surface.grib1");
  const auto bytes = grib_test::read_file(path.string());
  const std::vector<std::pair<std::string, grib_test::Octets>> variants = {
      {"as stored", bytes},
      {"bit map", grib_test::reference_variant(bytes, {}, {0, 1, 17, 200, 495})},
      {"westward", grib_test::reference_variant(bytes, {{"iScansNegatively", 1},
                                                        {"longitudeOfFirstGridPoint", 30000},
                                                        {"longitudeOfLastGridPoint", 0}})},
      {"northward", grib_test::reference_variant(bytes, {{"jScansPositively", 1},
                                                         {"latitudeOfFirstGridPoint", 0},
                                                         {"latitudeOfLastGridPoint", 60000}})},
      {"ensemble",
       grib_test::reference_variant(
           bytes, {{"localDefinitionNumber", 1}, {"number", 7}, {"numberOfForecastsInEnsemble", 51}})},
  };
  for (const auto& [name, msg] : variants) {
    SCOPED_TRACE(name);
    const auto m = grib::read_grib_message(msg);
    ASSERT_TRUE(m && std::holds_alternative<grib::Grib1Message>(*m));
    check_values(msg, name);
    check_coordinates(msg, name);
    const auto md = grib::grib_message_metadata(*m);
    ASSERT_TRUE(md) << grib::describe(md.error());
    auto ref = [&](const char* key) { return grib_test::reference_key(msg, key); };
    EXPECT_EQ(md->abbrev, ref("shortName"));
    EXPECT_EQ(md->name, ref("name"));
    EXPECT_EQ(md->unit, ref("units"));
    EXPECT_EQ(std::to_string(md->message_size), ref("totalLength"));
    EXPECT_EQ(std::to_string(md->grid_shape.first), ref("Nj"));
    EXPECT_EQ(std::to_string(md->grid_shape.second), ref("Ni"));
    EXPECT_EQ(md->has_bitmap, ref("bitmapPresent") == "1");
    const auto day = std::chrono::floor<std::chrono::days>(md->forecast_date);
    const std::chrono::year_month_day ymd(day);
    const std::chrono::hh_mm_ss hms(md->forecast_date - day);
    EXPECT_EQ(std::to_string(int(ymd.year()) * 10000 + unsigned(ymd.month()) * 100 + unsigned(ymd.day())),
              ref("validityDate"));
    EXPECT_EQ(std::to_string(hms.hours().count() * 100 + hms.minutes().count()), ref("validityTime"));
    EXPECT_EQ(ref("typeOfLevel"), "surface");
    EXPECT_EQ(md->first_fixed_surface_type, grib::fixed_surface_type_from_code(1));
    EXPECT_EQ(md->key,
              "2t:200802061200: in surface:" + std::string(name == "ensemble" ? "ens7:" : "") + "forecast");
    if (name == "ensemble") {
      EXPECT_EQ(std::to_string(*md->perturbation_number), ref("number"));
      EXPECT_EQ(std::to_string(*md->ensemble_size), ref("numberOfForecastsInEnsemble"));
    } else {
      EXPECT_FALSE(md->perturbation_number);
    }
  }
}

// A Gaussian field written as edition 1 by the reference: values and the
// Gaussian latitudes of every point alike.
TEST(RealFiles, EditionOneGaussianGrid) {
  GUSTLINE_REQUIRE_DATA(path, "grib/flux.grb");
  const auto file = grib_test::read_file(path.string());
  const auto second = grib_test::split_messages(file).at(1);  // surface pressure
  const auto msg = grib_test::reference_edition1({second.begin(), second.end()});
  ASSERT_EQ(msg.at(7), 1);
  check_values(msg, "flux.grb message 2 as edition 1");
  check_coordinates(msg, "flux.grb message 2 as edition 1");
  const auto m = grib::read_grib_message(msg);
  ASSERT_TRUE(m);
  const auto md = grib::grib_message_metadata(*m);
  ASSERT_TRUE(md) << grib::describe(md.error());
  EXPECT_FALSE(md->is_regular_grid);
  EXPECT_EQ(md->abbrev, "pres");  // NCEP's centre: the WMO table
}

// The reference places this Mercator file's points off its own first point
// (its first row starts a column east of the stated longitude, and rows break
// 64 points in); ours start at the stated first point and end on the stated
// last longitude, as rows of Ni points spaced Di metres apart must.
TEST(RealFiles, MercatorFileKeepsItsStatedCorners) {
  GUSTLINE_REQUIRE_DATA(path, "grib/dspr.temp.bin");
  const auto file = grib_test::read_file(path.string());
  const auto msg = grib::read_grib_message(grib_test::split_messages(file).at(0));
  ASSERT_TRUE(msg);
  const auto md = grib::grib_message_metadata(*msg);
  ASSERT_TRUE(md) << grib::describe(md.error());
  const auto ll = grib::project_grid_latlng(*md);
  ASSERT_TRUE(ll) << grib::describe(ll.error());
  ASSERT_EQ(ll->first.size(), 339u * 224u);
  EXPECT_NEAR(ll->first.front(), 16.977485, 1e-6);
  EXPECT_NEAR(lon_diff(ll->second.front(), 291.972167), 0.0, 1e-6);
  // Alternate rows run back (scanning 0x50): the last row ends where the first began.
  EXPECT_NEAR(lon_diff(ll->second[338], 296.0156), 0.0, 1e-4);
  EXPECT_NEAR(lon_diff(ll->second.back(), 291.972167), 0.0, 1e-6);
  EXPECT_EQ(ll->first[338], ll->first[0]);
  EXPECT_GT(ll->first.back(), 19.5);
}

// Grids the tools write from their samples and the shared files: every point
// where the reference puts it, in both editions.
TEST(RealFiles, ProjectedAndRotatedGridsMatchTheReference) {
  const auto dir = test_support::grib_fixture_dir();
  if (!dir && test_support::in_ci()) FAIL() << "the GRIB reference tools are missing";
  if (!dir) GTEST_SKIP() << "grib_set not available";
  for (const char* name :
       {"mercator.grib2", "mercator_south.grib2", "mercator_wgs84.grib2", "mercator.grib1",
        "polar_north.grib2", "polar_south.grib2", "polar.grib1", "polar_ngm.grib1", "rotated.grib2",
        "rotated_centred.grib2", "rotated.grib1", "gaussian.grib2", "gaussian.grib1", "lambert.grib1"}) {
    const auto path = *dir / "grids" / name;
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const auto bytes = grib_test::read_file(path.string());
    check_values(bytes, name);
    check_coordinates(bytes, name);
  }
}

// A real Gaussian field as edition 1 on a rotated Gaussian grid (type 14),
// plain and turned by 30 degrees about its pole: the reference's values, and
// every point where the reference puts it in the rotated frame (its Gaussian
// iterator does not turn points to geographic ones), taken to geographic
// coordinates by the pole and turn; and three rows against the reference's
// own turn of the same rows written as rotated latitude/longitude grids.
TEST(RealFiles, EditionOneRotatedGaussianGridMatchesTheReference) {
  const auto dir = test_support::grib_fixture_dir();
  if (!dir && test_support::in_ci()) FAIL() << "the GRIB reference tools are missing";
  if (!dir) GTEST_SKIP() << "grib_set not available";
  GUSTLINE_REQUIRE_DATA(flux, "grib/flux.grb");
  auto ours = [&](const std::string& name) {
    const auto bytes = grib_test::read_file((*dir / "grids" / name).string());
    const auto m = grib::read_grib_message(bytes);
    EXPECT_TRUE(m && std::holds_alternative<grib::Grib1Message>(*m)) << name;
    const auto md = grib::grib_message_metadata(*m);
    EXPECT_TRUE(md) << name << ": " << grib::describe(md.error());
    EXPECT_EQ(md->crs, "unknown") << name;
    EXPECT_EQ(md->grid_shape, (std::pair<std::uint64_t, std::uint64_t>{94, 192})) << name;
    auto ll = grib::project_grid_latlng(*md);
    EXPECT_TRUE(ll) << name << ": " << grib::describe(ll.error());
    using Points = std::pair<std::vector<double>, std::vector<double>>;
    return std::pair{bytes, ll ? *ll : Points{}};
  };
  for (const auto& [name, turn] :
       {std::pair{"rotated_gaussian.grib1", 0.0}, {"rotated_gaussian_turned30.grib1", 30.0}}) {
    SCOPED_TRACE(name);
    const auto [bytes, ll] = ours(name);
    check_values(bytes, name);
    const auto ref = grib_test::reference_decode(bytes, true);
    ASSERT_TRUE(ref);
    ASSERT_EQ(ll.first.size(), 94u * 192u);
    ASSERT_EQ(ref->lats.size(), ll.first.size());
    double worst = 0;
    for (std::size_t k = 0; k < ref->lats.size(); ++k) {
      const auto [lat, lon] = grib::rotate_to_geographic(ref->lats[k], ref->lons[k] + turn, -35.0, 15.0);
      worst = std::max({worst, std::abs(ll.first[k] - lat), lon_diff(ll.second[k], lon)});
    }
    EXPECT_LT(worst, 1e-5);
  }
  const auto plain = ours("rotated_gaussian.grib1").second;
  const auto turned = ours("rotated_gaussian_turned30.grib1").second;
  ASSERT_FALSE(plain.first.empty());
  ASSERT_FALSE(turned.first.empty());
  EXPECT_GT(std::abs(plain.first[0] - turned.first[0]) + lon_diff(plain.second[0], turned.second[0]), 1.0);
  for (std::size_t row : {0u, 47u, 93u}) {
    const std::string name = "rotated_gaussian_row" + std::to_string(row) + ".grib2";
    const auto ref =
        grib_test::reference_decode(grib_test::read_file((*dir / "grids" / name).string()), true);
    ASSERT_TRUE(ref) << name;
    ASSERT_EQ(ref->lats.size(), 192u) << name;
    double worst = 0;
    for (std::size_t i = 0; i < 192; ++i) {
      const std::size_t k = row * 192 + i;
      worst =
          std::max({worst, std::abs(plain.first[k] - ref->lats[i]), lon_diff(plain.second[k], ref->lons[i])});
    }
    EXPECT_LT(worst, 1e-5) << name;
  }
}

// A rotated Gaussian grid's values decode; its places are not worked out,
// and the message says which grid it is rather than what the decoder lacks.
TEST(RealFiles, RotatedGaussianGridDecodesButIsNotDrawn) {
  const auto dir = test_support::grib_fixture_dir();
  if (!dir && test_support::in_ci()) FAIL() << "the GRIB reference tools are missing";
  if (!dir) GTEST_SKIP() << "grib_set not available";
  const auto bytes = grib_test::read_file((*dir / "grids" / "rotated_gaussian.grib2").string());
  check_values(bytes, "rotated_gaussian.grib2");
  const auto m = grib::read_grib_message(bytes);
  ASSERT_TRUE(m);
  const auto crs = grib::message_crs(*m);
  ASSERT_FALSE(crs);
  EXPECT_EQ(crs.error().message, "grid of template 3.41 (rotated Gaussian) is not drawn");
}

// A Lambert grid whose values run in alternate rows (flag 0x10) or by
// columns (0x20) places each value where its scanning order puts it: every
// other row of the alternate copy is the plain grid's row read backwards, and
// the column copy walks the plain grid's points down its columns.
TEST(RealFiles, LambertGridFollowsItsScanningMode) {
  const auto dir = test_support::grib_fixture_dir();
  if (!dir && test_support::in_ci()) FAIL() << "the GRIB reference tools are missing";
  if (!dir) GTEST_SKIP() << "grib_set not available";
  auto points = [&](const char* name) {
    const auto bytes = grib_test::read_file((*dir / "grids" / name).string());
    const auto m = grib::read_grib_message(bytes);
    EXPECT_TRUE(m) << name;
    const auto md = grib::grib_message_metadata(*m);
    EXPECT_TRUE(md) << name;
    auto ll = grib::project_grid_latlng(*md);
    EXPECT_TRUE(ll) << name << ": " << grib::describe(ll.error());
    return *ll;
  };
  const auto plain = points("lambert.grib2");
  const auto alternate = points("lambert_alternate.grib2");
  const auto by_column = points("lambert_by_column.grib2");
  constexpr std::size_t ni = 701, nj = 401;
  ASSERT_EQ(plain.first.size(), ni * nj);
  ASSERT_EQ(alternate.first.size(), ni * nj);
  ASSERT_EQ(by_column.first.size(), ni * nj);
  std::size_t wrong_alternate = 0, wrong_column = 0;
  for (std::size_t j = 0; j < nj; ++j) {
    for (std::size_t i = 0; i < ni; ++i) {
      const std::size_t k = j * ni + i;
      const std::size_t from = j % 2 == 1 ? j * ni + (ni - 1 - i) : k;
      if (alternate.first[k] != plain.first[from] || alternate.second[k] != plain.second[from])
        ++wrong_alternate;
      const std::size_t c = i * nj + j;  // the column copy's index of point (i, j)
      if (by_column.first[c] != plain.first[k] || by_column.second[c] != plain.second[k]) ++wrong_column;
    }
  }
  EXPECT_EQ(wrong_alternate, 0u);
  EXPECT_EQ(wrong_column, 0u);
  // The second row's first value lies at the row's eastern end.
  EXPECT_GT(lon_diff(alternate.second[ni], alternate.second[0]), 5.0);
}

// Reduced Gaussian grids keep their metadata and values but say that they
// are not drawn, rather than placing rows of differing lengths on one axis.
TEST(RealFiles, ReducedGaussianGridIsNotDrawn) {
  const auto dir = test_support::grib_fixture_dir();
  if (!dir && test_support::in_ci()) FAIL() << "the GRIB reference tools are missing";
  if (!dir) GTEST_SKIP() << "grib_set not available";
  for (const char* name :
       {"reduced_gaussian.grib2", "reduced_gaussian.grib1", "reduced_rotated_gaussian.grib1"}) {
    const auto bytes = grib_test::read_file((*dir / "grids" / name).string());
    check_values(bytes, name);
    const auto m = grib::read_grib_message(bytes);
    ASSERT_TRUE(m) << name;
    const auto md = grib::grib_message_metadata(*m);
    ASSERT_TRUE(md) << name << ": " << grib::describe(md.error());
    const auto ll = grib::project_grid_latlng(*md);
    ASSERT_FALSE(ll) << name;
    EXPECT_EQ(ll.error().message, "reduced Gaussian grid of 64 rows (points per row differ) is not drawn")
        << name;
  }
}

// The centred rotated form (3.32769) has no reference iterator: its points
// are checked against the same rotation written as template 3.1 by the
// tools (the first 16 columns of the first 31 rows), and its last point
// against the one the message states.
TEST(RealFiles, CentredRotatedGridMatchesItsTemplateOneForm) {
  GUSTLINE_REQUIRE_DATA(path, "grib/rap.wrfnat.grib2");
  const auto dir = test_support::grib_fixture_dir();
  if (!dir && test_support::in_ci()) FAIL() << "the GRIB reference tools are missing";
  if (!dir) GTEST_SKIP() << "grib_set not available";
  const auto bytes = grib_test::read_file(path.string());
  check_values(bytes, "rap.wrfnat");
  const auto m = grib::read_grib_message(bytes);
  ASSERT_TRUE(m);
  const auto md = grib::grib_message_metadata(*m);
  ASSERT_TRUE(md) << grib::describe(md.error());
  const auto ll = grib::project_grid_latlng(*md);
  ASSERT_TRUE(ll) << grib::describe(ll.error());
  ASSERT_EQ(ll->first.size(), 953u * 834u);
  EXPECT_NEAR(ll->first.front(), -10.590603, 1e-6);
  EXPECT_NEAR(lon_diff(ll->second.front(), 220.914154), 0.0, 1e-6);
  EXPECT_NEAR(ll->first.back(), 46.591976, 1e-6);
  EXPECT_NEAR(lon_diff(ll->second.back(), 22.661009), 0.0, 1e-6);
  const auto ref = grib_test::reference_decode(
      grib_test::read_file((*dir / "grids" / "rotated_centred.grib2").string()), true);
  ASSERT_TRUE(ref);
  ASSERT_EQ(ref->lats.size(), 16u * 31u);
  double worst = 0;
  for (std::size_t j = 0; j < 31; ++j) {
    for (std::size_t i = 0; i < 16; ++i) {
      const std::size_t k = j * 953 + i, r = j * 16 + i;
      worst = std::max({worst, std::abs(ll->first[k] - ref->lats[r]), lon_diff(ll->second[k], ref->lons[r])});
    }
  }
  // The template 3.1 form stores its axes to a millionth of a degree.
  EXPECT_LT(worst, 2e-5);
}

// A rotated grid turned about its own new pole. The tools' samples put the
// south pole at (0, 0) and the rows at rotated latitudes 60, 58 ... 0, the
// columns at rotated longitudes 0, 2 ... 30; turned by 90 degrees, the
// rotated meridian 0 lies on the geographic equator at longitude 90 + its
// rotated latitude, and the rotated equator runs down meridian 90 E to
// latitude minus its rotated longitude. (The reference iterator instead moves
// the geographic longitudes by the angle, which is a turn about the
// geographic axis, so it cannot be the check here.)
TEST(RealFiles, GridTurnedAboutItsPoleLiesWhereTheTurnTakesIt) {
  const auto dir = test_support::grib_fixture_dir();
  if (!dir && test_support::in_ci()) FAIL() << "the GRIB reference tools are missing";
  if (!dir) GTEST_SKIP() << "grib_set not available";
  for (const char* name : {"rotated_turned.grib2", "rotated_turned.grib1"}) {
    const auto bytes = grib_test::read_file((*dir / "grids" / name).string());
    check_values(bytes, name);
    const auto m = grib::read_grib_message(bytes);
    ASSERT_TRUE(m) << name;
    const auto md = grib::grib_message_metadata(*m);
    ASSERT_TRUE(md) << name << ": " << grib::describe(md.error());
    const auto ll = grib::project_grid_latlng(*md);
    ASSERT_TRUE(ll) << name << ": " << grib::describe(ll.error());
    ASSERT_EQ(ll->first.size(), 16u * 31u) << name;
    for (std::size_t j = 0; j < 31; ++j) {
      const double rotated_lat = 60.0 - 2.0 * double(j);
      EXPECT_NEAR(ll->first[j * 16], 0.0, 1e-9) << name << " row " << j;
      EXPECT_NEAR(lon_diff(ll->second[j * 16], 90.0 + rotated_lat), 0.0, 1e-9) << name << " row " << j;
    }
    for (std::size_t i = 0; i < 16; ++i) {
      const double rotated_lon = 2.0 * double(i);
      EXPECT_NEAR(ll->first[30 * 16 + i], -rotated_lon, 1e-9) << name << " column " << i;
      EXPECT_NEAR(lon_diff(ll->second[30 * 16 + i], 90.0), 0.0, 1e-9) << name << " column " << i;
    }
  }
}

// A turn about the new pole moves only the rotated longitudes: the grid
// turned by 30 degrees lies point for point where the reference puts the same
// rotation unturned with its columns 30 degrees on.
TEST(RealFiles, GridTurnedAboutItsPoleIsItsUnturnedGridMovedOn) {
  const auto dir = test_support::grib_fixture_dir();
  if (!dir && test_support::in_ci()) FAIL() << "the GRIB reference tools are missing";
  if (!dir) GTEST_SKIP() << "grib_set not available";
  const auto turned = grib_test::read_file((*dir / "grids" / "rotated_turned30.grib2").string());
  const auto m = grib::read_grib_message(turned);
  ASSERT_TRUE(m);
  const auto md = grib::grib_message_metadata(*m);
  ASSERT_TRUE(md) << grib::describe(md.error());
  const auto ll = grib::project_grid_latlng(*md);
  ASSERT_TRUE(ll) << grib::describe(ll.error());
  const auto ref = grib_test::reference_decode(
      grib_test::read_file((*dir / "grids" / "rotated_turned30_unturned.grib2").string()), true);
  ASSERT_TRUE(ref);
  ASSERT_EQ(ref->lats.size(), 16u * 31u);
  ASSERT_EQ(ll->first.size(), ref->lats.size());
  double worst = 0;
  for (std::size_t k = 0; k < ref->lats.size(); ++k)
    worst = std::max({worst, std::abs(ll->first[k] - ref->lats[k]), lon_diff(ll->second[k], ref->lons[k])});
  EXPECT_LT(worst, 1e-5);
}

// Rotated, polar stereographic and spectral edition-1 fields: metadata with
// the grid's size, the values and the coordinates of every point, as the
// reference has them; a spectral field has no grid, and its values are refused.
TEST(RealFiles, EditionOneGridsWithoutSize) {
  for (const char* file :
       {"grib/rotated_ll.grib1", "grib/cl00010000_ecoclimap_rot.grib1",
        "grib/CMC_reg_WIND_ISBL_300_ps60km_2010052400_P012.grib", "grib/spherical_pressure_level.grib1"}) {
    GUSTLINE_REQUIRE_DATA(path, file);
    const auto bytes = grib_test::read_file(path.string());
    const auto messages = grib_test::split_messages(bytes);
    ASSERT_FALSE(messages.empty()) << file;
    for (std::size_t k = 0; k < messages.size(); ++k) {
      const std::string where = std::string(file) + " message " + std::to_string(k + 1);
      const auto m = grib::read_grib_message(messages[k]);
      ASSERT_TRUE(m && std::holds_alternative<grib::Grib1Message>(*m)) << where;
      const auto md = grib::grib_message_metadata(*m);
      ASSERT_TRUE(md) << where << ": " << grib::describe(md.error());
      EXPECT_EQ(md->crs, "unknown") << where;
      // Names come from the tables the centre leads to; none found leaves them empty.
      const auto p = grib::grib1_parameter(std::get<grib::Grib1Message>(*m).pds);
      EXPECT_EQ(md->abbrev, p ? p->abbrev : "") << where;
      const auto values = grib::unpack_message_values(*m);
      if (std::string_view(file).starts_with("grib/spherical")) {
        EXPECT_EQ(md->grid_shape, (std::pair<std::uint64_t, std::uint64_t>{0, 0})) << where;
        ASSERT_FALSE(values) << where;
        EXPECT_EQ(values.error().message, "Grid dimensions not available") << where;
        continue;
      }
      check_coordinates(messages[k], where);
      const std::string points = grib_test::reference_key(messages[k], "numberOfPoints");
      EXPECT_EQ(std::to_string(md->grid_shape.first * md->grid_shape.second), points) << where;
      ASSERT_TRUE(values) << where;
      EXPECT_EQ(std::to_string(values->size()), points) << where;
    }
  }
}

}  // namespace
