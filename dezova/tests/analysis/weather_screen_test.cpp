// The weather screen under the debris and rotation detectors, on a synthetic
// tilt: a storm 40-67 km out with a couplet and debris planted in it, and the
// same signatures where the tilt's own data show clutter, noise or no weather.

#include <gtest/gtest.h>

#include <vector>

#include "dezova/analysis/beam_geometry.hpp"
#include "dezova/analysis/detectors.hpp"
#include "dezova/analysis/weather_screen.hpp"
#include "dezova/tests/sweep_fixtures.hpp"

namespace dezova {
namespace {

using test::blank_image;
using test::fill_codes;
using test::lowest_code_at_least;

// Codes are quantised, so the stored value is the first step at or above the one asked for, not
// always exactly it.
std::uint8_t screen_z_code(float dbz) {
  return lowest_code_at_least(Moment::Reflectivity, dbz);
}
std::uint8_t screen_v_code(float ms) {
  return lowest_code_at_least(Moment::Velocity, ms);
}
std::uint8_t screen_w_code(float ms) {
  return lowest_code_at_least(Moment::SpectrumWidth, ms);
}

// Storm: rows 190-215, gates 150-260. Couplet: rows 200/201, gates 200-204
// (52 km at azimuth 100). Debris: rows 202-203, gates 200-203, beside it.
constexpr std::size_t kScreenStormRow = 190, kScreenStormRows = 26, kScreenStormGate = 150,
                      kScreenStormGates = 111;
constexpr std::size_t kScreenCoupletRow = 200, kScreenSignatureGate = 200;
// Debris lies at the couplet's range but on the next two rows, so a case can alter velocity or
// width at the debris and leave the couplet whole.
constexpr std::size_t kScreenDebrisRow = 202;

// One synthetic tilt plus the reflectivity of the tilt above it. A new instance yields one couplet
// and one debris cluster; the cases below each spoil one property of it.
struct StormTilt {
  SweepImage ref = blank_image(Moment::Reflectivity);
  SweepImage vel = blank_image(Moment::Velocity);
  SweepImage sw = blank_image(Moment::SpectrumWidth);
  SweepImage cc = blank_image(Moment::CorrelationCoefficient);
  SweepImage above = blank_image(Moment::Reflectivity, {.elevation_deg = 1.45f});
  // When false, detect() passes a null spectrum width image, standing for a volume that has none.
  bool with_sw = true;

  StormTilt() {
    fill_codes(ref, kScreenStormRow, kScreenStormRows, kScreenStormGate, kScreenStormGates,
               screen_z_code(45));
    fill_codes(vel, kScreenStormRow, kScreenStormRows, kScreenStormGate, kScreenStormGates, screen_v_code(5));
    fill_codes(sw, kScreenStormRow, kScreenStormRows, kScreenStormGate, kScreenStormGates, screen_w_code(3));
    fill_codes(cc, kScreenStormRow, kScreenStormRows, kScreenStormGate, kScreenStormGates,
               lowest_code_at_least(Moment::CorrelationCoefficient, 0.98f));
    // Ten gates wider than the storm at both ends (140 to 270), so the storm's edges also have
    // echo above them.
    fill_codes(above, kScreenStormRow, kScreenStormRows, kScreenStormGate - 10, kScreenStormGates + 20,
               screen_z_code(40));
    // The signatures must be written after the storm, since they overwrite part of its fill.
    // Opposite signs on adjacent rows give a 30 m/s difference across the couplet.
    fill_codes(vel, kScreenCoupletRow, 1, kScreenSignatureGate, 5, screen_v_code(15));
    fill_codes(vel, kScreenCoupletRow + 1, 1, kScreenSignatureGate, 5, screen_v_code(-15));
    fill_codes(ref, kScreenDebrisRow, 2, kScreenSignatureGate, 4, screen_z_code(55));
    fill_codes(cc, kScreenDebrisRow, 2, kScreenSignatureGate, 4,
               lowest_code_at_least(Moment::CorrelationCoefficient, 0.6f));
  }

