// The section walk, the message operations and the assembly of values.
#include <gtest/gtest.h>

#include <cmath>

#include "builders.hpp"
#include "grib/message.hpp"
#include "grib/sections/section.hpp"

namespace {

using grib::GribError;
using grib_test::Octets;
using grib_test::SectionBuilder;
namespace w = test_support::grib2;

// Compared as a whole GribError, so a test that uses it pins both the kind and the exact wording
// of the text.
GribError message_msg_error(std::string text) {
  return GribError{GribError::Kind::MessageError, std::move(text)};
}

// Takes the sections in the order they are to stand in the message. Leaving one out or repeating
// one in the list is how the tests make incomplete and multi-field messages.
Octets build(const std::vector<Octets>& sections, std::uint8_t discipline = 0) {
  return w::message(discipline, sections);
}

// The returned message refers to the octets of `bytes`, so the buffer has to outlive it. Passing
// build(...) directly works only while the message is used within the same full expression, where
// the temporary is still alive; a test that keeps the message for later statements gives the
// buffer a name first.
grib::GribMessage message_open(const Octets& bytes) {
  auto m = grib::read_grib_message(bytes);
  EXPECT_TRUE(m);
  return *m;
}

TEST(ReadMessage, NeedsMoreThanTheIndicatorSection) {
  // Sixteen octets: the magic, two reserved octets, discipline 0, edition 2 at index 7, then the
  // total length 16 as eight big-endian octets. This is a bare indicator section with nothing
  // after it, which is refused.
  Octets b = {'G', 'R', 'I', 'B', 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 16};
  EXPECT_FALSE(grib::read_grib_message(b));
  // One more octet is enough to open the message, although the total length field still says 16.
  b.push_back(0);
  EXPECT_TRUE(grib::read_grib_message(b));
  b[7] = 3;
  EXPECT_FALSE(grib::read_grib_message(b));
  b[7] = 2;
  b[0] = 'X';
  EXPECT_FALSE(grib::read_grib_message(b));
  // The magic alone: the size has to be tested before the edition at index 7 is looked at.
  EXPECT_FALSE(grib::read_grib_message(Octets{'G', 'R', 'I', 'B'}));
}

TEST(SectionReaders, LengthAndNumber) {
  const Octets b = build(grib_test::small_parts().all());
  // Offset 0 is a special case. The indicator section starts with "GRIB" where the other sections
  // have their length, so its length 16 and number 0 cannot be read from the usual octets.
  EXPECT_EQ(grib::section_length(b, 0), 16u);
  EXPECT_EQ(grib::section_number(b, 0), 0u);
  // Section 1 follows directly at offset 16, and its first four octets give the length 21.
  EXPECT_EQ(grib::section_length(b, 16), 21u);
  EXPECT_EQ(grib::section_number(b, 16), 1u);
  // A section number is the fifth octet of its section. At size - 4 only the four octets of the
  // end section remain, so there is no fifth octet to read.
  EXPECT_EQ(grib::section_number(b, b.size() - 4), std::nullopt);  // fewer than five octets left
  EXPECT_EQ(grib::section_number(b, b.size() + 10), std::nullopt);
}

TEST(UnpackValues, SmallMessageDecodes) {
  const Octets b = build(grib_test::small_parts(4).all());
  const auto v = grib::unpack_message_values(message_open(b));
  ASSERT_TRUE(v) << grib::describe(v.error());
  EXPECT_EQ(*v, (std::vector<double>{270, 271, 272, 273}));
}

TEST(UnpackValues, ErrorsComeInTheOrderOfTheChecks) {
  const auto p = grib_test::small_parts();
  // Each case is an otherwise complete message with one section left out or, in the third case,
  // one section altered. The error has to name that section.
  struct Case {
    std::vector<Octets> sections;
    std::string error;
  };
  // Index 10 is the low octet of the data representation template number, so section 5 is still
  // found but now names template 5.50, which is not unpacked here.
  Octets s5_unknown = p.s5;
  s5_unknown[10] = 50;
  const Case cases[] = {
      {{p.s1, p.s3, p.s4, p.s5, p.s6}, "Data section not found when reading message data"},
      {{p.s1, p.s3, p.s4, p.s6, p.s7}, "Data representation section not found when reading message data"},
      {{p.s1, p.s3, p.s4, s5_unknown, p.s6, p.s7}, "Failed to unpack the data representation template"},
      {{p.s1, p.s3, p.s4, p.s5, p.s7}, "Bitmap section not found when reading message data"},
      {{p.s1, p.s4, p.s5, p.s6, p.s7}, "Grid definition section not found when reading message data"},
  };
  for (const Case& c : cases) {
    const auto v = grib::unpack_message_values(message_open(build(c.sections)));
    ASSERT_FALSE(v) << c.error;
    EXPECT_EQ(v.error(), message_msg_error(c.error));
  }
}

// A length of 0 would leave the walk at the same offset for good, so it has to stop there.
// Sections 5, 6 and 7 are then all out of reach, and the error names the data section because that
// one is looked for first.
TEST(SectionWalk, ZeroLengthSectionEndsTheWalk) {
  auto p = grib_test::small_parts();
  Octets zero = p.s4;
  // The first four octets are the big-endian section length; the number in the fifth octet stays
  // 4.
  zero[0] = zero[1] = zero[2] = zero[3] = 0;
  const Octets b = build({p.s1, p.s3, zero, p.s5, p.s6, p.s7});
  const auto v = grib::unpack_message_values(message_open(b));
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error(), message_msg_error("Data section not found when reading message data"));
}

