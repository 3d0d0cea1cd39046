#include "dezova/products/tdwr.hpp"

#include <gtest/gtest.h>

#include "level3_test_util.hpp"
#include "test-support/level3_writer.hpp"

namespace {

using dezova::fetch_tdwr_product;
using dezova::parse_tdwr_key_number;
using radar_archive::MomentValue;

// A TDWR tilt laid out as the bucket holds it: a digital radial array of 150 m
// gates, minimum and increment in thresholds 0 and 1 (tenths).
test_support::Level3Writer tdwr_tilt(std::int16_t minimum_tenths, std::int16_t increment_tenths,
                                     std::uint16_t first_bin = 2) {
  test_support::Level3Writer w;
  w.wmo_header = "SDUS52 KMLB 071201\r\r\nTZ0MCO\r\r\n";
  w.prod_code = 180;
  w.lat_milli = 28344;
  w.lon_milli = -81326;
  w.elevation_tenths = 3;
  // The thresholds are unsigned halfwords, so a negative minimum is kept as its two's complement:
  // -300 is stored as 65236.
  w.thresholds[0] = static_cast<std::uint16_t>(minimum_tenths);
  w.thresholds[1] = static_cast<std::uint16_t>(increment_tenths);
  // Angles are in tenths of a degree: the radials start at 10.5, 11.5 and 0.1. The second is 0.9
  // wide and the third has three gates instead of six, which lets the tests tell a radial's own
  // values from shared ones.
  w.layers = {test_support::radial_packet(
      first_bin, 6,
      {{105, 10, {0, 1, 2, 62, 100, 255}}, {115, 9, {2, 2, 2, 2, 2, 2}}, {1, 10, {62, 62, 62}}})};
  return w;
}

std::string tdwr_bytes_of(const test_support::Level3Writer& w) {
  const auto b = w.build();
  return std::string(b.begin(), b.end());
}

TEST(TdwrTilt, RadialsOfTheModelFromTheProduct) {
  const auto product = level3_test::parse(tdwr_bytes_of(tdwr_tilt(-300, 5)));
  // The arguments after the product choose reflectivity (false) or velocity (true), then give the
  // elevation number and the gate length in metres.
  const auto radials = dezova::tdwr_radials(product, false, 1, 150);
  ASSERT_TRUE(radials);
  ASSERT_EQ(radials->size(), 3u);
  const auto& r0 = (*radials)[0];
  ASSERT_TRUE(r0.reflectivity);
  // One product carries one moment, so the other six stay empty.
  EXPECT_FALSE(r0.velocity || r0.spectrum_width || r0.differential_reflectivity || r0.differential_phase ||
               r0.correlation_coefficient || r0.specific_differential_phase);
  const auto& m = *r0.reflectivity;
  EXPECT_EQ(m.values, (std::vector<std::uint8_t>{0, 1, 2, 62, 100, 255}));
  EXPECT_EQ(m.gate_count, 6);
  // The scale is the inverse of the increment, 1 / 0.5. A value is (code - offset) / scale and
  // code 2 has to give -30, so the offset is 2 + 30 * 2 = 62.
  EXPECT_FLOAT_EQ(m.scale, 2.0f);
  EXPECT_FLOAT_EQ(m.offset, 62.0f);
  // The first bin is 2, and 2 * 150 m is 300 m.
  EXPECT_EQ(m.first_gate_range_m, 300);
  EXPECT_EQ(m.gate_interval_m, 150);
  EXPECT_EQ(m.word_size_bits, 8);
  // Level 2 stands for the minimum, 62 for zero; 0 and 1 keep their meanings.
  EXPECT_EQ(radar_archive::moment_code_value(m, 2), (MomentValue{MomentValue::Kind::Value, -30.0f}));
  EXPECT_EQ(radar_archive::moment_code_value(m, 62), (MomentValue{MomentValue::Kind::Value, 0.0f}));
  EXPECT_EQ(radar_archive::moment_code_value(m, 0).kind, MomentValue::Kind::BelowThreshold);
  EXPECT_EQ(radar_archive::moment_code_value(m, 1).kind, MomentValue::Kind::RangeFolded);

  EXPECT_FLOAT_EQ(r0.azimuth_deg, 10.5f);
  EXPECT_EQ(r0.collection_time_ms, 0);
  EXPECT_FLOAT_EQ(r0.elevation_deg, 0.3f);
  EXPECT_EQ(r0.radial_status.kind, radar_archive::RadialStatusKind::VolumeStart);
  EXPECT_EQ(r0.radial_status.code, 3);
  EXPECT_EQ(r0.elevation_number, 1);
  for (std::size_t i = 0; i < 3; ++i) {
    // Azimuth numbers count from 0 in the order of the packet, not by angle: the radial at 0.1
    // degrees is number 2.
    EXPECT_EQ((*radials)[i].azimuth_number, i);
    EXPECT_FLOAT_EQ((*radials)[i].azimuth_spacing_deg, 1.0f);  // the first radial's, for all
  }
  EXPECT_FLOAT_EQ((*radials)[2].azimuth_deg, 0.1f);
  // The gate count is that of the radial itself; short radials are not padded to the packet's six
  // bins.
  EXPECT_EQ((*radials)[2].reflectivity->gate_count, 3);

  // The same product gives velocity when the flag is true, so the caller decides the moment, and
  // the elevation number is passed through as given.
  const auto velocity = dezova::tdwr_radials(product, true, 4, 150);
  ASSERT_TRUE(velocity);
  EXPECT_TRUE((*velocity)[0].velocity);
  EXPECT_FALSE((*velocity)[0].reflectivity);
  EXPECT_EQ((*velocity)[0].elevation_number, 4);
}

TEST(TdwrTilt, NoRadialsWithoutIncrementElevationOrData) {
  // With an increment of 0 there is no scale, as it would be 1 / 0.
  EXPECT_FALSE(dezova::tdwr_radials(level3_test::parse(tdwr_bytes_of(tdwr_tilt(-300, 0))), false, 1, 150));
  auto flat = tdwr_tilt(-300, 5);
  flat.elevation_number = 0;  // no elevation-based product
  EXPECT_FALSE(dezova::tdwr_radials(level3_test::parse(tdwr_bytes_of(flat)), false, 1, 150));
  auto empty = tdwr_tilt(-300, 5);
  // A radial packet without radials and, below, a product without any layer both count as no data.
  empty.layers = {test_support::radial_packet(0, 6, {})};
  EXPECT_FALSE(dezova::tdwr_radials(level3_test::parse(tdwr_bytes_of(empty)), false, 1, 150));
  empty.layers.clear();
  EXPECT_FALSE(dezova::tdwr_radials(level3_test::parse(tdwr_bytes_of(empty)), false, 1, 150));
  // The first gate's range is kept in 16 bits, as the model stores it.
  const auto far =
      dezova::tdwr_radials(level3_test::parse(tdwr_bytes_of(tdwr_tilt(-300, 5, 500))), false, 1, 150);
  // 500 * 150 is 75000, which wraps to 9464 in 16 bits.
  EXPECT_EQ((*far)[0].reflectivity->first_gate_range_m, static_cast<std::uint16_t>(500 * 150));
  const auto farthest =
      dezova::tdwr_radials(level3_test::parse(tdwr_bytes_of(tdwr_tilt(-300, 5, 65535))), false, 1, 65535);
  // The product 4294836225 does not fit a signed 32-bit int, so it has to be formed in an unsigned
  // or wider type before it is cut to 16 bits.
  EXPECT_EQ((*farthest)[0].reflectivity->first_gate_range_m, 1);  // 65535 * 65535 modulo 2^16
}

TEST(TdwrTilt, FetchesTheNewestObjectOfThePrefix) {
  level3_test::Level3Services s;
  s.put_object("MCO_TV1_2024_05_07_11_58_02", tdwr_bytes_of(tdwr_tilt(-800, 10)));
  // The two TV1 tilts have different thresholds, so the scale shows which one was decoded: 1 for
  // the older, 2 for this one. The TZ1 key below is later still but lies outside the prefix.
  s.put_object("MCO_TV1_2024_05_07_12_07_59", tdwr_bytes_of(tdwr_tilt(-640, 5)));
  s.put_object("MCO_TZ1_2024_05_07_12_08_30", tdwr_bytes_of(tdwr_tilt(-300, 5)));
  const auto tilt = fetch_tdwr_product(s.client(), "MCO_TV1_2024_05_07", "TV1", 4, 150);
  ASSERT_TRUE(tilt);
  EXPECT_EQ(tilt->key, "MCO_TV1_2024_05_07_12_07_59");
  EXPECT_EQ(tilt->index, 4u);
  // The elevation number is the tilt index plus one.
  EXPECT_EQ(tilt->elevation_number, 5);
  ASSERT_TRUE(tilt->radar_radials);
  const auto& first = tilt->radar_radials->front();
  // Both products come from the same builder with the same product code, so it is the name, TV1 or
  // TZ1, that decides between velocity and reflectivity.
  ASSERT_TRUE(first.velocity);
  EXPECT_FALSE(first.reflectivity);
  EXPECT_FLOAT_EQ(first.velocity->scale, 2.0f);
  // The minimum is -64 and the increment 0.5, so the offset is 2 + 128 = 130.
  EXPECT_FLOAT_EQ(first.velocity->offset, 2.0f + 64.0f / 0.5f);
  EXPECT_EQ(first.elevation_number, 5);

  const auto z = fetch_tdwr_product(s.client(), "MCO_TZ1_2024_05_07", "TZ1", 1, 150);
  ASSERT_TRUE(z && z->radar_radials);
  EXPECT_TRUE(z->radar_radials->front().reflectivity);
  EXPECT_FALSE(z->radar_radials->front().velocity);

  // A product without an increment keeps its key and numbers.
  s.put_object("MCO_TZ2_2024_05_07_12_09_00", tdwr_bytes_of(tdwr_tilt(-300, 0)));
  const auto flat = fetch_tdwr_product(s.client(), "MCO_TZ2_2024_05_07", "TZ2", 2, 150);
  ASSERT_TRUE(flat);
  // The object was found and parsed, so the result exists; just its radials are absent, and
  // callers have to check for them separately.
  EXPECT_FALSE(flat->radar_radials);
  EXPECT_EQ(flat->key, "MCO_TZ2_2024_05_07_12_09_00");
  EXPECT_EQ(flat->elevation_number, 3);
}

TEST(TdwrTilt, FailuresAreAbsentWithOneWarningForABadProduct) {
  level3_test::Level3Services s;
  // Two bytes follow the text header, which is where the "have 2" of the warning below comes from.
  s.put_object("MCO_TZ0_2024_05_07_12_00_00", "SDUS52 KMLB 071201\r\r\nTZ0MCO\r\r\n\x01\x02");
  s.put_failing_object("MCO_TV0_2024_05_07_12_00_00", 404);
  // The capture has to exist before the fetches whose warnings it counts.
  level3_test::LogCapture log;
  EXPECT_FALSE(fetch_tdwr_product(s.client(), "MCO_TZ0_2024_05_07", "TZ0", 0, 150));
  EXPECT_EQ(log.count({"WARN", "dezova::tdwr",
                       "tdwr decode MCO_TZ0_2024_05_07_12_00_00: message too short: need 18 bytes at message "
                       "header block, have 2"}),
            1u);
  EXPECT_FALSE(fetch_tdwr_product(s.client(), "MCO_TV0_2024_05_07", "TV0", 3, 150));
  EXPECT_FALSE(fetch_tdwr_product(s.client(), "MCO_TZ1_2024_05_07", "TZ1", 1, 150));
  // The count is still one, so neither the 404 nor the prefix without objects added a warning.
  EXPECT_EQ(log.count({"WARN"}), 1u);
}

TEST(TdwrTilt, KeyNumbers) {
  const std::vector<std::string_view> key = {"MCO", "TV1", "2024", "05", "07", "12", "07", "+59"};
  EXPECT_EQ(parse_tdwr_key_number(key, key.size(), 6), 7u);
  EXPECT_EQ(parse_tdwr_key_number(key, key.size(), 7), 59u);
  EXPECT_EQ(parse_tdwr_key_number(key, key.size(), 0), std::nullopt);  // "MCO"
  EXPECT_EQ(parse_tdwr_key_number(key, key.size(), 2), 2024u);
  // Rejected are a minus, a sign without digits, trailing letters, an empty field and a leading
  // space. 4294967296 is one more than 32 bits hold, and the last number does not fit 64 bits
  // either.
  for (std::string_view bad : {"-1", "+", "5a", "", " 5", "4294967296", "99999999999999999999"}) {
    const std::vector<std::string_view> f = {"A", "B", "C", "D", "E", "F", "G", bad};
    EXPECT_EQ(parse_tdwr_key_number(f, f.size(), 7), std::nullopt) << bad;
  }
  const std::vector<std::string_view> top = {"A", "B", "C", "D", "E", "F", "G", "4294967295"};
  EXPECT_EQ(parse_tdwr_key_number(top, top.size(), 7), 4294967295u);
  // A field outside the key is nothing, never a read past its end.
  EXPECT_EQ(parse_tdwr_key_number(key, 3, 6), std::nullopt);
  // Index 7 gave 59 above with the true count. With a count of 12, more than the eight fields
  // there are, the answer is nothing.
  EXPECT_EQ(parse_tdwr_key_number(key, 12, 7), std::nullopt);
}

}  // namespace
