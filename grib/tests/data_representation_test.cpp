// Simple packing, complex packing and complex packing with spatial
// differencing, on sections built to show each rule.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <cmath>
#include <limits>

#include "builders.hpp"
#include "grib/templates/data_representation/data_representation_template.hpp"
#include "grib/utils/bits.hpp"
#include "grib/utils/convert.hpp"

namespace {

using grib::BitPayload;
using grib_test::Octets;
namespace w = test_support::grib2;

grib::GribResult<std::vector<double>> data_representation_unpack(const Octets& s5, const Octets& data) {
  auto t = grib::select_data_representation_template(s5);
  if (!t) return grib::message_error("no template");
  return t->unpack_values(BitPayload{data});
}

// The payload of a section 7 (octets 6 on).
Octets payload(const Octets& s7) {
  return Octets(s7.begin() + 5, s7.end());
}

TEST(BitReader, ReadsFieldsAcrossOctetsAndWordEnds) {
  const Octets b = {0b10110011, 0b01011100, 0xff, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9a};
  EXPECT_EQ(grib::read_bits(b, 0, 3), 0b101u);
  EXPECT_EQ(grib::read_bits(b, 3, 7), 0b1001101u);
  EXPECT_EQ(grib::read_bits(b, 16, 8), 0xffu);
  EXPECT_EQ(grib::read_bits(b, 36, 32), 0x23456789u);  // straddles the 8-octet window
  EXPECT_EQ(grib::read_bits(b, 68, 4), 0xau);          // tail, read without a full word
  EXPECT_EQ(grib::read_bits(b, 70, 8), 0b10000000u);   // bits past the end read as zero
}

TEST(FieldReaders, SignMagnitude) {
  EXPECT_EQ(grib::sign_magnitude(0x8003, 16), -3);
  EXPECT_EQ(grib::sign_magnitude(0x8000, 16), 0);
  EXPECT_EQ(grib::sign_magnitude(0x0007, 16), 7);
  EXPECT_EQ(grib::sign_magnitude(0x80000001u, 32), -1);
  EXPECT_EQ(grib::sign_magnitude(0x8005, 16), -5);
  const Octets s = {0x00, 0x00, 0x01, 0xf4};
  EXPECT_EQ(grib::read_be_u32(s, 1), 500u);
  EXPECT_EQ(grib::read_be_u32(s, 2), 0u);  // reaches past the copy
}

TEST(SimplePacking, ConstantFieldReadsNoData) {
  const auto v = data_representation_unpack(grib_test::simple_section5(5, 273.15f, 0, 0, 0), {});
  ASSERT_TRUE(v);
  ASSERT_EQ(v->size(), 5u);
  for (double x : *v) EXPECT_EQ(x, static_cast<double>(273.15f));
}

TEST(SimplePacking, PaddingYieldsAShorterLastValue) {
  // 24 bits at 7 bits each: 1010101 0101010 1111111 and a last value of 3 bits, 000.
  const Octets data = {0b10101010, 0b10101011, 0b11111000};
  const auto v = data_representation_unpack(grib_test::simple_section5(4, 0.0f, 0, 0, 7), data);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (std::vector<double>{85, 42, 127, 0}));
}

TEST(SimplePacking, ScaleFactorsAndReference) {
  const Octets data = {16};
  // E stored 0x8003 is 2^-3 and D stored 0x8002 a factor of 100: (16/8 + 1) * 100.
  auto v = data_representation_unpack(grib_test::simple_section5(1, 1.0f, 0x8003, 0x8002, 8), data);
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)[0], 300.0);
  // A negative reference keeps its sign; a stored 0x8000 is a factor of 1.
  v = data_representation_unpack(grib_test::simple_section5(1, -2.5f, 0x8000, 0x8000, 8), Octets{0});
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)[0], -2.5);
}