TEST(SectionWalk, NumberAboveEightHidesTheRest) {
  auto p = grib_test::small_parts();
  // An eight-octet section numbered 9 stands before section 4. Its length is valid and could be
  // stepped over, but the number ends the walk, so the product section behind it counts as absent.
  const Octets b = build({p.s1, p.s3, SectionBuilder(8, 9), p.s4, p.s5, p.s6, p.s7});
  EXPECT_EQ(grib::message_product_template(message_open(b)).error(),
            message_msg_error("Product definition section not found when reading variable data"));
}

TEST(SectionWalk, SectionReachingTheEndOfTheMessageIsNotVisited) {
  // A data section that ends the buffer, with no end section after it.
  auto p = grib_test::small_parts();
  // Dropping the last four octets removes the end section, and section 7 then ends exactly where
  // the buffer does.
  Octets b = build(p.all());
  b.resize(b.size() - 4);
  // Held in 64 bits because the loop below shifts by up to 56.
  const std::uint64_t total = b.size();
  // Rewrites the total length, big-endian at indices 8 to 15, so that it agrees with the shortened
  // buffer. The error then comes from the section's position and not from a wrong total.
  for (int i = 0; i < 8; ++i) b[8 + i] = static_cast<std::uint8_t>(total >> (56 - 8 * i));
  EXPECT_EQ(grib::unpack_message_values(message_open(b)).error(),
            message_msg_error("Data section not found when reading message data"));
}

// Two messages lie back to back in one buffer, as in a file. The first has no section 6 and the
// second has one, so a walk that ran on past the end section of the first would find the wrong bit
// map and report no error.
TEST(SectionWalk, NeverBorrowsFromTheNextMessage) {
  auto p = grib_test::small_parts(4);
  const Octets first = build({p.s1, p.s3, p.s4, p.s5, p.s7});  // no bit-map section
  // Six points against four in the first message, so a value count shows which message was read.
  const auto q = grib_test::small_parts(6);
  const Octets second = build(q.all());
  Octets both = first;
  both.insert(both.end(), second.begin(), second.end());
  const auto v = grib::unpack_message_values(message_open(both));
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error(), message_msg_error("Bitmap section not found when reading message data"));
  // A total length that overstates the message still ends the walk at its end section.
  Octets overstated = both;
  // The total now covers both messages. It cannot be what stops the walk here, so the end section
  // of the first message has to.
  for (int i = 0; i < 8; ++i) overstated[8 + i] = static_cast<std::uint8_t>(both.size() >> (56 - 8 * i));
  EXPECT_EQ(grib::unpack_message_values(message_open(overstated)).error(),
            message_msg_error("Bitmap section not found when reading message data"));
  // A complete first message sees only its own sections.
  Octets good = build(p.all());
  good.insert(good.end(), second.begin(), second.end());
  const auto values = grib::unpack_message_values(message_open(good));
  ASSERT_TRUE(values);
  EXPECT_EQ(values->size(), 4u);
  // The size is that of the first message alone, not of the buffer it was opened from.
  EXPECT_EQ(grib::message_size(message_open(good)), build(p.all()).size());
}

