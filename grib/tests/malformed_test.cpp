// Damaged messages: every decode ends in a value or an error, never in a read
// outside the buffer or an allocation the bytes cannot back. Run under the
// sanitizers, these tests fail on any out-of-bounds access.
#include <gtest/gtest.h>

#include "builders.hpp"
#include "grib/message.hpp"
#include "grib/metadata.hpp"
#include "grib/utils/iter/projection.hpp"
#include "grib1_builders.hpp"
#include "oracle.hpp"
#include "test-support/data.hpp"
#include "test-support/grib_fixtures.hpp"

namespace {

using grib_test::Octets;
namespace w = test_support::grib2;

// Every operation a feed calls. Which of them fail does not matter here; the
// count of values an unpack gives, when it succeeds, is returned.
std::optional<std::size_t> decode_everything(const Octets& bytes) {
  const auto msg = grib::read_grib_message(bytes);
  if (!msg) return std::nullopt;
  const auto values = grib::unpack_message_values(*msg);
  if (const auto md = grib::grib_message_metadata(*msg)) (void)grib::project_grid_latlng(*md);
  (void)grib::message_valid_time(*msg);
  if (!values) return std::nullopt;
  return values->size();
}

// A constant field has no octet per value, so only the grid bounds it: at
// most one value per grid point, and no grid larger than the cap.
TEST(Malformed, ConstantFieldsAreBoundedByTheGrid) {
  auto p = grib_test::small_parts(4);
  const auto unpack = [&](std::uint32_t values, std::uint32_t points) {
    Octets s3 = p.s3;
    for (int i = 0; i < 4; ++i) s3[6 + i] = static_cast<std::uint8_t>(points >> (24 - 8 * i));
    const Octets s5 = grib_test::simple_section5(values, 2.5f, 0, 0, 0);
    return grib::unpack_message_values(
        *grib::read_grib_message(w::message(0, {p.s1, s3, p.s4, s5, p.s6, p.s7})));
  };
  const auto fits = unpack(4, 4);
  ASSERT_TRUE(fits);
  EXPECT_EQ(*fits, std::vector<double>(4, 2.5));
  const auto more = unpack(5, 4);
  ASSERT_FALSE(more);
  EXPECT_EQ(more.error().message, "Constant field of 5 values exceeds the grid's 4 points");
  const std::uint32_t over = (1u << 25) + 1;
  const auto huge = unpack(over, over);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().message, "Constant field of 33554433 values exceeds the limit");
}

TEST(Malformed, PointCountsFarBeyondTheBytes) {
  auto p = grib_test::small_parts();
  Octets s3 = p.s3;
  for (int i = 6; i < 10; ++i) s3[i] = 0xff;  // 4294967295 points
  auto v = grib::unpack_message_values(
      *grib::read_grib_message(w::message(0, {p.s1, s3, p.s4, p.s5, p.s6, p.s7})));
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().kind, grib::GribError::Kind::MessageError);
  // A constant field states its count without any data.
  Octets s5 = grib_test::simple_section5(0xffffffffu, 1.0f, 0, 0, 0);
  v = grib::unpack_message_values(
      *grib::read_grib_message(w::message(0, {p.s1, p.s3, p.s4, s5, p.s6, p.s7})));
  ASSERT_FALSE(v);
  // Grid axes of four thousand million points give no coordinate lists.
  Octets big3 = p.s3;
  for (int i = 30; i < 38; ++i) big3[i] = 0xff;
  const auto md = grib::grib_message_metadata(
      *grib::read_grib_message(w::message(0, {p.s1, big3, p.s4, p.s5, p.s6, p.s7})));
  ASSERT_TRUE(md);
  EXPECT_FALSE(grib::project_grid_latlng(*md));
}

TEST(Malformed, SectionLengthsPastTheBuffer) {
  auto p = grib_test::small_parts();
  Octets b = w::message(0, p.all());
  // Section 3's length field claims far more octets than there are.
  const std::size_t s3_at = 16 + p.s1.size();
  b[s3_at] = 0x7f;
  decode_everything(b);
  EXPECT_FALSE(grib::unpack_message_values(*grib::read_grib_message(b)));
  // A total length below 16 or past the buffer leaves the walk at the buffer's end.
  for (std::uint8_t total : {0, 3, 0xff}) {
    Octets t = w::message(0, p.all());
    for (int i = 8; i < 16; ++i) t[i] = total;
    decode_everything(t);
  }
}