TEST(SimplePacking, UnknownTemplateNumbersGiveNoTemplate) {
  for (int n : {1, 4, 50, 43}) {
    Octets s5 = grib_test::simple_section5(1, 0, 0, 0, 8);
    s5[9] = 0;
    s5[10] = static_cast<std::uint8_t>(n);
    EXPECT_EQ(grib::select_data_representation_template(s5), nullptr) << n;
  }
}

TEST(SimplePacking, RejectsWidthsAboveThirtyTwoAndShortSections) {
  auto v = data_representation_unpack(grib_test::simple_section5(1, 0, 0, 0, 33), Octets(8, 0xff));
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().kind, grib::GribError::Kind::DataRepresentationTemplateError);
  Octets short5 = grib_test::simple_section5(1, 0, 0, 0, 8);
  short5.resize(18);
  v = data_representation_unpack(short5, Octets{1});
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().kind, grib::GribError::Kind::DataRepresentationTemplateError);
}

TEST(SimplePacking, WideValuesMatchAPlainBitByBitReading) {
  // 32-bit and odd widths straddling every octet position, fast and tail paths.
  for (unsigned b : {1u, 3u, 12u, 17u, 25u, 31u, 32u}) {
    std::vector<double> truth;
    w::BitWriter bw;
    std::uint64_t seed = 7;
    for (int i = 0; i < 37; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      const std::uint64_t x = (seed >> 20) & ((std::uint64_t{1} << b) - 1);
      bw.put(x, b);
      truth.push_back(static_cast<double>(x));
    }
    const Octets data = bw.bytes();
    auto v = data_representation_unpack(grib_test::simple_section5(37, 0, 0, 0, b), data);
    ASSERT_TRUE(v);
    v->resize(37);  // drop the value of the padding bits
    EXPECT_EQ(*v, truth) << b;
  }
}

// Template 5.3 of one group: order 1, K = 2, h1 = 100, minimum = -3, width 2, X1 = 1.
std::pair<Octets, Octets> example(std::vector<std::uint32_t> raw, unsigned m) {
  return w::complex_packing(
      {{1, 2, std::move(raw)}}, {.reference_bits = 8},
      w::SpatialDescriptors{
          .order = 1, .extra_octets = 2, .h1 = 100, .minimum = -3, .missing_management = m});
}

TEST(SpatialDifferencing, FirstOrderRebuildsFromTheFirstValue) {
  const auto [s5, s7] = example({0, 1, 2, 0}, 0);
  const auto v = data_representation_unpack(s5, payload(s7));
  ASSERT_TRUE(v) << grib::describe(v.error());
  EXPECT_EQ(*v, (std::vector<double>{100, 99, 99, 97}));
}

TEST(SpatialDifferencing, MissingValueTakesNoPartInTheDifferences) {
  const auto [s5, s7] = example({0, 1, 3, 0}, 1);
  const auto v = data_representation_unpack(s5, payload(s7));
  ASSERT_TRUE(v);
  ASSERT_EQ(v->size(), 4u);
  EXPECT_EQ((*v)[0], 100);
  EXPECT_EQ((*v)[1], 99);
  EXPECT_TRUE(std::isnan((*v)[2]));
  EXPECT_EQ((*v)[3], 97);
  // Without missing value management the same code is a value: 99 + 4 - 3.
  const auto [t5, t7] = example({0, 1, 3, 0}, 0);
  EXPECT_EQ((*data_representation_unpack(t5, payload(t7)))[2], 100);
}

TEST(SpatialDifferencing, SecondaryMissingCodeNeedsManagementTwo) {
  // Raw 2 = 2^2 - 2, the secondary code.
  for (unsigned m : {1u, 2u}) {
    const auto [s5, s7] = example({0, 2, 0}, m);
    const auto v = data_representation_unpack(s5, payload(s7));
    ASSERT_TRUE(v);
    EXPECT_EQ(std::isnan((*v)[1]), m == 2) << m;
  }
}