TEST(Bitmap, SetBitsTakeTheValuesInOrder) {
  // Length 7, section number 6, indicator 0, then one octet of bits. 0xA0 is 1010 0000 with the
  // most significant bit as point 0, so points 0 and 2 are set and take 1.0 and 2.0.
  const Octets s6 = {0, 0, 0, 7, 6, 0, 0xA0};
  const auto out = grib::apply_bitmap(s6, {1.0, 2.0});
  // The output has one entry for each bit in the map, here eight, whatever the number of values.
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[2], 2.0);
  for (int i : {1, 3, 4, 5, 6, 7}) EXPECT_TRUE(std::isnan(out[i])) << i;
  // More set bits than values: the extra points get no value.
  const auto more = grib::apply_bitmap(Octets{0, 0, 0, 7, 6, 0, 0xE0}, {1.0});
  // 0xE0 is 1110 0000: three points are set, the only value goes to point 0, and points 1 and 2
  // become NaN without a read past the end of the values.
  EXPECT_EQ(more[0], 1.0);
  EXPECT_TRUE(std::isnan(more[1]) && std::isnan(more[2]));
  // Six octets hold the header and the indicator but no bits, so the result has no points.
  EXPECT_TRUE(grib::apply_bitmap(Octets{0, 0, 0, 6, 6, 0}, {1.0}).empty());
}

TEST(UnpackValues, FitsTheValuesToThePointCount) {
  // Sections 5 and 7 are replaced together throughout these tests, since section 5 holds the
  // parameters needed to unpack the section 7 made with it.
  auto p = grib_test::small_parts(4);
  // Five values packed, the grid has 2 points: the first two are kept.
  std::tie(p.s5, p.s7) = w::simple_packing(std::vector<double>{1, 2, 3, 4, 5}, 8, 0);
  Octets s3 = p.s3;
  // Index 9 is the low octet of the big-endian point count at indices 6 to 9, which turns 4 points
  // into 2.
  s3[9] = 2;
  auto v = grib::unpack_message_values(message_open(build({p.s1, s3, p.s4, p.s5, p.s6, p.s7})));
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (std::vector<double>{1, 2}));
  // Three values for four points: the missing point is NaN, never a made-up 0.
  std::tie(p.s5, p.s7) = w::simple_packing(std::vector<double>{1, 2, 3}, 8, 0);
  // Uses p.s3, not the altered copy, so the grid is back to four points.
  v = grib::unpack_message_values(message_open(build({p.s1, p.s3, p.s4, p.s5, p.s6, p.s7})));
  ASSERT_TRUE(v);
  ASSERT_EQ(v->size(), 4u);
  EXPECT_EQ((*v)[2], 3);
  EXPECT_TRUE(std::isnan((*v)[3]));
}

