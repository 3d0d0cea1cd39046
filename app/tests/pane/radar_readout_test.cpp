// The sweep sampling, the cursor readout over a planted volume and the
// lightning strikes' look and placement.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/alerts/cell_tracking.hpp"
#include "app/pane/overlays/cursor_readout.hpp"
#include "app/pane/overlays/lightning.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/sweep_sampling.hpp"
#include "app/tests/pane/radar_scan_fixture.hpp"
#include "app/tests/pane/shapes_of.hpp"

namespace gustline {
namespace {

constexpr double kReadoutSiteLat = 41.6044, kReadoutSiteLon = -88.0847;

// A sweep of half-degree rows and ten gates centred at 2 to 11 km. Code 0 is no data and 1 is
// range folded; values start at code 2, so one bin of each kind is planted in an otherwise empty
// image.
SweepSampler readout_sampler() {
  auto im = std::make_shared<dezova::SweepImage>();
  im->az_bins = 720;
  im->gate_count = 10;
  im->first_gate_km = 2;
  im->gate_interval_km = 1;
  im->radar_lat = static_cast<float>(kReadoutSiteLat);
  im->radar_lon = static_cast<float>(kReadoutSiteLon);
  im->value_min = -32;
  im->value_max = 95;
  im->codes.assign(720 * 10, 0);
  im->codes[0] = 200;              // row 0, gate 0
  im->codes[360 * 10 + 3] = 1;     // row 360 (due south), gate 3: range folded
  return sweep_sampler(im);
}

TEST(SweepSampling, RowsWrapGatesRoundAndNoDataIsMinusInfinity) {
  const SweepSampler s = readout_sampler();
  // Codes 2 to 255 spread over the value range in 253 steps: 198 steps up from -32 in a span of
  // 127 is about 67.4.
  const float at_code_200 = -32.0f + 198.0f / 253.0f * 127.0f;
  struct Case {
    const char* what;
    double bearing, km;
    std::optional<float> want;
  };
  // Two kinds of nothing are kept apart: no result means the point is off the sweep, while minus
  // infinity means it is on the sweep in a bin without a usable value.
  const float minus_inf = -std::numeric_limits<float>::infinity();
  // Rows and gates go to the nearest centre. 359.8 degrees is row 719.6, which rounds to 720 and
  // must wrap to 0. 1.4 km is gate -0.6, which rounds to -1 and is refused, and 12 km would be
  // gate 10 of 0 to 9.
  const Case cases[] = {
      {"a bearing of 359.8 reads row 0", 359.8, 2.0, at_code_200},
      {"the first gate's range is gate 0", 0.0, 2.0, at_code_200},
      {"0.6 gate spacings nearer than the first gate is no gate", 0.0, 1.4, std::nullopt},
      {"beyond the last gate", 0.0, 12.0, std::nullopt},
      {"a bin without data", 90.0, 5.0, minus_inf},
      {"a range-folded bin", 180.0, 5.0, minus_inf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [lon, lat] = destination_point(kReadoutSiteLon, kReadoutSiteLat, c.bearing, c.km);
    const auto got = sample_sweep_at(s, lon, lat);
    // Checked before either value is read, so a point that should be off the sweep but isn't, or
    // the reverse, stops here with the case's name.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (c.want) {
      EXPECT_FLOAT_EQ(*got, *c.want);
    }
  }
  EXPECT_FALSE(sample_sweep_at(s, kReadoutSiteLon, std::nan(""))) << "a point that is not a number";
}

std::vector<std::string> readout_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) lines.push_back(text.substr(at, nl - at));
  // The rest after the last line break is always added, so text without a break gives one line,
  // and a readout that ended in a break would show up as an extra empty line in the counts below.
  lines.push_back(text.substr(at));
  return lines;
}

// The number after `prefix` on a line that starts with it.
std::optional<float> readout_number(const std::string& line, const std::string& prefix) {
  // Searching backwards from position 0 can match only at the very start, so this is a test for
  // the prefix and not a search through the line.
  if (line.rfind(prefix, 0) != 0) return std::nullopt;
  const std::string rest = line.substr(prefix.size());
  char* end = nullptr;
  const float v = std::strtof(rest.c_str(), &end);
  // When no digits are found the end pointer stays at the start, which sets a dash apart from a
  // true 0. A unit after the number is simply where the parse stops.
  if (end == rest.c_str()) return std::nullopt;
  return v;
}

