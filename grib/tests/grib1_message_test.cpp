// The message operations and the metadata of edition-1 messages: what each
// operation answers from the edition-1 sections, the grid template over the
// grid description, and the record a message without parameter names still gets.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "grib/message.hpp"
#include "grib/metadata.hpp"
#include "grib/utils/iter/projection.hpp"
#include "grib1_builders.hpp"

namespace {

using grib::GribError;
using grib_test::Octets;
using namespace std::chrono;

GribError grib1_message_msg_error(std::string text) {
  return GribError{GribError::Kind::MessageError, std::move(text)};
}

// A failed read is recorded by the expectations and yields a default message, so the caller runs
// on without dereferencing an empty result; the second expectation tests m first for the same
// reason. Many callers pass a temporary, so the tests count on the message staying usable once
// those octets are gone.
grib::GribMessage grib1_message_open(const Octets& bytes) {
  auto m = grib::read_grib_message(bytes);
  EXPECT_TRUE(m);
  EXPECT_TRUE(m && std::holds_alternative<grib::Grib1Message>(*m));
  return m ? *m : grib::GribMessage{};
}

// ECMWF 2 m temperature (table 128, parameter 167) at 2 m above ground,
// forecast 6 hours from 2023-05-01 12:00, on the 3 x 2 grid of small_grib1.
grib_test::Grib1Parts temperature() {
  // Raw values 0 to 5 over the reference 1.0, with both scale factors 0, decode to 1 to 6.
  auto p = grib_test::small_grib1(8, {0, 1, 2, 3, 4, 5});
  p.pds[3] = 128, p.pds[4] = 98, p.pds[8] = 167;
  // Level type 105 is a height above ground in metres, held in two octets: 0 * 256 + 2 = 2.
  p.pds[9] = 105, p.pds[10] = 0, p.pds[11] = 2;
  // P1 counts in the unit at pds[17], which small_grib1 sets to hours; 12:00 + 6 h makes the valid
  // time of 18:00 that the tests below expect.
  p.pds[18] = 6;
  return p;
}

TEST(Grib1Operations, ReadMessageDispatchesOnTheEdition) {
  const Octets bytes = grib_test::assemble(temperature());
  EXPECT_TRUE(std::holds_alternative<grib::Grib1Message>(grib1_message_open(bytes)));
  // One octet fewer than the total length stated in the header, so the read fails.
  EXPECT_FALSE(grib::read_grib_message(grib::Bytes(bytes).first(bytes.size() - 1)));
  Octets trailing = bytes;
  // Octets past the stated length, here the start of another message, are left alone: the size
  // stays that of the first message.
  trailing.insert(trailing.end(), {'G', 'R', 'I', 'B', 0, 0});
  const auto m = grib1_message_open(trailing);
  EXPECT_EQ(grib::message_size(m), bytes.size());
  EXPECT_EQ(grib::message_offset(m), 0u);
}

// Edition 1 states no discipline, category or product template, so a caller that puts these
// questions to either edition gets a stand-by answer: 255 for a code number, nullopt for an
// optional value, and no product template at all.
TEST(Grib1Operations, EditionTwoFieldsHaveFixedAnswers) {
  const auto m = grib1_message_open(grib_test::assemble(temperature()));
  EXPECT_EQ(grib::message_discipline(m), grib::Discipline::Meteorological);
  EXPECT_EQ(grib::message_category(m), 255);
  EXPECT_EQ(grib::message_parameter_number(m), 255);
  EXPECT_EQ(grib::message_category_name(m), "unknown");
  EXPECT_EQ(grib::message_generating_process(m), grib::GeneratingProcess::Forecast);
  EXPECT_EQ(grib::message_time_unit(m), grib::TimeUnit::Hour);
  // Zero although P1 is 6: the step shows in message_valid_time, not here.
  EXPECT_EQ(grib::message_forecast_time(m), 0u);
  EXPECT_EQ(grib::message_time_increment_unit(m), std::nullopt);
  EXPECT_EQ(grib::message_time_increment(m), std::nullopt);
  EXPECT_EQ(grib::message_time_interval_end(m), std::nullopt);
  EXPECT_EQ(grib::message_statistical_process(m), std::nullopt);
  EXPECT_EQ(grib::message_derived_forecast_type(m), std::nullopt);
  EXPECT_EQ(grib::message_second_fixed_surface(m),
            (grib::FixedSurface{grib::FixedSurfaceType::Missing, std::nullopt}));
  EXPECT_EQ(grib::message_percentile(m), std::nullopt);
  EXPECT_EQ(grib::message_probability_type(m), std::nullopt);
  EXPECT_EQ(grib::message_forecast_probability_number(m), std::nullopt);
  EXPECT_EQ(grib::message_lower_limit(m), std::nullopt);
  EXPECT_EQ(grib::message_upper_limit(m), std::nullopt);
  EXPECT_EQ(grib::message_is_anomaly(m), false);
  EXPECT_EQ(grib::message_wave_period_range(m), std::nullopt);
  EXPECT_EQ(grib::message_perturbation_number(m), std::nullopt);
  EXPECT_EQ(grib::message_ensemble_size(m), std::nullopt);
  EXPECT_FALSE(grib::message_product_template(m));
}

TEST(Grib1Operations, TimesSurfacesAndParameterFromThePds) {
  auto p = temperature();
  auto m = grib1_message_open(grib_test::assemble(p));
  EXPECT_EQ(grib::message_reference_date(m), sys_days{2023y / 5 / 1} + 12h);
  EXPECT_EQ(grib::message_valid_time(m), sys_days{2023y / 5 / 1} + 18h);
  // Edition-1 level type 105 comes out as the edition-2 surface code 103, with the height as its
  // value.
  EXPECT_EQ(grib::message_first_fixed_surface(m),
            (grib::FixedSurface{grib::fixed_surface_type_from_code(103), 2.0}));
  EXPECT_EQ(grib::message_parameter_abbrev(m), "2t");
  EXPECT_EQ(grib::message_parameter_name(m), "2 metre temperature");
  EXPECT_EQ(grib::message_parameter_unit(m), "K");

  // 2023 is no leap year. The valid time is counted from the reference date, so it fails with the
  // same text.
  p.pds[13] = 2, p.pds[14] = 29;  // 2023-02-29
  m = grib1_message_open(grib_test::assemble(p));
  EXPECT_EQ(grib::message_reference_date(m).error(),
            grib1_message_msg_error("Invalid date/time: 2023-02-29 12:00"));
  EXPECT_EQ(grib::message_valid_time(m).error(),
            grib1_message_msg_error("Invalid date/time: 2023-02-29 12:00"));
  p = temperature();
  // Unit 254 spoils only the valid time; the reference date does not use the unit and still reads.
  p.pds[17] = 254;
  m = grib1_message_open(grib_test::assemble(p));
  EXPECT_TRUE(grib::message_reference_date(m));
  EXPECT_EQ(grib::message_valid_time(m).error(), grib1_message_msg_error("Unsupported time unit: 254"));

  p = temperature();
  p.pds[4] = 7;  // NCEP: the WMO table, which has no 167
  m = grib1_message_open(grib_test::assemble(p));
  // Abbreviation, name and unit each report the failed lookup as an error. The metadata record
  // turns the same failure into empty strings, as the last test shows.
  for (const auto& text : {grib::message_parameter_abbrev(m), grib::message_parameter_name(m),
                           grib::message_parameter_unit(m)}) {
    EXPECT_EQ(text.error(), grib1_message_msg_error("Parameter not found"));
  }
  EXPECT_EQ(grib::message_parameter(m).error(), grib1_message_msg_error("Parameter not found"));
}

TEST(Grib1Operations, DataTemplateAndBitMap) {
  auto p = temperature();
  auto m = grib1_message_open(grib_test::assemble(p));
  EXPECT_EQ(grib::message_data_template_number(m), 0);
  EXPECT_EQ(grib::message_data_template_name(m), "Simple Grid Packing");
  EXPECT_FALSE(grib::message_has_bitmap(m));
  EXPECT_EQ(grib::unpack_message_values(m), (std::vector<double>{1, 2, 3, 4, 5, 6}));

  // The six header octets end in table number 0, so the bits themselves follow. 0xA8 is 10101000:
  // points 0, 2 and 4 are present and take the first three packed values. Point 4 thus gets raw 2,
  // or 1 + 2 = 3, and the packed values 3 to 5 go unused.
  p.bms = Octets{0, 0, 0, 0, 0, 0, 0xA8};
  m = grib1_message_open(grib_test::assemble(p));
  EXPECT_TRUE(grib::message_has_bitmap(m));
  const auto v = grib::unpack_message_values(m);
  ASSERT_TRUE(v);
  EXPECT_TRUE(std::isnan((*v)[1]) && std::isnan((*v)[3]) && std::isnan((*v)[5]));
  EXPECT_EQ((*v)[4], 3.0);

  p = temperature();
  // 0x40 is the flag for complex packing; the low four bits of this octet count unused bits at the
  // section's end and are no flags.
  p.bds[3] = 0x48;
  m = grib1_message_open(grib_test::assemble(p));
  EXPECT_FALSE(grib::message_data_template_number(m));
  EXPECT_FALSE(grib::message_data_template_name(m));
  EXPECT_EQ(grib::unpack_message_values(m).error(),
            grib1_message_msg_error("Complex/spherical packing not yet supported"));
  // The record does not need the values, so a packing that cannot be decoded still gets one, with
  // 99 in place of the template number.
  const auto md = grib::grib_message_metadata(m);
  ASSERT_TRUE(md) << grib::describe(md.error());
  EXPECT_EQ(md->data_template, "99: Unknown");
}

// La1 60, Lo1 10, La2 61 and Di, Dj 0.5 over Ni 4 and Nj 3, in a GDS of the type.
Octets grid_description(std::uint8_t type, std::uint8_t scan) {
  Octets g(32, 0);
  g[5] = type;
  g[6] = 0, g[7] = 4, g[8] = 0, g[9] = 3;
  // Angles are stored in thousandths of a degree, so 60000 is 60.0. The corners fit the steps: 10
  // + 3 * 0.5 = 11.5 and 60 + 2 * 0.5 = 61.
  grib_test::put24(g, 10, 60000);
  grib_test::put24(g, 13, 10000);
  grib_test::put24(g, 17, 61000);
  grib_test::put24(g, 20, 11500);
  g[23] = 0x01, g[24] = 0xf4;
  // 0x01f4 is 500. A lat-lon grid reads these two octets as Dj, 0.5 degrees; a Gaussian grid reads
  // them as N = 500.
  g[25] = 0x01, g[26] = 0xf4;
  g[27] = scan;
  return g;
}

TEST(Grib1Operations, GridTemplateByDescription) {
  struct Case {
    std::uint8_t type, scan;
    bool regular;
    grib::RegularAxis lat, lon;
  };
  using grib::RegularAxis;
  // The scanning bits give the sign of each step, not the corner coordinates. Scan 0x00 runs 60,
  // 59.5, 59 although La2 is 61; 0x40 turns the rows northward and 0x80 turns the columns
  // westward.
  const Case cases[] = {
      {0, 0x00, true, RegularAxis::make(60, -0.5, 3), RegularAxis::make(10, 0.5, 4)},
      {0, 0x40, true, RegularAxis::make(60, 0.5, 3), RegularAxis::make(10, 0.5, 4)},
      {0, 0x80, true, RegularAxis::make(60, -0.5, 3), RegularAxis::make(10, -0.5, 4)},
  };
  for (const Case& c : cases) {
    auto p = temperature();
    p.gds = grid_description(c.type, c.scan);
    // Twelve points of 8 bits need 12 octets after the 11 of the header. temperature() brings six;
    // without the six zeros added here unpacking would fail for lack of data.
    p.bds.resize(11 + 12);
    const auto m = grib1_message_open(grib_test::assemble(p));
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " scan " << int(c.scan));
    EXPECT_EQ(grib::message_proj_string(m), "+proj=latlon +a=6378137 +b=6356752.314245");
    EXPECT_EQ(grib::message_crs(m), "EPSG:4326");
    EXPECT_EQ(grib::message_is_regular_grid(m), c.regular);
    // Rows come first: the shape is (Nj, Ni), the reverse of the order in the section.
    EXPECT_EQ(grib::message_grid_shape(m), (std::pair<std::uint64_t, std::uint64_t>{3, 4}));
    const auto t = grib::message_grid_template(m);
    ASSERT_TRUE(t);
    EXPECT_EQ((*t)->grid_point_count(), 12u);
    EXPECT_EQ((*t)->proj_name(), "latlon");
    const auto proj = grib::message_projector(m);
    ASSERT_TRUE(proj);
    const auto& ll = std::get<grib::LatLngProjector>(*proj);
    EXPECT_EQ(ll.proj_name, "latlon");
    EXPECT_EQ(ll.proj_params, (grib::ProjParams{{"a", 6378137.0}, {"b", 6356752.314245}}));
    EXPECT_EQ(ll.latitudes, c.lat);
    EXPECT_EQ(ll.longitudes, c.lon);
    EXPECT_EQ(grib::unpack_message_values(m)->size(), 12u);
  }
  // Gaussian: rows on the Gaussian latitudes of N 500 from the one nearest La1,
  // columns spaced by the last longitude.
  for (const std::uint8_t scan : {std::uint8_t{0x00}, std::uint8_t{0xC0}}) {
    auto p = temperature();
    // Scan 0xC0 sets both bits, westward and northward. The columns then run from 10 down to 11.5
    // - 360, so the step is (11.5 - 10 - 360) / 3 = -119.5.
    p.gds = grid_description(4, scan);
    p.bds.resize(11 + 12);
    const auto m = grib1_message_open(grib_test::assemble(p));
    SCOPED_TRACE(testing::Message() << "Gaussian, scan " << int(scan));
    EXPECT_EQ(grib::message_is_regular_grid(m), false);
    const auto proj = grib::message_projector(m);
    ASSERT_TRUE(proj);
    const auto& g = std::get<grib::GaussianProjector>(*proj);
    EXPECT_EQ(g.n, 500u);
    // Westward from 10 to 11.5 goes round the long way.
    EXPECT_EQ(g.longitudes, scan ? RegularAxis::make(10, -119.5, 4) : RegularAxis::make(10, 0.5, 4));
    const auto ll = grib::project_grid_latlng(*proj);
    ASSERT_TRUE(ll) << grib::describe(ll.error());
    const auto lats = grib::gaussian_latitudes(500);
    // The full list of parallels runs from north to south, so one index up from the nearest is the
    // next row southward. La1 need not be a Gaussian latitude itself, which is why the first row
    // is looked up as the closest one.
    const auto nearest = std::min_element(
        lats.begin(), lats.end(), [](double a, double b) { return std::abs(a - 60) < std::abs(b - 60); });
    ASSERT_EQ(ll->first.size(), 12u);
    EXPECT_EQ(ll->first[0], *nearest);
    // Rows hold four points, so index 4 opens the second row.
    EXPECT_EQ(ll->first[4], scan ? *(nearest - 1) : *(nearest + 1));  // next row northward with 0x40
  }
  // A stated N beyond any grid in use (its latitudes would cost minutes) is refused.
  auto p = temperature();
  p.gds = grid_description(4, 0);
  (*p.gds)[25] = 0xff, (*p.gds)[26] = 0xff;
  p.bds.resize(11 + 12);
  // The projector is still made with N = 65535; the refusal comes when the points are asked for.
  const auto proj = grib::message_projector(grib1_message_open(grib_test::assemble(p)));
  ASSERT_TRUE(proj);
  EXPECT_EQ(grib::project_grid_latlng(*proj).error().message, "Gaussian grid of 3 rows on 65535 parallels");
}