TEST(SpatialDifferencing, ZeroWidthGroupOfAllOnesIsARunOfMissingValues) {
  const std::vector<w::ComplexGroup> groups = {{0, 2, {0, 1}}, {255, 0, {0, 0, 0}}, {5, 0, {0, 0}}};
  for (unsigned m : {0u, 1u}) {
    const auto [s5, s7] = w::complex_packing(
        groups, {.reference_bits = 8},
        w::SpatialDescriptors{
            .order = 1, .extra_octets = 2, .h1 = 10, .minimum = 0, .missing_management = m});
    const auto v = data_representation_unpack(s5, payload(s7));
    ASSERT_TRUE(v);
    ASSERT_EQ(v->size(), 7u);
    if (m == 1) {
      for (int i = 2; i < 5; ++i) EXPECT_TRUE(std::isnan((*v)[i])) << i;
      EXPECT_EQ((*v)[5], 11 + 5);  // rebuilt from 11, the last value before the run
    } else {
      EXPECT_EQ((*v)[2], 11 + 255);  // a run of equal differences
      EXPECT_EQ((*v)[4], 11 + 3 * 255);
    }
  }
}

TEST(SpatialDifferencing, SecondOrderAndUndefinedOrders) {
  // d: h1 = 10, h2 = 12, then d + min + 2 p1 - p2 with min = 1: 1+1+24-10 = 16, 0+1+32-12 = 21.
  for (unsigned order : {0u, 2u, 3u}) {
    const auto [s5, s7] = w::complex_packing(
        {{0, 2, {0, 0, 1, 0}}}, {.reference_bits = 8},
        w::SpatialDescriptors{.order = order, .extra_octets = 1, .h1 = 10, .h2 = 12, .minimum = 1});
    const auto v = data_representation_unpack(s5, payload(s7));
    if (order == 2) {
      ASSERT_TRUE(v);
      EXPECT_EQ(*v, (std::vector<double>{10, 12, 16, 21}));
      continue;
    }
    // No table defines the other orders: which values the differences stand for is unknown.
    ASSERT_FALSE(v) << order;
    EXPECT_EQ(v.error(), (grib::GribError{grib::GribError::Kind::DataRepresentationTemplateError,
                                          fmt::format("Order of spatial differencing {} is not a defined "
                                                      "code (1 or 2)",
                                                      order)}));
  }
}

TEST(SpatialDifferencing, DescriptorSignAndWrappingArithmetic) {
  // h1 = -5 (0x8005 in K = 2 octets); a huge minimum makes the 32-bit sums
  // wrap, which must be well defined.
  const auto [s5, s7] = w::complex_packing(
      {{0, 1, {0, 1, 1}}}, {.reference_bits = 8},
      w::SpatialDescriptors{.order = 1, .extra_octets = 4, .h1 = -5, .minimum = 0x7fffffff});
  const auto v = data_representation_unpack(s5, payload(s7));
  ASSERT_TRUE(v);
  const std::int32_t v1 = static_cast<std::int32_t>(1u + 0x7fffffffu + static_cast<std::uint32_t>(-5));
  const std::int32_t v2 = static_cast<std::int32_t>(1u + 0x7fffffffu + static_cast<std::uint32_t>(v1));
  EXPECT_EQ(*v, (std::vector<double>{-5, static_cast<double>(v1), static_cast<double>(v2)}));
}

TEST(SpatialDifferencing, UnreadableDescriptorSizes) {
  for (unsigned k : {0u, 5u}) {
    auto [s5, s7] = example({0, 1}, 0);
    s5[48] = static_cast<std::uint8_t>(k);
    const auto v = data_representation_unpack(s5, payload(s7));
    ASSERT_FALSE(v) << k;
    EXPECT_EQ(v.error().kind, grib::GribError::Kind::DataRepresentationTemplateError);
  }
}

TEST(ComplexPacking, GroupsWithTheirReferencesWidthsAndLengths) {
  const auto [s5, s7] = w::complex_packing({{10, 3, {1, 7}}, {20, 0, {0, 0, 0}}, {30, 4, {15}}},
                                           {.reference_bits = 5, .reference = 0.5f}, std::nullopt);
  const auto v = data_representation_unpack(s5, payload(s7));
  ASSERT_TRUE(v) << grib::describe(v.error());
  EXPECT_EQ(*v, (std::vector<double>{11.5, 17.5, 20.5, 20.5, 20.5, 45.5}));
}