// A pane centred on the planted radar with the scan loaded. Its helper turns a bearing and range
// into a position on the globe and then into a pointer position, so a test can name a gate while
// the readout goes through the whole path from the screen.
struct ReadoutPane {
  Pane pane = new_pane("KLOT", 0.5, 0.5, 9);
  PaneRect rect{0, 0, 800, 600};
  explicit ReadoutPane(const planted_scan::Spec& spec, dezova::Moment moment = dezova::Moment::Reflectivity) {
    const auto [x, y] = mercator_fraction(kReadoutSiteLon, kReadoutSiteLat);
    pane.center_x = x;
    pane.center_y = y;
    pane.product = moment;
    pane.scan = std::make_shared<PaneScan>(make_pane_scan(planted_scan::make(spec), "KLOT", 0));
  }
  std::optional<std::string> at(double bearing, double km, bool inspect = true, bool in_window = true,
                                VelocityUnit units = VelocityUnit::MetersPerSecond) {
    const auto [lon, lat] = destination_point(kReadoutSiteLon, kReadoutSiteLat, bearing, km);
    const ScreenPoint p = project_to_screen(pane, rect, lon, lat);
    return build_cursor_readout({&pane, rect, inspect, true, p, false, nullptr, in_window, nullptr, units});
  }
};

TEST(CursorReadout, EveryMomentUnderThePointerWithThePanesMomentFirst) {
  ReadoutPane ref({.folded = true});
  // A one-degree radial fills the image row of its centre: 200.7 is radial 200's.
  const auto text = ref.at(200.7, 23.0);
  ASSERT_TRUE(text);
  const auto lines = readout_lines(*text);
  ASSERT_EQ(lines.size(), 4u) << *text;
  EXPECT_EQ(lines[0].substr(0, lines[0].find(" at ")), "201°");
  EXPECT_NE(lines[0].find(" km · beam "), std::string::npos) << lines[0];
  // A line that is missing or has no number becomes -99, far outside the tolerance, so it fails as
  // a wrong value would. The marker and the two spaces of the other lines fill the same column,
  // which keeps the moment names aligned.
  EXPECT_NEAR(readout_number(lines[1], "▸ REF ").value_or(-99), 20.0f, 0.6f) << lines[1];
  EXPECT_NE(lines[1].find(" dBZ"), std::string::npos);
  // Folded velocity is spelled out rather than left out, so the volume still gives one line for
  // each of its three moments under the heading.
  EXPECT_EQ(lines[2], "  VEL range folded");
  EXPECT_NEAR(readout_number(lines[3], "  CC  ").value_or(-99), 0.98f, 0.01f) << lines[3];

  ReadoutPane zdr({}, dezova::Moment::DifferentialReflectivity);
  const auto no_marker = zdr.at(10.5, 25.0);
  ASSERT_TRUE(no_marker);
  // The marker points at the pane's own moment. When the scan doesn't have that moment no other
  // line may take the marker, and the rest stay in their usual order.
  EXPECT_EQ(no_marker->find("▸"), std::string::npos) << "the pane's moment is not in the scan";
  EXPECT_TRUE(readout_number(readout_lines(*no_marker).at(1), "  REF ")) << *no_marker;

  ReadoutPane vel({}, dezova::Moment::Velocity);
  const auto velocity_first = vel.at(10.5, 25.0);
  ASSERT_TRUE(velocity_first);
  const auto vlines = readout_lines(*velocity_first);
  ASSERT_EQ(vlines.size(), 4u) << *velocity_first;
  EXPECT_NEAR(readout_number(vlines[1], "▸ VEL ").value_or(-99), 0.0f, 1.0f) << vlines[1];
  EXPECT_NE(vlines[1].find(" m/s"), std::string::npos);
  EXPECT_TRUE(readout_number(vlines[2], "  REF ")) << vlines[2];

  EXPECT_FALSE(ref.at(10.5, 130.0)) << "beyond the last gate nothing samples";
  EXPECT_FALSE(ref.at(10.5, 25.0, false)) << "only the inspect tool reads out";
  // The last position inside the pane, the pointer gone from the window.
  EXPECT_FALSE(ref.at(200.7, 23.0, true, false)) << "nothing is read out once the pointer left the window";
}