TEST(UnpackValues, BitMapIndicators) {
  auto p = grib_test::small_parts(4);
  // Only two values are packed, one for each set bit of the map below. They unpack to points 0 and
  // 3, and points 1 and 2 are masked.
  std::tie(p.s5, p.s7) = w::simple_packing(std::vector<double>{7, 8}, 8, 0);
  const Octets map = w::bitmap({true, false, false, true});
  // 0: the bit map of this section.
  auto v = grib::unpack_message_values(message_open(build({p.s1, p.s3, p.s4, p.s5, map, p.s7})));
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)[0], 7);
  EXPECT_TRUE(std::isnan((*v)[1]));
  EXPECT_EQ((*v)[3], 8);
  // The first bit-map section of a message belongs to its first field; one
  // after it that refers back (254) is the next field's and is not read.
  const Octets again = w::section(6, {254});
  // The map stands before the grid section and the reference after section 5. If the later section
  // 6 were the one consulted, the result would hang on resolving 254.
  v = grib::unpack_message_values(message_open(build({p.s1, map, p.s3, p.s4, p.s5, again, p.s7})));
  ASSERT_TRUE(v);
  EXPECT_TRUE(std::isnan((*v)[1]) && std::isnan((*v)[2]));
  EXPECT_EQ((*v)[3], 8);
}

TEST(UnpackValues, EarlierBitMapIsUsedForIndicator254) {
  auto p = grib_test::small_parts(4);
  std::tie(p.s5, p.s7) = w::simple_packing(std::vector<double>{7, 8}, 8, 0);
  // The body of this section is the single indicator octet 254, with no bits of its own.
  const Octets again = w::section(6, {254});
  // Without any earlier bit map the reference cannot be resolved.
  auto v = grib::unpack_message_values(message_open(build({p.s1, p.s3, p.s4, p.s5, again, p.s7})));
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().kind, GribError::Kind::MessageError);
  // Predefined bit maps are not carried: an error, not a silently unmasked field.
  v = grib::unpack_message_values(message_open(build({p.s1, p.s3, p.s4, p.s5, w::section(6, {5}), p.s7})));
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error(), message_msg_error("Predefined bit map 5 is not supported"));
  // 255: no bit map.
  v = grib::unpack_message_values(message_open(build(p.all())));
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)[0], 7);
  EXPECT_EQ((*v)[1], 8);
}

TEST(UnpackValues, RepeatedFieldsReferToTheLatestBitMapWith254) {
  auto p = grib_test::small_parts(4);
  const auto [s5a, s7a] = w::simple_packing(std::vector<double>{7, 8}, 8, 0);
  const auto [s5b, s7b] = w::simple_packing(std::vector<double>{20, 21}, 8, 0);
  const auto [s5c, s7c] = w::simple_packing(std::vector<double>{30, 31, 32}, 8, 0);
  const auto [s5d, s7d] = w::simple_packing(std::vector<double>{40, 41, 42}, 8, 0);
  // The number of set bits matches the values packed for the fields that use each map: two for a
  // and b, three for c and d.
  const Octets map_a = w::bitmap({true, false, false, true});
  const Octets map_c = w::bitmap({false, true, true, true});
  const Octets again = w::section(6, {254});
  // Field 1 reuses field 0's bit map; field 2 defines a new one, which field 3
  // then reuses; the grid of field 0 stays in force throughout.
  const Octets b = build({p.s1, p.s3, p.s4, s5a, map_a, s7a, p.s4, s5b, again, s7b, p.s4, s5c, map_c, s7c,
                          p.s4, s5d, again, s7d});
  const auto m = message_open(b);
  // Four data sections make four fields, although the message has one grid section and only two
  // bit maps with bits.
  EXPECT_EQ(grib::message_field_count(m), 4u);
  const double nan = std::nan("");
  // Field 3 shows that 254 means the latest map before it: with map_a its values would start at
  // point 0, with map_c they start at point 1.
  const std::vector<std::vector<double>> want = {
      {7, nan, nan, 8}, {20, nan, nan, 21}, {nan, 30, 31, 32}, {nan, 40, 41, 42}};
  for (std::size_t field = 0; field < want.size(); ++field) {
    const auto v = grib::unpack_field_values(m, field);
    ASSERT_TRUE(v) << field << ": " << grib::describe(v.error());
    ASSERT_EQ(v->size(), 4u) << field;
    for (std::size_t i = 0; i < 4; ++i) {
      // NaN compares unequal to itself, so masked points need their own test.
      if (std::isnan(want[field][i]))
        EXPECT_TRUE(std::isnan((*v)[i])) << field << " " << i;
      else
        EXPECT_EQ((*v)[i], want[field][i]) << field << " " << i;
    }
  }
  // Field numbers start at 0, so 4 is one past the last. It is reported as a missing data section.
  EXPECT_EQ(grib::unpack_field_values(m, 4).error(),
            message_msg_error("Data section not found when reading message data"));

  // A second field that repeats its grid reads the new point count.
  Octets s3_two = p.s3;
  // The second field gets a grid section of two points and p.s6, which has no bit map. Its two
  // values must then fill the grid with no NaN, and neither the first grid nor map_a may be
  // carried over.
  s3_two[9] = 2;
  const auto [s5e, s7e] = w::simple_packing(std::vector<double>{50, 51}, 8, 0);
  const Octets two_bytes = build({p.s1, p.s3, p.s4, s5a, map_a, s7a, s3_two, p.s4, s5e, p.s6, s7e});
  const auto two = message_open(two_bytes);
  EXPECT_EQ(*grib::unpack_field_values(two, 1), (std::vector<double>{50, 51}));
  // 254 in the first field with the only bit map after it: nothing earlier to refer to.
  const Octets late_bytes = build({p.s1, p.s3, p.s4, s5a, again, s7a, p.s4, s5b, map_a, s7b});
  const auto late = message_open(late_bytes);
  // The search for an earlier map goes backwards from the field only. Field 1 has its own map and
  // decodes, so a failure in field 0 does not spoil the rest of the message.
  EXPECT_EQ(grib::unpack_field_values(late, 0).error().kind, GribError::Kind::MessageError);
  EXPECT_TRUE(grib::unpack_field_values(late, 1));
}