TEST(ComplexPacking, WidthFieldOfZeroBitsGivesEveryGroupTheReferenceWidth) {
  const auto [s5, s7] =
      w::complex_packing({{0, 3, {5, 6}}, {1, 3, {7}}},
                         {.reference_bits = 2, .width_reference = 3, .width_bits = 0}, std::nullopt);
  EXPECT_EQ(s5[36], 0);  // octet 37
  const auto v = data_representation_unpack(s5, payload(s7));
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (std::vector<double>{5, 6, 8}));
}

TEST(ComplexPacking, LastGroupTakesTheTrueLength) {
  // The scaled length of the last group says 3, octets 43-46 say 1.
  auto [s5, s7] = w::complex_packing({{0, 4, {1, 2}}, {0, 4, {3, 4, 5}}},
                                     {.reference_bits = 1, .last_length = 1}, std::nullopt);
  const auto v = data_representation_unpack(s5, payload(s7));
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (std::vector<double>{1, 2, 3}));
}

TEST(ComplexPacking, BlocksArePaddedToWholeOctets) {
  // Three groups of 3-bit references: 9 bits, so the width block starts 16 bits in.
  const auto [s5, s7] =
      w::complex_packing({{1, 1, {1}}, {2, 1, {0}}, {3, 1, {1}}}, {.reference_bits = 3}, std::nullopt);
  const auto v = data_representation_unpack(s5, payload(s7));
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (std::vector<double>{2, 2, 4}));
}

TEST(ComplexPacking, NoGroupsGiveNoValues) {
  const auto [s5, s7] = w::complex_packing({}, {}, std::nullopt);
  const auto v = data_representation_unpack(s5, payload(s7));
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->empty());
}

TEST(ComplexPacking, MalformedGroupsAreRefused) {
  const auto [s5, s7] = w::complex_packing({{0, 8, {1, 2, 3, 4}}}, {.reference_bits = 8}, std::nullopt);
  struct Case {
    const char* what;
    std::size_t octet;  // WMO octet of section 5 to change
    std::uint32_t value;
    int width;  // octets of the field
  };
  const Case cases[] = {
      {"group reference width above 32", 20, 33, 1},
      {"group width field above 32", 37, 40, 1},
      {"group length field above 32", 47, 33, 1},
      {"group width above 32", 36, 30, 1},  // reference width 30 + stored 8
      {"group count far beyond the data", 32, 0x7fffffff, 4},
      {"group count beyond the limit", 32, 0xffffffff, 4},
      {"last group longer than the data", 43, 1000, 4},
      {"group length beyond every limit", 43, 0xffffffff, 4},
  };
  for (const Case& c : cases) {
    Octets bad = s5;
    for (int i = 0; i < c.width; ++i)
      bad[c.octet - 1 + i] = static_cast<std::uint8_t>(c.value >> (8 * (c.width - 1 - i)));
    const auto v = data_representation_unpack(bad, payload(s7));
    ASSERT_FALSE(v) << c.what;
    EXPECT_EQ(v.error().kind, grib::GribError::Kind::DataRepresentationTemplateError) << c.what;
  }
  Octets short5 = s5;
  short5.resize(40);
  EXPECT_FALSE(data_representation_unpack(short5, payload(s7)));
}

TEST(ComplexPacking, ZeroWidthGroupsCannotAnnounceUnboundedValues) {
  // A zero-width group costs no data bits; its length alone must not allocate.
  const auto [s5, s7] =
      w::complex_packing({{1, 0, {}}}, {.reference_bits = 8, .last_length = 0xfffffff0u}, std::nullopt);
  const auto v = data_representation_unpack(s5, payload(s7));
  ASSERT_FALSE(v);
}

}  // namespace
