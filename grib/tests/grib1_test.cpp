// Edition-1 messages: built section by section to show each rule, the real
// edition-1 samples, and variants of them made by the reference library.
#include <fmt/chrono.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "grib/edition1/grib1.hpp"
#include "grib1_builders.hpp"
#include "oracle.hpp"
#include "test-support/data.hpp"

namespace {

using grib_test::assemble;
using grib_test::Octets;
using grib_test::put24;
using Parts = grib_test::Grib1Parts;

Parts small_field(std::uint8_t bits, const Octets& packed, std::uint32_t ibm_reference = 0x41100000) {
  return grib_test::small_grib1(bits, packed, ibm_reference);
}

// The octets get a name so that they outlive both the message and the unpacking. A message that
// cannot be read answers "unreadable", which no test expects, so a matching error text also proves
// that the reader accepted the message.
grib::GribResult<std::vector<double>> values_of(const Parts& p) {
  const Octets m = assemble(p);
  const auto msg = grib::read_grib1_message(m);
  if (!msg) return grib::message_error("unreadable");
  return grib::unpack_grib1_values(*msg);
}

// NaN is unequal to itself, so fields with missing points cannot be compared as vectors; as text,
// two NaNs match. std::to_string keeps six decimals.
std::string text(const std::vector<double>& v) {
  std::string s;
  for (double x : v) s += (std::isnan(x) ? std::string("nan") : std::to_string(x)) + " ";
  return s;
}

// Each value is (R + X * 2^E) / 10^D, with R the reference and X the packed number. The steps
// below change one of these at a time.
TEST(Grib1Values, SimplePackingBitMapAndDecimalScale) {
  const Octets packed = {0, 1, 2, 3, 4, 5};
  auto v = values_of(small_field(8, packed));  // R = 1.0
  ASSERT_TRUE(v) << v.error().message;
  EXPECT_EQ(*v, (std::vector<double>{1, 2, 3, 4, 5, 6}));

  Parts p = small_field(8, packed);
  p.bms = Octets{0, 0, 0, 0, 0, 0, 0xA8};
  v = values_of(p);
  ASSERT_TRUE(v);
  EXPECT_EQ(text(*v), text({1, NAN, 2, NAN, 3, NAN}));

  // Here the last two octets hold table number 255 instead of 0, so no bits follow and six octets
  // are enough.
  p.bms = Octets{0, 0, 0, 0, 0, 255};  // predefined "all present"
  v = values_of(p);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (std::vector<double>{1, 2, 3, 4, 5, 6}));

  p = small_field(8, packed);
  // With D = 1 the last point is (1 + 5) / 10 = 0.6, which has no exact binary form, hence the
  // tolerant comparison.
  p.pds[26] = 0x00, p.pds[27] = 0x01;  // D = 1 divides by 10
  v = values_of(p);
  ASSERT_TRUE(v);
  EXPECT_DOUBLE_EQ((*v)[5], 0.6);
  // The top bit is a sign and the rest a magnitude: 0x8001 is -1, not the -32767 of two's
  // complement. pds[27] still holds the 1.
  p.pds[26] = 0x80;  // D = -1 multiplies
  v = values_of(p);
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)[5], 60.0);

  p = small_field(8, packed);
  // E uses the same sign and magnitude form; the last point is 1 + 5 * 0.5 = 3.5.
  p.bds[4] = 0x80, p.bds[5] = 0x01;  // E = -1 halves X
  v = values_of(p);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (std::vector<double>{1, 1.5, 2, 2.5, 3, 3.5}));
}

TEST(Grib1Values, ConstantFieldHonoursItsBitMap) {
  // Zero bits per value means no packed data: every present point takes the reference. 0x42 gives
  // 16^2 = 256 and the fraction 0xFA0000 / 2^24 is 250 / 256, so the value is 250.
  Parts p = small_field(0, {}, 0x42FA0000);  // 250.0
  auto v = values_of(p);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, std::vector<double>(6, 250.0));
  p.bms = Octets{0, 0, 0, 0, 0, 0, 0xA8};
  v = values_of(p);
  ASSERT_TRUE(v);
  EXPECT_EQ(text(*v), text({250, NAN, 250, NAN, 250, NAN}));
}

