// The wind profile window: rings, grid and trace colours worked out without a
// window (damaged levels included), the speed ramp, and the view switch by
// label.

#include "app/ui/radar_tools/wind_profile_page.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/tests/ui_harness.hpp"

namespace gustline {
namespace {

using dezova::level3::VwpLevel;

// A level at `kft` whose wind blows `kt` knots from the south (all northward).
VwpLevel wind_profile_level(float kft, float kt) {
  VwpLevel l;
  l.alt_kft = kft;
  // The component is in metres per second while `spd` stays in knots: 10 kt gives a `v` of about
  // 5.14. The direction is the one the wind comes from, so 180 goes with a positive, northward
  // `v`.
  l.v = kt / 1.943844f;
  l.spd = kt;
  l.dir = 180;
  return l;
}

TEST(WindProfileGeometry, RingsFollowTheStrongestFiniteWindAndStopAtTheCap) {
  struct Case {
    const char* what;
    std::vector<VwpLevel> levels;
    std::size_t rings;
    float top;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Rings stand every 10 kt up to the first one that holds the strongest wind: 8 kt needs one, 47
  // kt needs five. The 1e30 level stops at the cap of 30 rings, or 300 kt. In the last row both
  // the infinite wind and the 80 kt at a NaN height are passed over, which leaves 12 kt and two
  // rings.
  const std::vector<Case> cases = {
      {"8 kt", {wind_profile_level(1, 3), wind_profile_level(2, 8)}, 1, 10},
      {"47 kt", {wind_profile_level(1, 12), wind_profile_level(4, 47)}, 5, 50},
      {"a damaged level of 1e30", {wind_profile_level(1, 12), wind_profile_level(4, 1e30f)}, 30, 300},
      {"levels that are not numbers", {wind_profile_level(1, 12), wind_profile_level(4, inf),
                                       wind_profile_level(std::nanf(""), 80)}, 2, 20},
  };
  for (const auto& c : cases) {
    const auto g = hodograph_geometry(c.levels, 100);
    EXPECT_EQ(g.rings_kt.size(), c.rings) << c.what;
    EXPECT_EQ(g.top_kt, c.top) << c.what;
    // A single non-finite point would spoil the drawn line, so even the damaged levels may not put
    // one into the trace.
    for (const auto& p : g.trace) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << c.what;
  }
  // Colours run from blue at the lowest level to red at the top; a rise of
  // less than 0.1 kft counts against 0.1 kft.
  const auto spread =
      hodograph_geometry(std::vector{wind_profile_level(2, 10), wind_profile_level(9, 20)}, 100);
  ASSERT_EQ(spread.trace.size(), 2u);
  EXPECT_EQ(spread.trace[0].colour, (Rgba{60, 90, 255, 255}));
  EXPECT_EQ(spread.trace[1].colour, (Rgba{255, 90, 60, 255}));
  // Screen y grows downward, so up is negative.
  EXPECT_LT(spread.trace[1].y, 0) << "a wind toward the north is drawn up";
  const auto close =
      hodograph_geometry(std::vector{wind_profile_level(2, 10), wind_profile_level(2.05f, 20)}, 100);
  ASSERT_EQ(close.trace.size(), 2u);
  // The rise is 0.05 kft, counted against 0.1, so the upper level gets only half of the way from
  // blue to red: 60 + 0.5 * 195 = 157.5. Blue falls from 255 to the same value. The tolerance of 1
  // covers rounding.
  EXPECT_NEAR(close.trace[1].colour[0], 157, 1);
  EXPECT_NEAR(close.trace[1].colour[2], 157, 1);
}

TEST(WindProfileGeometry, TheChartHeightAndItsGrid) {
  struct Case {
    const char* what;
    std::vector<float> heights;
    float top;
    std::size_t lines;
  };
  // The top is the highest finite level rounded up to a whole kft, kept between 10 and 100: 12.4
  // gives 13, 2 gives 10 and 1e30 gives 100. Grid lines start at 0 and stand every 5 kft, so a top
  // of 13 has 0, 5 and 10, and a top of 100 has 21 lines.
  const std::vector<Case> cases = {
      {"3 and 12.4 kft", {3, 12.4f}, 13, 3},
      {"low levels only", {1, 2}, 10, 3},
      {"a damaged height", {3, 1e30f}, 100, 21},
      {"a height that is not a number", {3, std::nanf("")}, 10, 3},
  };
  for (const auto& c : cases) {
    // The first column stays empty on purpose: a profile without levels must not disturb the scale
    // taken from the others.
    std::vector<WindProfileColumn> columns(2);
    for (const float h : c.heights) columns[1].levels.push_back(wind_profile_level(h, 20));
    const auto s = time_height_scale(columns);
    EXPECT_EQ(s.top_kft, c.top) << c.what;
    EXPECT_EQ(s.grid_kft.size(), c.lines) << c.what;
  }
}

TEST(WindProfileGeometry, TheSpeedRamp) {
  struct Case {
    float kt;
    Rgba colour;
  };
  // NaN and negative speeds take the colour of 0 kt, and speeds beyond 95 kt keep the colour of
  // 95, so a damaged level still gets a colour from the ramp.
  const Case cases[] = {{std::nanf(""), {90, 150, 240, 255}}, {-3, {90, 150, 240, 255}}, {0, {90, 150, 240, 255}},
                        {25, {60, 200, 120, 255}},           {45, {240, 220, 70, 255}},  {70, {235, 100, 50, 255}},
                        {95, {235, 60, 200, 255}},           {400, {235, 60, 200, 255}}};
  for (const auto& c : cases) EXPECT_EQ(wind_speed_colour(c.kt), c.colour) << c.kt;
}

TEST(WindProfileWindow, TheStatusLineSaysWhyNoProfileIsDrawn) {
  const std::vector<VwpLevel> two = {wind_profile_level(1, 10), wind_profile_level(5, 30)};
  struct Case {
    const char* name;
    std::vector<VwpLevel> newest;
    bool answered;
    std::optional<std::string> error;
    std::optional<std::string> shown;
  };
  // One level isn't enough for a profile; it takes two. The same kind of error reads "Couldn't
  // load" when there is nothing to draw and "Couldn't refresh" when an earlier profile still
  // stands. A drawn profile without an error has no status line at all.
  const Case cases[] = {
      {"nothing back yet", {}, false, std::nullopt, "Loading VAD wind profile\u2026"},
      {"the fetch failed",
       {},
       true,
       "HTTP status 404",
       "Couldn't load the VAD wind profile: HTTP status 404"},
      {"one usable level",
       {two[0]},
       true,
       std::nullopt,
       "The radar's newest wind profile has no usable levels."},
      {"a profile, up to date", two, true, std::nullopt, std::nullopt},
      {"a profile, the refresh failed", two, true, "timed out", "Couldn't refresh the profile: timed out"},
  };
  for (const auto& c : cases) {
    WindProfileWindowView view;
    view.site = "KLOT";
    view.newest = c.newest;
    view.answered = c.answered;
    view.error = c.error;
    EXPECT_EQ(wind_profile_status_text(view), c.shown) << c.name;
  }
}

// The window open over KLOT's profile, drawn in a harness without motion.
struct WindProfilePage {
  // The harness, the drawer and the open flag live as long as the page, so what one frame changes
  // is still there for the next. Tests set `view` before they draw.
  test_support::StillUiHarness ui;
  DrawerState drawer;
  bool open = true;
  WindProfileWindowView view;
  WindProfilePage() { view.site = "KLOT"; }
  std::optional<WindProfileOutcome> draw() { return show_vad_profile_window(drawer, open, view); }
};

TEST(WindProfileWindow, AFailedFetchIsOnThePageInsteadOfLoading) {
  WindProfilePage page;
  page.view.answered = true;
  page.view.error = "HTTP status 404";
  page.ui.frame([&] { page.draw(); });
  EXPECT_TRUE(page.ui.find("Couldn't load the VAD wind profile: HTTP status 404"));
  EXPECT_FALSE(page.ui.find("Loading VAD wind profile\u2026"));
}

TEST(WindProfileWindow, TheViewSwitchIsKept) {
  WindProfilePage page;
  auto& ui = page.ui;
  page.view.newest = {wind_profile_level(1, 10), wind_profile_level(5, 30)};
  WindProfileOutcome out;
  const auto draw = [&] {
    // A frame that returns no outcome leaves the last one in place.
    if (auto shown = page.draw()) out = *shown;
  };
  ui.frame(draw);
  EXPECT_FALSE(out.time_height);
  ASSERT_TRUE(ui.click("Time-height", draw));
  EXPECT_TRUE(out.time_height);
  // The outcome is never written back into `view`, so this further frame shows that the window
  // itself remembers the chosen view.
  ui.frame(draw);
  EXPECT_TRUE(out.time_height) << "kept for the following frames";
  ASSERT_TRUE(ui.click("Hodograph", draw));
  EXPECT_FALSE(out.time_height);
}

}  // namespace
}  // namespace gustline