// The readout speaks the Units setting as the colour bar does: the range,
// the beam's height and the velocity in one system.
TEST(CursorReadout, DistancesHeightsAndSpeedsFollowTheUnitsSetting) {
  // The couplet's outbound radial: 40 m/s on gates 80 to 90, 22.1 to 24.6 km out.
  ReadoutPane vel({.couplet = true}, dezova::Moment::Velocity);
  struct Case {
    VelocityUnit units;
    const char* range;  // the range's unit, then the beam's height
    const char* height_unit;
    const char* speed_unit;
    float per_ms;
  };
  // Metric keeps the height in kilometres, while knots and mph both use feet although their ranges
  // differ, nautical against statute miles. 40 m/s should read about 77.8 kt or 89.5 mph.
  const Case cases[] = {
      {VelocityUnit::MetersPerSecond, " km · beam ", " km", " m/s", 1.0f},
      {VelocityUnit::Knots, " nm · beam ", " ft", " kt", 1.943844f},
      {VelocityUnit::Mph, " mi · beam ", " ft", " mph", 2.236936f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed_unit);
    const auto text = vel.at(100.5, 23.3, true, true, c.units);
    ASSERT_TRUE(text);
    const auto lines = readout_lines(*text);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find(c.range), std::string::npos) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(c.height_unit)) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(c.speed_unit)) << lines[1];
    // The size of the speed is what the unit changes, so the sign is dropped. The tolerance is
    // scaled by the same factor, which keeps it at 0.6 m/s in every unit.
    EXPECT_NEAR(std::fabs(readout_number(lines[1], "▸ VEL ").value_or(0)), 40.0f * c.per_ms, 0.6f * c.per_ms)
        << lines[1];
  }
}

// KDP from differential phase that climbs through gates without echo reaches the
// top of its range there; with neither reflectivity nor correlation at the
// point it is no value, while over the echo it reads as derived.
TEST(CursorReadout, KdpWithoutEchoIsNoValue) {
  // Echo fills the first 200 gates while the phase goes on beyond them. Gate 91 therefore has echo
  // behind its KDP and gate 211 has none, with the same scan and the same radial for both.
  ReadoutPane pane({.echo_gates = 200, .phase = true}, dezova::Moment::SpecificDifferentialPhase);
  const auto over_echo = pane.at(10.5, 25.0);  // gate 91
  ASSERT_TRUE(over_echo);
  const auto echo_lines = readout_lines(*over_echo);
  EXPECT_NEAR(readout_number(echo_lines.at(1), "▸ KDP ").value_or(-99), 0.0f, 0.05f) << *over_echo;
  const auto beyond = pane.at(10.5, 55.0);  // gate 211: phase climbs, no echo
  ASSERT_TRUE(beyond);
  const auto lines = readout_lines(*beyond);
  // The line stays, with a dash for its value, so the pane's moment is still named first.
  EXPECT_EQ(lines.at(1), "▸ KDP —") << *beyond;
}