TEST(MessageOperations, TemplatesOutsideTheSupportedSets) {
  auto p = grib_test::small_parts();
  Octets s4 = p.s4;
  // Index 8 is octet 9 of the section, the low octet of the template number. Plain indices count
  // from 0, while the positions given to SectionBuilder count from 1.
  s4[8] = 15;  // template 4.15
  EXPECT_EQ(grib::message_category(message_open(build({p.s1, p.s3, s4, p.s5, p.s6, p.s7}))).error(),
            message_msg_error("Only HorizontalAnalysisForecast templates are supported at this time"));
  Octets s3 = p.s3;
  // Known but undrawn grids are described by name in the error; 3.77 shows the form for a number
  // that has no name.
  for (const auto& [number, text] :
       {std::pair{90, "grid of template 3.90 (space view) is not drawn"},
        std::pair{41, "grid of template 3.41 (rotated Gaussian) is not drawn"},
        std::pair{77, "grid of template 3.77 is not drawn"}}) {
    // The grid template number is big-endian at indices 12 and 13. The rest of the section stays
    // as it was, so the number alone decides the error.
    s3[12] = 0;
    s3[13] = static_cast<std::uint8_t>(number);
    EXPECT_EQ(grib::message_crs(message_open(build({p.s1, s3, p.s4, p.s5, p.s6, p.s7}))).error(),
              message_msg_error(text));
  }
  EXPECT_EQ(grib::message_crs(message_open(build({p.s1, p.s4, p.s5, p.s6, p.s7}))).error(),
            message_msg_error("Grid definition section not found when reading variable data"));
}