TEST(Grib1Values, IbmReference) {
  // An IBM number is 16^(exponent - 64) times a 24-bit fraction: 0x41100000 is 16 * 1/16 = 1. A
  // zero fraction is 0 whatever the exponent. 0x7FFFFFFF, near 2^252, is too large for a float and
  // becomes infinity; 0x00100000, 2^-260, is too small and becomes 0.
  const std::pair<std::uint32_t, float> cases[] = {
      {0x41100000, 1.0f}, {0x42FA0000, 250.0f},   {0xC2FA0000, -250.0f}, {0x7F000000, 0.0f},
      {0x40800000, 0.5f}, {0x7FFFFFFF, INFINITY}, {0x00100000, 0.0f},
  };
  for (const auto& [raw, expect] : cases) {
    const Octets b = {static_cast<std::uint8_t>(raw >> 24), static_cast<std::uint8_t>(raw >> 16),
                      static_cast<std::uint8_t>(raw >> 8), static_cast<std::uint8_t>(raw)};
    EXPECT_EQ(grib::ibm_to_float(b), expect) << std::hex << raw;
  }
}

TEST(Grib1Values, Failures) {
  struct Case {
    Parts parts;
    const char* text;
  };
  std::vector<Case> cases;
  Parts p = small_field(8, {0, 1, 2, 3, 4, 5});
  p.bds[3] = 0x48;
  cases.push_back({p, "Complex/spherical packing not yet supported"});
  // Six values of 33 bits take 198 bits and 30 octets hold 240, so the width is what fails and not
  // the amount of data.
  p = small_field(33, Octets(30, 0));
  cases.push_back({p, "Invalid number of bits: 33"});
  p = small_field(8, {0, 1, 2, 3, 4, 5});
  // The new section also sets Ni and Nj to 0, and that is what fails: a Lambert grid with point
  // counts does unpack.
  p.gds = Octets(32, 0);
  (*p.gds)[5] = 3;  // Lambert conformal
  cases.push_back({p, "Grid dimensions not available"});
  p = small_field(8, {0, 1, 2, 3, 4, 5});
  p.gds.reset();
  // The flag must go with the section, or the reader would look for a grid description where the
  // data section begins.
  p.pds[7] = 0;  // no GDS, no BMS
  cases.push_back({p, "Grid dimensions not available"});
  // Two values short: an error, not values read as the reference.
  p = small_field(8, {0, 1, 2, 3});
  // Four octets are 32 bits, while 6 * 8 = 48 are needed.
  cases.push_back({p, "Binary data section holds 32 bits, too few for 6 values of 8 bits"});
  // A bit map ending before the grid's last point would leave the points
  // after it (any number of them) to be made up.
  p = small_field(8, {0, 1, 2});
  // Table number 0 promises bits, but the section ends after its six header octets, so none of the
  // six points is covered.
  p.bms = Octets{0, 0, 0, 0, 0, 0};
  cases.push_back({p, "Bit map section too short for a grid of 6 points"});
  // A constant field stores no octet per point: an 8192 x 8192 grid is refused
  // before anything is allocated for it.
  p = small_field(0, {});
  (*p.gds)[6] = 0x20, (*p.gds)[7] = 0, (*p.gds)[8] = 0x20, (*p.gds)[9] = 0;
  // 0x2000 is 8192, and 8192 * 8192 = 67108864. The case keeps its own copy of the parts, so p can
  // be changed again for the next one.
  cases.push_back({p, "Constant field of 67108864 values exceeds the limit"});
  // 1008 x 18258 points: under the cap of edition 2's mosaics, beyond any edition 1 grid.
  (*p.gds)[6] = 0x03, (*p.gds)[7] = 0xF0, (*p.gds)[8] = 0x47, (*p.gds)[9] = 0x52;
  cases.push_back({p, "Constant field of 18404064 values exceeds the limit"});
  for (const auto& c : cases) {
    const auto v = values_of(c.parts);
    // Without a stop here, the lines below would read the error of a result that holds values.
    ASSERT_FALSE(v) << c.text;
    EXPECT_EQ(v.error().kind, grib::GribError::Kind::MessageError);
    EXPECT_EQ(v.error().message, c.text);
  }
  // With a bit map, only the present points need data.
  p = small_field(8, {0, 1, 2});
  // Three bits of 0xA8 are set, so 24 bits of data are enough for the six points.
  p.bms = Octets{0, 0, 0, 0, 0, 0, 0xA8};
  EXPECT_TRUE(values_of(p));
}