// A value read from a volume that lost part of its records says so under the
// values, with the reason (cut at a tooltip's width); a whole volume adds nothing.
TEST(CursorReadout, APartialVolumeSaysSoUnderTheValues) {
  struct Case {
    std::string warning;
    bool partial;
    std::string last_line;
  };
  const std::string long_reason = "records 3-9 do not decompress (bzip2: corrupt compressed data); their radials "
                                  "are left out; volume is cut short";
  // The partial flag alone decides whether a line is added; the reason only supplies the words.
  // The 87 characters of the second case are shown whole, while the long one is cut to 89 and an
  // ellipsis, 90 in all.
  const Case cases[] = {
      {"", false, ""},
      {"record 7 does not decompress (bzip2: corrupt compressed data); its radials are left out", true,
       "partial volume: record 7 does not decompress (bzip2: corrupt compressed data); its radials are left out"},
      {long_reason, true, "partial volume: " + long_reason.substr(0, 89) + "…"},
      {"", true, "partial volume: part of it could not be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last_line);
    // The planted scan is copied before its flags are changed, so the changes stay with this
    // case's own scan and don't carry over into the next.
    auto scan = std::make_shared<radar_archive::RadarScan>(*planted_scan::make({}));
    scan->partial = c.partial;
    scan->warning = c.warning;
    ReadoutPane pane({});
    pane.pane.scan = std::make_shared<PaneScan>(make_pane_scan(std::move(scan), "KLOT", 0));
    const auto text = pane.at(10.5, 25.0);
    ASSERT_TRUE(text);
    const auto lines = readout_lines(*text);
    if (!c.partial) {
      EXPECT_EQ(text->find("partial"), std::string::npos) << *text;
    } else {
      EXPECT_EQ(lines.back(), c.last_line);
    }
  }
}

TEST(LightningStrikes, AgeSetsColourAndSizeAndTheViewChoosesTheStrikes) {
  struct Case {
    std::int64_t age;
    ShapeColour straight;
    std::uint8_t alpha;
    float radius;
  };
  // The look runs in a straight line from age 0 to 900 seconds and is held at both ends, so -30, a
  // strike stamped ahead of the clock, looks new and 5,000 looks like 900. Half way, at 450, the
  // radius is 2.7 and the alpha 162.5, truncated to 162.
  const Case cases[] = {
      {0, {255, 250, 210}, 255, 3.4f},  {-30, {255, 250, 210}, 255, 3.4f}, {450, {245, 195, 125}, 162, 2.7f},
      {900, {235, 140, 40}, 70, 2.0f}, {5000, {235, 140, 40}, 70, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    const StrikeLook look = strike_look(c.age);
    EXPECT_EQ(look.colour, premultiplied(c.straight.r, c.straight.g, c.straight.b, c.alpha));
    EXPECT_NEAR(look.radius, c.radius, 1e-5);
  }
  EXPECT_EQ(premultiplied(255, 255, 255, 20), (ShapeColour{20, 20, 20, 20}));
  // Premultiplying rounds to the nearest: 245 * 162 / 255 is 155.6 and becomes 156, while 125 *
  // 162 / 255 is 79.4 and becomes 79.
  EXPECT_EQ(premultiplied(245, 195, 125, 162), (ShapeColour{156, 124, 79, 162}));

  Pane pane = new_pane(std::nullopt, 0.5, 0.5, 6);
  const PaneRect rect{0, 0, 512, 256};
  // The longitude comes from the pane itself, so the strike falls exactly on the edge, x = 0,
  // where a comparison that left out the limit would lose it. The pane spans 11.25 degrees, which
  // puts the one at 60 degrees far outside.
  const LonLatPoint west_edge = screen_to_lonlat(pane, rect, 0, 128);
  // The clock is read once and handed to the drawing as well. The 450-second strike then keeps its
  // age however slowly the test runs, and its alpha can be compared exactly.
  const auto now = std::chrono::system_clock::now();
  const auto at = [&](double lon, double lat, std::chrono::seconds age) {
    return dezova::GlmFlash{lon, lat, 0, std::chrono::floor<std::chrono::milliseconds>(now - age)};
  };
  const std::deque<dezova::GlmFlash> strikes{at(west_edge.lon, 0, std::chrono::seconds(0)),
                                             at(0, 0, std::chrono::seconds(450)), at(60, 0, std::chrono::seconds(0))};
  const auto dots = test_support::shapes_of<CircleShape>(lightning_strike_shapes(pane, rect, strikes, now));
  ASSERT_EQ(dots.size(), 2u) << "the strike east of the view is left out";
  EXPECT_NEAR(dots[0].x, 0, 1e-3) << "a strike on the western edge is drawn";
  EXPECT_NEAR(dots[1].x, 256, 1e-3);
  EXPECT_EQ(dots[1].colour.a, 162);
}

}  // namespace
}  // namespace gustline