TEST(MessageOperations, ShortSectionsAreErrorsNotReads) {
  auto p = grib_test::small_parts();
  Octets s4 = p.s4;
  s4.resize(30);
  // The length field is shortened along with the section. Otherwise the walk would step into the
  // middle of the next section, and the test would fail for another reason than the short
  // template.
  s4[3] = 30;
  auto r = grib::message_forecast_time(message_open(build({p.s1, p.s3, s4, p.s5, p.s6, p.s7})));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, GribError::Kind::MessageError);
  Octets s3 = p.s3;
  s3.resize(60);
  s3[3] = 60;
  // The kind differs from that of the other short sections: a grid section that is found but too
  // short for its template is reported as a GridTemplateError.
  EXPECT_EQ(grib::message_projector(message_open(build({p.s1, s3, p.s4, p.s5, p.s6, p.s7}))).error().kind,
            GribError::Kind::GridTemplateError);
  Octets s1 = p.s1;
  // Keeps 17 of the 21 octets, which cuts the reference time off before its last fields.
  s1.resize(17);
  s1[3] = 17;
  EXPECT_FALSE(grib::message_reference_date(message_open(build({s1, p.s3, p.s4, p.s5, p.s6, p.s7}))));
  // An empty body leaves only the length and the section number, so there is no indicator octet to
  // read.
  Octets s6 = w::section(6, {});
  EXPECT_FALSE(grib::unpack_message_values(message_open(build({p.s1, p.s3, p.s4, p.s5, s6, p.s7}))));
}

TEST(MessageOperations, ReferenceDateMustExist) {
  auto p = grib_test::small_parts();
  // Month 13, 30 February and hour 24. The year 2024 is a leap year, so 30 February fails for lack
  // of such a day and not for a leap rule; hour 24 is not taken as midnight of the next day.
  for (auto [month, day, hour] : {std::tuple{13, 1, 0}, {2, 30, 0}, {1, 1, 24}}) {
    const auto s1 = w::identification(2024, month, day, hour, 0, 0);
    const auto r = grib::message_reference_date(message_open(build({s1, p.s3, p.s4, p.s5, p.s6, p.s7})));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, GribError::Kind::MessageError);
  }
  EXPECT_EQ(grib::message_reference_date(message_open(build({p.s3, p.s4, p.s5, p.s6, p.s7}))).error(),
            message_msg_error("Identification section not found when reading reference date"));
  const auto ok = grib::message_valid_time(message_open(build(p.all())));
  ASSERT_TRUE(ok);
  // Six hours after the reference time of 12:00.
  EXPECT_EQ(*ok, grib::utc_time(2024, 6, 1, 18, 0, 0));
}

TEST(MessageOperations, DisciplineAndItsName) {
  const auto p = grib_test::small_parts();
  // Code 4 is not in the table and is named "missing", while the local code 209 has a name of its
  // own.
  const std::pair<int, const char*> cases[] = {
      {0, "meteorological"}, {4, "missing"}, {209, "multiradarmultisensor"}, {10, "oceanographic"}};
  for (auto [code, name] : cases) {
    const auto d = grib::message_discipline(message_open(build(p.all(), static_cast<std::uint8_t>(code))));
    ASSERT_TRUE(d);
    EXPECT_EQ(grib::discipline_name(*d), name);
  }
  // An unknown code is folded to 255 in the returned value as well, so the original 4 cannot be
  // recovered from it.
  EXPECT_EQ(static_cast<int>(*grib::message_discipline(message_open(build(p.all(), 4)))), 255);
}

TEST(MessageOperations, ParameterNotInTheTables) {
  auto p = grib_test::small_parts();
  // Category 21 and parameter 7, the pair that the error text repeats.
  p.s4 = w::product_analysis(21, 7, 0, 1, 0);
  EXPECT_EQ(grib::message_parameter_abbrev(message_open(build(p.all()))).error(),
            message_msg_error("This Product and Parameter is currently not supported: (21, 7)"));
}

TEST(GribErrorText, DebuggingForm) {
  EXPECT_EQ(grib::describe(message_msg_error("Grid definition section not found when reading variable data")),
            "MessageError(\"Grid definition section not found when reading variable data\")");
  EXPECT_EQ(grib::describe(GribError{GribError::Kind::JpegError, "a \"q\" \\ b"}),
            "JpegError(\"a \\\"q\\\" \\\\ b\")");
}

}  // namespace