// Truncations and octet changes of real and generated messages of every packing.
TEST(Malformed, DamagedCopiesOfRealMessagesNeverReadOutOfBounds) {
  std::vector<Octets> originals;
  for (const char* f : {"grib/regular_latlon_surface.grib2", "grib/gfs.t12z.pgrbf120.2p5deg.grib2",
                        "grib/flux.grb", "grib/eta.grb", "grib/dspr.temp.bin"}) {
    GUSTLINE_REQUIRE_DATA(path, f);
    const auto bytes = grib_test::read_file(path.string());
    const auto messages = grib_test::split_messages(bytes);
    ASSERT_FALSE(messages.empty()) << f;
    originals.emplace_back(messages[0].begin(), messages[0].end());
  }
  // The generated packings join when the fixture tools are installed.
  if (auto dir = test_support::grib_fixture_dir()) {
    for (const char* f :
         {"reduced_latlon_surface.grid_png.grib2", "reduced_latlon_surface.grid_complex.grib2"}) {
      ASSERT_TRUE(std::filesystem::exists(*dir / f)) << f;
      originals.push_back(grib_test::read_file((*dir / f).string()));
    }
  }
  // Each sample decodes whole before it is damaged, so the damage is what is tested.
  for (const Octets& original : originals) {
    const auto count = decode_everything(original);
    ASSERT_TRUE(count);
    EXPECT_GT(*count, 0u);
  }
  std::uint64_t seed = 99;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return seed >> 33;
  };
  // A damaged copy may decode, but never to more values than a field may hold.
  const auto within_cap = [](std::optional<std::size_t> count) {
    return !count || *count <= grib::kMaxFieldValues;
  };
  for (const Octets& original : originals) {
    // Fewer rounds for the large fields, which take long under the sanitizers.
    const int rounds = original.size() > 100'000 ? 15 : 150;
    // Cut short at random points.
    for (int i = 0; i < rounds / 4; ++i) {
      Octets cut(original.begin(), original.begin() + static_cast<long>(next() % original.size()));
      EXPECT_TRUE(within_cap(decode_everything(cut))) << cut.size();
    }
    // Change octets within the first 200 (where the section headers and
    // templates are) and anywhere else.
    for (int i = 0; i < rounds; ++i) {
      Octets bad = original;
      const int changes = 1 + static_cast<int>(next() % 3);
      for (int c = 0; c < changes; ++c) {
        const std::size_t at =
            (i % 2 == 0) ? next() % std::min<std::size_t>(200, bad.size()) : next() % bad.size();
        bad[at] = static_cast<std::uint8_t>(next());
      }
      EXPECT_TRUE(within_cap(decode_everything(bad)));
    }
  }
}

TEST(Malformed, EditionOneGridsAndDamagedSections) {
  // 65535 x 65535 points of a constant field: refused before anything is allocated.
  auto p = grib_test::small_grib1(0, {});
  (*p.gds)[6] = 0xff, (*p.gds)[7] = 0xff, (*p.gds)[8] = 0xff, (*p.gds)[9] = 0xff;
  const auto v = grib::unpack_message_values(*grib::read_grib_message(grib_test::assemble(p)));
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().message, "Grid of 4294836225 points exceeds the 67108864 values a field may hold");

  GUSTLINE_REQUIRE_DATA(path, "grib/regular_latlon_surface.grib1");
  const Octets bytes = grib_test::read_file(path.string());
  // Every prefix shorter than the stated length gives no message.
  const std::size_t total = std::size_t{bytes.at(4)} << 16 | std::size_t{bytes[5]} << 8 | bytes[6];
  ASSERT_TRUE(grib::read_grib_message(grib::Bytes(bytes).first(total)));
  for (std::size_t n = 0; n < total; ++n) {
    EXPECT_FALSE(grib::read_grib_message(grib::Bytes(bytes).first(n))) << n;
  }
  // Every octet of the sections' headers and the packing fields, damaged both ways.
  for (std::size_t at = 0; at < 150 && at < bytes.size(); ++at) {
    for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xff}, std::uint8_t{0x80}}) {
      Octets damaged = bytes;
      damaged[at] = value;
      decode_everything(damaged);
    }
  }
}

}  // namespace