TEST(Grib1Message, SectionBounds) {
  // 8 + 28 + 32 + 17 + 4 = 89 octets.
  const Octets good = assemble(small_field(8, {0, 1, 2, 3, 4, 5}));
  ASSERT_TRUE(grib::read_grib1_message(good));
  Octets trailing = good;
  // "xyzw" takes the place of "7777" within the stated 89 octets, and "GR" lies beyond them.
  // Neither stops the read.
  trailing.resize(trailing.size() - 4);
  trailing.insert(trailing.end(), {'x', 'y', 'z', 'w', 'G', 'R'});
  put24(trailing, 4, static_cast<std::uint32_t>(good.size()));
  EXPECT_TRUE(grib::read_grib1_message(trailing));  // no end section required
  EXPECT_FALSE(grib::read_grib1_message(grib::Bytes(good).first(good.size() - 1)));

  Parts p = small_field(8, {0, 1, 2, 3, 4, 5});
  // assemble writes the true length of each section, so the length agrees with the octets and the
  // refusal is about the minimum: 28 for the PDS here, 32 for a lat-lon GDS, 6 for a bit map
  // section and 11 for the data section below.
  p.pds.resize(27);
  EXPECT_FALSE(grib::read_grib1_message(assemble(p)));
  p = small_field(8, {0, 1, 2, 3, 4, 5});
  p.gds->resize(31);
  EXPECT_FALSE(grib::read_grib1_message(assemble(p)));
  // For a type other than lat-lon, six octets are enough to read the message, since they reach the
  // type at offset 5.
  p.gds = Octets(6, 0);
  (*p.gds)[5] = 3;
  const auto lambert = grib::read_grib1_message(assemble(p));
  ASSERT_TRUE(lambert);
  ASSERT_TRUE(std::holds_alternative<grib::Grib1OtherGrid>(*lambert->gds));
  EXPECT_EQ(std::get<grib::Grib1OtherGrid>(*lambert->gds).type, 3);
  p = small_field(8, {0, 1, 2, 3, 4, 5});
  p.bms = Octets(5, 0);
  EXPECT_FALSE(grib::read_grib1_message(assemble(p)));
  p = small_field(8, {});
  p.bds.resize(10);
  EXPECT_FALSE(grib::read_grib1_message(assemble(p)));

  // A section whose stated length runs past the total length.
  Octets over = good;
  // The GDS starts after the 8 header octets and the 28 of the PDS.
  put24(over, 8 + 28, 60000);
  EXPECT_FALSE(grib::read_grib1_message(over));
  Octets edition3 = good;
  // The edition number is the eighth octet of the header.
  edition3[7] = 3;
  EXPECT_FALSE(grib::read_grib1_message(edition3));
}

TEST(Grib1Message, GridDescription) {
  Octets g(32, 0);
  g[6] = 0, g[7] = 3, g[8] = 0, g[9] = 2;
  // Sign and magnitude again, in three octets: the top bit makes it negative and 0x007530 is 30000
  // thousandths, so -30.
  g[10] = 0x80, g[11] = 0x75, g[12] = 0x30;  // La1 -30
  g[13] = 0x00, g[14] = 0x75, g[15] = 0x30;  // Lo1 30
  g[23] = 0xff, g[24] = 0xff;                // Di all ones reads as 65.535
  g[25] = 0x01, g[26] = 0xf4;                // Dj 0.5
  g[27] = 0x40;
  auto d = grib::read_grib1_gds(g);
  ASSERT_TRUE(d);
  const auto& ll = std::get<grib::Grib1LatLon>(*d);
  EXPECT_EQ(ll.ni, 3u);
  EXPECT_EQ(ll.nj, 2u);
  EXPECT_EQ(ll.la1, -30.0);
  EXPECT_EQ(ll.lo1, 30.0);
  EXPECT_EQ(ll.di, 65.535);
  EXPECT_EQ(ll.dj, 0.5);
  EXPECT_EQ(ll.scan_mode, 0x40);
  // Only the type changes; offsets 25 and 26 now read as N = 500 instead of Dj = 0.5.
  g[5] = 4;
  d = grib::read_grib1_gds(g);
  ASSERT_TRUE(d);
  EXPECT_EQ(std::get<grib::Grib1Gaussian>(*d).n, 500u);
  // Five octets end just before the type at offset 5, so the layout cannot be chosen.
  EXPECT_FALSE(grib::read_grib1_gds(grib::Bytes(g).first(5)));
  // Mercator, Lambert, polar stereographic and rotated grids give their point
  // counts and scanning mode; a type that holds no such counts gives none.
  for (const std::uint8_t type : {1, 3, 5, 10, 50}) {
    // The octets stay the same for all five types, so the zeros for type 50 come from the type and
    // not from the data.
    g[5] = type;
    d = grib::read_grib1_gds(g);
    ASSERT_TRUE(d);
    const auto& other = std::get<grib::Grib1OtherGrid>(*d);
    EXPECT_EQ(other.type, type);
    EXPECT_EQ(other.ni, type == 50 ? 0u : 3u) << int(type);
    EXPECT_EQ(other.nj, type == 50 ? 0u : 2u) << int(type);
    EXPECT_EQ(other.scan_mode, type == 50 ? 0 : 0x40) << int(type);
  }
}