  struct Found {
    std::size_t couplets, debris;
  };
  // Runs the chain in its required order: the screen gates both detectors, and the couplets found
  // are an input to the debris search. Losing the couplet therefore loses the debris too.
  Found detect() const {
    const WeatherScreen screen = screen_weather({&ref, &vel, with_sw ? &sw : nullptr, &above});
    const auto couplets = detect_rotation_couplets(vel, screen);
    return {couplets.size(), detect_tds(ref, cc, screen, couplets).size()};
  }
};

TEST(WeatherScreen, SignaturesOnlyOverWeatherAndDebrisOnlyInRotation) {
  struct Case {
    const char* what;
    void (*change)(StormTilt&);
    std::size_t couplets, debris;
  };
  const Case cases[] = {
      {"a tornado in a storm", [](StormTilt&) {}, 1, 1},
      {"echo under the 20 dBZ floor around the couplet",
       [](StormTilt& t) {
         // Only the couplet's rows are weakened; the debris keeps its 55 dBZ and drops out for
         // want of a couplet.
         fill_codes(t.ref, kScreenCoupletRow, 2, kScreenSignatureGate - 5, 15, screen_z_code(15));
       },
       0, 0},
      {"reflectivity jumping 25 dB from gate to gate, as fixed targets do",
       [](StormTilt& t) {
         // Every second gate drops to 20 dBZ beside 45. The code chosen is not below the 20 dBZ
         // floor, so the jump between gates is what rejects them.
         for (std::size_t g = kScreenStormGate; g < kScreenStormGate + kScreenStormGates; g += 2)
           fill_codes(t.ref, kScreenStormRow, kScreenStormRows, g, 1, screen_z_code(20));
       },
       0, 0},
      {"nothing one tilt up",
       [](StormTilt& t) { fill_codes(t.above, 0, kSweepAzBins, 0, t.above.gate_count, 0); }, 0, 0},
      {"velocity jumping along the radial, as noise does",
       [](StormTilt& t) {
         // Gates 201 and 203 go to 45 m/s between neighbours at 15, a 30 m/s step along the
         // radial. The contrast between the two rows only grows, so weak rotation cannot explain
         // the missing couplet.
         for (std::size_t g = kScreenSignatureGate + 1; g < kScreenSignatureGate + 5; g += 2) {
           fill_codes(t.vel, kScreenCoupletRow, 1, g, 1, screen_v_code(45));
           fill_codes(t.vel, kScreenCoupletRow + 1, 1, g, 1, screen_v_code(-45));
         }
       },
       0, 0},
      {"debris gates standing still with a narrow spectrum, as ground clutter does",
       [](StormTilt& t) {
         fill_codes(t.vel, kScreenDebrisRow, 2, kScreenSignatureGate, 4, screen_v_code(0.4f));
         fill_codes(t.sw, kScreenDebrisRow, 2, kScreenSignatureGate, 4, screen_w_code(0.5f));
       },
       1, 0},
      {"still debris gates of a volume without spectrum width are not judged stationary",
       [](StormTilt& t) {
         // Same slow velocity as the case before; without width the stationary test has too little
         // to go on, and the debris stays.
         fill_codes(t.vel, kScreenDebrisRow, 2, kScreenSignatureGate, 4, screen_v_code(0.4f));
         t.with_sw = false;
       },
       1, 1},
      {"debris without rotation",
       [](StormTilt& t) {
         fill_codes(t.vel, kScreenCoupletRow, 2, kScreenSignatureGate, 5, screen_v_code(5));
       },
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so changes do not carry over to the next.
    StormTilt t;
    c.change(t);
    const auto found = t.detect();
    EXPECT_EQ(found.couplets, c.couplets);
    EXPECT_EQ(found.debris, c.debris);
  }
}

// Uses hand-made couplets instead of detected ones, so that distance alone decides the result.
TEST(WeatherScreen, DebrisCountsWithinFiveKilometresOfACouplet) {
  const StormTilt t;
  const WeatherScreen screen = screen_weather({&t.ref, &t.vel, &t.sw, &t.above});
  const double az = row_start_azimuth_deg(kScreenDebrisRow, kSweepAzBins);
  // Gate 202 lies at 52.625 km, which puts the couplets at 48.125 and 47.125 km. The debris centre
  // is near 52.5 km, so they are roughly 4.4 and 5.4 km from it, on either side of the limit.
  const float range = gate_range_km(t.ref, kScreenSignatureGate + 2);
  // A couplet on the debris's radial, nearer the radar by `km`.
  const auto couplet_nearer_by = [&](double km) {
    const GeoLatLon p = gate_location(t.ref.radar_lat, t.ref.radar_lon, range - km, az);
    return std::vector{RotationCouplet{p.lat, p.lon, 3, 15.0f, 30.0f, static_cast<float>(range - km)}};
  };
  EXPECT_EQ(detect_tds(t.ref, t.cc, screen, couplet_nearer_by(4.5)).size(), 1u);
  EXPECT_TRUE(detect_tds(t.ref, t.cc, screen, couplet_nearer_by(5.5)).empty());
  EXPECT_TRUE(detect_tds(t.ref, t.cc, screen, {}).empty());
}

TEST(WeatherScreen, VerdictsSayWhyAGateIsPassedOver) {
  StormTilt t;
  // This row has no echo aloft either, yet the expected verdict is Stationary: that reason takes
  // precedence over NotAloft. Row 400 has no velocity or width, so only the missing echo aloft can
  // reject it.
  fill_codes(t.ref, 300, 1, 100, 9, screen_z_code(35));  // clutter: no echo one tilt up
  fill_codes(t.vel, 300, 1, 100, 9, screen_v_code(0.4f));
  fill_codes(t.sw, 300, 1, 100, 9, screen_w_code(0.5f));
  fill_codes(t.ref, 400, 1, 100, 9, screen_z_code(35));  // echo with nothing above it
  const WeatherScreen screen = screen_weather({&t.ref, &t.vel, &t.sw, &t.above});
  // Gate 104 is the middle of the planted gates 100 to 108, with four filled neighbours on each
  // side. Gate 205 on row 205 is plain storm, clear of couplet and debris.
  const float storm_km = gate_range_km(t.ref, 205), near_km = gate_range_km(t.ref, 104);
  EXPECT_EQ(screen.verdict(205, storm_km), ScreenVerdict::Weather);
  EXPECT_EQ(screen.verdict(300, near_km), ScreenVerdict::Stationary);
  EXPECT_EQ(screen.verdict(400, near_km), ScreenVerdict::NotAloft);
  EXPECT_EQ(screen.verdict(500, near_km), ScreenVerdict::NoEcho);
  EXPECT_EQ(screen.verdict(205, 500.0f), ScreenVerdict::NoEcho) << "beyond the image";
  EXPECT_EQ(screen_weather({}).verdict(205, storm_km), ScreenVerdict::NoEcho)
      << "no reflectivity, no weather";
}

}  // namespace
}  // namespace dezova