TEST(Grib1Operations, GridsWithoutSize) {
  // Lambert conformal of 3 x 2 points (standard parallel 25, LoV 265): sized,
  // unpacked and projected; a description too short for its type is no grid to draw.
  auto p = temperature();
  p.gds = grid_description(3, 0);
  // The Lambert fields run past the 32 octets of a lat-lon description: the second standard
  // parallel fills offsets 31 to 33. The section must therefore grow before the writes below.
  p.gds->resize(40);
  (*p.gds)[7] = 3, (*p.gds)[9] = 2;
  // Under type 3 offset 17 holds LoV, where the lat-lon layout has La2.
  grib_test::put24(*p.gds, 17, 265000);
  grib_test::put24(*p.gds, 28, 25000);
  grib_test::put24(*p.gds, 31, 25000);
  auto m = grib1_message_open(grib_test::assemble(p));
  EXPECT_EQ(grib::message_proj_string(m), "+proj=latlon");
  EXPECT_EQ(grib::message_crs(m), "unknown");
  EXPECT_EQ(grib::message_is_regular_grid(m), false);
  EXPECT_EQ(grib::message_grid_shape(m), (std::pair<std::uint64_t, std::uint64_t>{2, 3}));
  EXPECT_EQ((*grib::message_grid_template(m))->proj_name(), "lcc");
  auto proj = grib::message_projector(m);
  ASSERT_TRUE(proj) << grib::describe(proj.error());
  EXPECT_EQ(std::get<grib::LambertConformalProjector>(*proj).x.count, 3u);
  auto short_gds = p;
  // The cut runs through the second parallel. The message itself still reads; the projector is
  // where it fails.
  short_gds.gds->resize(32);
  EXPECT_EQ(grib::message_projector(grib1_message_open(grib_test::assemble(short_gds))).error().message,
            "GRIB1 grid description of 32 octets is shorter than type 3");
  // Unpacking needs only the point counts and not the projection: 3 * 2 = 6 values.
  ASSERT_TRUE(grib::unpack_message_values(m));
  EXPECT_EQ(grib::unpack_message_values(m)->size(), 6u);
  EXPECT_TRUE(grib::grib_message_metadata(m));

  // Spherical harmonics: no grid of points at all.
  p.gds = grid_description(50, 0);
  m = grib1_message_open(grib_test::assemble(p));
  // Type 50 gives no point counts, so the shape is (0, 0) and the six packed values have no grid
  // to fill.
  EXPECT_EQ(grib::message_grid_shape(m), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
  EXPECT_EQ(grib::unpack_message_values(m).error(), grib1_message_msg_error("Grid dimensions not available"));

  // No grid description at all.
  p.gds.reset();
  // 0x80 announces a grid description. Left set, it would have the reader take the binary data
  // section for one, and assemble does not clear it.
  p.pds[7] = 0;
  m = grib1_message_open(grib_test::assemble(p));
  const GribError missing = grib1_message_msg_error("GRIB1 message missing grid description section");
  EXPECT_EQ(grib::message_grid_template(m).error(), missing);
  EXPECT_EQ(grib::message_proj_string(m).error(), missing);
  EXPECT_EQ(grib::message_projector(m).error(), missing);
  // The shape answers (0, 0) here, while the template, the proj string, the projector and the
  // record pass the missing section on as an error.
  EXPECT_EQ(grib::message_grid_shape(m), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
  EXPECT_EQ(grib::grib_message_metadata(m).error(), missing);
  EXPECT_EQ(grib::unpack_message_values(m).error(), grib1_message_msg_error("Grid dimensions not available"));
}

TEST(Grib1Metadata, RecordAndKey) {
  auto p = temperature();
  auto md = grib::grib_message_metadata(grib1_message_open(grib_test::assemble(p)));
  ASSERT_TRUE(md) << grib::describe(md.error());
  // The time in the key is the valid time, not the reference time: 12:00 + 6 h gives 1800.
  EXPECT_EQ(md->key, "2t:202305011800:2 in above ground:forecast");
  EXPECT_EQ(md->abbrev, "2t");
  EXPECT_EQ(md->name, "2 metre temperature");
  EXPECT_EQ(md->unit, "K");
  EXPECT_EQ(md->discipline_name, "meteorological");
  EXPECT_EQ(md->category_name, "unknown");
  EXPECT_EQ(md->data_template, "0: Simple Grid Packing");
  EXPECT_EQ(md->reference_date, sys_days{2023y / 5 / 1} + 12h);
  EXPECT_EQ(md->forecast_date, sys_days{2023y / 5 / 1} + 18h);
  EXPECT_EQ(md->grid_shape, (std::pair<std::uint64_t, std::uint64_t>{2, 3}));
  // 8 header octets + 28 PDS + 32 GDS + 17 BDS + 4 end octets = 89.
  EXPECT_EQ(md->message_size, grib_test::assemble(p).size());
  EXPECT_FALSE(md->has_bitmap);

  // An ECMWF ensemble member: local definition 1 carries its numbers.
  p.pds.resize(60);
  // The centre must stay 98 for these octets to be read as member 5 of 51. The PDS has to be long
  // enough to hold them, and assemble writes its new length.
  p.pds[40] = 1, p.pds[49] = 5, p.pds[50] = 51;
  md = grib::grib_message_metadata(grib1_message_open(grib_test::assemble(p)));
  ASSERT_TRUE(md);
  EXPECT_EQ(md->key, "2t:202305011800:2 in above ground:ens5:forecast");
  EXPECT_EQ(md->perturbation_number, 5);
  EXPECT_EQ(md->ensemble_size, 51);

  // A level whose value is 0 has no value part; an unknown level type no level part.
  p = temperature();
  p.pds[9] = 1, p.pds[11] = 0;
  EXPECT_EQ(grib::grib_message_metadata(grib1_message_open(grib_test::assemble(p)))->key,
            "2t:202305011800: in surface:forecast");
  // Here the separator goes as well; for the surface above, only the number was left out.
  p.pds[9] = 107;
  EXPECT_EQ(grib::grib_message_metadata(grib1_message_open(grib_test::assemble(p)))->key,
            "2t:202305011800:forecast");

  // A valid time that cannot be had leaves the key undated but fails the record.
  p = temperature();
  p.pds[17] = 254;
  EXPECT_EQ(grib::grib_message_metadata(grib1_message_open(grib_test::assemble(p))).error(),
            grib1_message_msg_error("Unsupported time unit: 254"));
}

TEST(Grib1Metadata, ParameterMissingFromTheTablesLeavesTheNamesEmpty) {
  auto p = temperature();
  p.pds[4] = 34, p.pds[8] = 12;  // a centre whose tables hold no parameter 12
  const auto m = grib1_message_open(grib_test::assemble(p));
  // The lookup must really fail here, or the empty strings below would prove nothing.
  ASSERT_FALSE(grib::message_parameter_abbrev(m));
  const auto md = grib::grib_message_metadata(m);
  ASSERT_TRUE(md) << grib::describe(md.error());
  EXPECT_EQ(md->abbrev, "");
  EXPECT_EQ(md->name, "");
  EXPECT_EQ(md->unit, "");
  // An empty abbreviation keeps its separator, so the key starts with a colon.
  EXPECT_EQ(md->key, ":202305011800:2 in above ground:forecast");
  EXPECT_EQ(md->grid_shape, (std::pair<std::uint64_t, std::uint64_t>{2, 3}));
  EXPECT_TRUE(grib::unpack_message_values(m));
}

}  // namespace