TEST(Grib1Message, DatesLevelsAndEnsembles) {
  using namespace std::chrono;
  Parts p = small_field(8, {0, 1, 2, 3, 4, 5});
  p.pds[18] = 6;  // P1 = 6 hours
  auto msg = grib::read_grib1_message(assemble(p));
  ASSERT_TRUE(msg);
  auto t = grib::grib1_valid_time(*msg);
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, sys_days{2023y / 5 / 1} + 18h);

  // The octets are year of century, month, day, hour and minute. With no century stated, 49 reads
  // as 2049 and 50 as 1950. Hour 24 is refused, not carried into the next day.
  const std::pair<std::array<std::uint8_t, 5>, const char*> dates[] = {
      {{49, 1, 1, 0, 0}, ""},
      {{50, 1, 1, 0, 0}, ""},
      {{100, 1, 1, 0, 0}, "Invalid year of century: 100"},
      {{23, 2, 29, 10, 0}, "Invalid date/time: 2023-02-29 10:00"},
      {{23, 1, 1, 24, 0}, "Invalid date/time: 2023-01-01 24:00"},
  };
  for (const auto& [octets, err] : dates) {
    Octets pds(28, 0);
    std::memcpy(pds.data() + 12, octets.data(), 5);
    const auto d = grib::read_grib1_reference_date(pds);
    if (*err) {
      ASSERT_FALSE(d);
      EXPECT_EQ(d.error(), err);
    } else {
      ASSERT_TRUE(d);
      EXPECT_EQ(year_month_day(floor<days>(*d)).year(), year(octets[0] == 49 ? 2049 : 1950));
    }
  }

  // Octet 25 is the century; without it the year of century is read around 2000.
  const std::tuple<std::uint8_t, std::uint8_t, int> centuries[] = {
      {20, 1, 1901},  {20, 100, 2000}, {21, 1, 2001}, {21, 23, 2023},
      {20, 99, 1999}, {0, 1, 2001},    {0, 99, 1999},
  };
  // A stated century c gives the year (c - 1) * 100 + yy: 20 with 1 is 1901, 20 with 100 is 2000,
  // 21 with 23 is 2023. The year of century 100, refused without a century, is valid here.
  for (const auto& [century, yy, want] : centuries) {
    Octets pds(28, 0);
    pds[12] = yy, pds[13] = 1, pds[14] = 1, pds[24] = century;
    const auto d = grib::read_grib1_reference_date(pds);
    ASSERT_TRUE(d) << int(century) << " " << int(yy);
    EXPECT_EQ(year_month_day(floor<days>(*d)).year(), year(want)) << int(century) << " " << int(yy);
  }
  {
    Octets pds(28, 0);
    // With a century the year of century still ends at 100; 101 is refused, not read as the first
    // year of the next century.
    pds[12] = 101, pds[13] = 1, pds[14] = 1, pds[24] = 21;
    EXPECT_FALSE(grib::read_grib1_reference_date(pds));
  }

  // Octet 21, the time range: P1 in two octets (10); a period valid at its end, P2 (2 to 5).
  const std::tuple<std::uint8_t, std::uint8_t, std::uint8_t, int> ranges[] = {
      {0, 6, 12, 6}, {1, 0, 0, 0},     {2, 3, 12, 12},  {3, 0, 24, 24},  {4, 6, 9, 9},
      {5, 0, 3, 3},  {10, 1, 44, 300}, {10, 0, 12, 12}, {113, 6, 12, 6},
  };
  // Range 0 and 113 use P1 and ignore P2 = 12; range 1 stays at the reference time. Range 10 joins
  // both octets: 1 * 256 + 44 = 300 hours.
  for (const auto& [range, p1, p2, hours] : ranges) {
    // The time is worked out from the PDS octets at each call, so they can be changed in place
    // without assembling the message again.
    msg->pds[17] = 1, msg->pds[18] = p1, msg->pds[19] = p2, msg->pds[20] = range;
    t = grib::grib1_valid_time(*msg);
    ASSERT_TRUE(t);
    EXPECT_EQ(*t - (sys_days{2023y / 5 / 1} + 12h), std::chrono::hours(hours)) << int(range);
  }
  // Back to range 0 and P2 = 0, so that only the unit and P1 matter in the loop below.
  msg->pds[19] = 0, msg->pds[20] = 0;

  // Months and years are fixed lengths, 30 days (2592000 s) and 365 days (31536000 s), and not
  // calendar steps.
  const std::pair<std::uint8_t, std::int64_t> units[] = {
      {0, 60}, {2, 86400}, {3, 2592000}, {4, 31536000}, {10, 10800}, {11, 21600}, {12, 43200}, {13, 1}};
  for (const auto& [unit, seconds] : units) {
    // P1 = 2 shows that the unit multiplies the step: two units of 3 are 60 days.
    msg->pds[17] = unit, msg->pds[18] = 2;
    t = grib::grib1_valid_time(*msg);
    ASSERT_TRUE(t);
    EXPECT_EQ(*t - (sys_days{2023y / 5 / 1} + 12h), std::chrono::seconds(2 * seconds)) << int(unit);
  }
  for (std::uint8_t unit : {5, 254}) {
    msg->pds[17] = unit;
    t = grib::grib1_valid_time(*msg);
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().message, "Unsupported time unit: " + std::to_string(unit));
  }

  // Type 100 joins both octets: 0x0352 is 850. Type 112 is a layer with one bound in each octet,
  // and the first, 10, is the value. Type 107 has no edition-2 code and gives 255, yet keeps its
  // value; types 1, 102 and 200 have none.
  const std::tuple<std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::optional<double>> levels[] = {
      {100, 0x03, 0x52, 100, 850.0},  {1, 0, 0, 1, std::nullopt}, {105, 0, 2, 103, 2.0},
      {102, 0, 0, 101, std::nullopt}, {112, 10, 40, 106, 10.0},   {107, 0, 5, 255, 5.0},
      {200, 0, 0, 10, std::nullopt},
  };
  for (const auto& [type, hi, lo, code, value] : levels) {
    msg->pds[9] = type, msg->pds[10] = hi, msg->pds[11] = lo;
    const auto [surface, v] = grib::grib1_first_fixed_surface(*msg);
    EXPECT_EQ(surface, grib::fixed_surface_type_from_code(code)) << int(type);
    EXPECT_EQ(v, value) << int(type);
  }

  // Offset 40 is the local definition number, 49 the member and 50 the ensemble size. A 28-octet
  // PDS ends before them.
  Octets pds(60, 0);
  pds[4] = 98, pds[40] = 1, pds[49] = 5, pds[50] = 51;
  msg->pds = pds;
  EXPECT_EQ(grib::grib1_perturbation_number(*msg), 5);
  EXPECT_EQ(grib::grib1_ensemble_size(*msg), 51);
  // Under another local definition the same octets may mean something else, so neither number is
  // given.
  msg->pds[40] = 2;
  EXPECT_FALSE(grib::grib1_perturbation_number(*msg));
  EXPECT_FALSE(grib::grib1_ensemble_size(*msg));
  // Local octets belong to the centre: definition 1 from centre 7 is not read as ECMWF's.
  msg->pds[40] = 1, msg->pds[4] = 7;
  EXPECT_FALSE(grib::grib1_ensemble_size(*msg));
}

// --- the real samples and reference-made variants ---

using grib_test::expect_reference_values;
using grib_test::reference_variant;

TEST(Grib1RealFiles, RegularLatLonAgreesWithTheReference) {
  GUSTLINE_REQUIRE_DATA(path, "grib/regular_latlon_surface.grib1");
  const auto bytes = grib_test::read_file(path.string());
  expect_reference_values(bytes);
  const auto msg = grib::read_grib1_message(bytes);
  ASSERT_TRUE(msg);
  const auto& ll = std::get<grib::Grib1LatLon>(*msg->gds);
  // reference_key gives text, so the counts are turned into text and the angles below into
  // numbers.
  EXPECT_EQ(std::to_string(ll.ni), grib_test::reference_key(bytes, "Ni"));
  EXPECT_EQ(std::to_string(ll.nj), grib_test::reference_key(bytes, "Nj"));
  EXPECT_EQ(ll.la1, std::stod(grib_test::reference_key(bytes, "latitudeOfFirstGridPointInDegrees")));
  EXPECT_EQ(ll.lo2, std::stod(grib_test::reference_key(bytes, "longitudeOfLastGridPointInDegrees")));
  const auto t = grib::grib1_valid_time(*msg);
  ASSERT_TRUE(t);
  const auto day = std::chrono::floor<std::chrono::days>(*t);
  const std::chrono::year_month_day ymd(day);
  // The date as one number, like the key: 2023-05-01 is 2023 * 10000 + 5 * 100 + 1 = 20230501.
  const std::string date =
      std::to_string(int(ymd.year()) * 10000 + unsigned(ymd.month()) * 100 + unsigned(ymd.day()));
  EXPECT_EQ(date, grib_test::reference_key(bytes, "validityDate"));

  // Bit-mapped, constant and ensemble variants made by the reference.
  expect_reference_values(reference_variant(bytes, {}, {0, 1, 7, 100, 101, 102}));
  // reference_variant sets the keys in this order. The local definition comes first because it
  // brings in the octets that the other two keys write.
  const auto ens = reference_variant(
      bytes, {{"localDefinitionNumber", 1}, {"number", 5}, {"numberOfForecastsInEnsemble", 51}});
  const auto emsg = grib::read_grib1_message(ens);
  ASSERT_TRUE(emsg);
  EXPECT_EQ(grib::grib1_perturbation_number(*emsg), 5);
  EXPECT_EQ(grib::grib1_ensemble_size(*emsg), 51);
  expect_reference_values(ens);
}

// Grids of other projections decode their points as the reference does, and
// their valid times are the reference's: the CMC polar stereographic field
// (P1 in two octets, time range 10) is valid at 12Z, not 00Z, and the 1901
// climatology keeps its century.
TEST(Grib1RealFiles, ProjectedAndRotatedGridsAgreeWithTheReference) {
  struct Case {
    const char* file;
    std::uint8_t type;
  };
  for (const auto& [file, type] :
       {Case{"grib/CMC_reg_WIND_ISBL_300_ps60km_2010052400_P012.grib", 5}, Case{"grib/rotated_ll.grib1", 10},
        Case{"grib/cl00010000_ecoclimap_rot.grib1", 10}}) {
    GUSTLINE_REQUIRE_DATA(path, file);
    SCOPED_TRACE(file);
    const auto whole = grib_test::read_file(path.string());
    // Each message of the file is checked by itself and copied into octets of its own, as the
    // helpers take a whole vector.
    const auto messages = grib_test::split_messages(whole);
    ASSERT_FALSE(messages.empty());
    for (const auto m : messages) {
      const Octets bytes(m.begin(), m.end());
      expect_reference_values(bytes);
      const auto msg = grib::read_grib1_message(bytes);
      ASSERT_TRUE(msg && msg->gds);
      const auto& grid = std::get<grib::Grib1OtherGrid>(*msg->gds);
      EXPECT_EQ(grid.type, type);
      EXPECT_EQ(std::to_string(grid.ni * grid.nj), grib_test::reference_key(bytes, "numberOfPoints"));
      const auto t = grib::grib1_valid_time(*msg);
      ASSERT_TRUE(t) << t.error().message;
      EXPECT_EQ(fmt::format("{:%Y%m%d}", *t), grib_test::reference_key(bytes, "validityDate"));
      // The key is a plain number, so stoi drops the leading zeros: "0600" becomes 600 and "0000"
      // becomes 0.
      EXPECT_EQ(std::to_string(std::stoi(fmt::format("{:%H%M}", *t))),
                grib_test::reference_key(bytes, "validityTime"));
    }
  }
}

// Reading succeeds, because the sections are well formed; unpacking fails, because spectral
// coefficients lie on no grid of Ni by Nj points.
TEST(Grib1RealFiles, SpectralFieldsHaveNoGridDimensions) {
  GUSTLINE_REQUIRE_DATA(path, "grib/spherical_pressure_level.grib1");
  const auto bytes = grib_test::read_file(path.string());
  const auto msg = grib::read_grib1_message(bytes);
  ASSERT_TRUE(msg);
  const auto v = grib::unpack_grib1_values(*msg);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().message, "Grid dimensions not available");
}

}  // namespace
