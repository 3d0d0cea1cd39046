// The panel's overlay rows as the users know them: the grouped view of the
// real catalogue with no order of their own, category by category.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "app/state/app.hpp"
#include "app/tests/test_record.hpp"
#include "app/ui/catalogue/catalogue_list.hpp"
#include "app/ui/catalogue/command_registry.hpp"

namespace gustline {
namespace {

TEST(PanelOverlayOrder, TheRowsStandWhereTheyAlwaysStood) {
  TestRecord app({.panes = {"KLOT"}});
  const auto list = build_command_registry(app, app, app);
  const auto sections = catalogue_sections(*list, catalogue_matches(*list, ""), std::vector<std::string>{});
  const auto overlay_rows = [&](std::string_view category) {
    std::vector<std::string> out;
    for (const auto& s : sections)
      if (s.category == category)
        for (const std::size_t r : s.rows)
          if (std::holds_alternative<palette_action::ToggleOverlay>((*list)[r].action)) out.push_back((*list)[r].title);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(overlay_rows("Severe"),
            (V{"Storm cells", "NWS alerts", "Rotation couplets", "Debris detection (TDS)", "Storm reports (LSR)",
               "Active alerts list", "Satellite lightning (GLM)", "Hail spikes (TBSS)", "ZDR columns",
               "Projected storm tracks (SCIT)", "Arrival-time cones", "Nowcast (echo extrapolation)",
               "Mesoscale discussions", "Severe probability (ProbSevere)", "Wildfires (WFIGS)"}));
  EXPECT_EQ(overlay_rows("Obs"),
            (V{"Surface obs (METAR)", "Spotter Network", "Webcams (FAA + Windy)", "Air quality (AirNow)",
               "Live station cards", "Damage surveys (NWS DAT)", "River gauges (NWPS)", "Sensor dashboard",
               "Wind with height (VAD hodograph)", "Tropical (NHC)", "Crowd reports (mPING)",
               "Pilot reports (PIREPs)", "Recon flight track", "Aviation (SIGMET/AIRMET)"}));
  EXPECT_EQ(overlay_rows("Reference"),
            (V{"Radar sites", "Surface fronts (H/L)", "Range rings", "Flight restrictions (TFR)",
               "Beam blockage (terrain)", "Link pane cameras", "Mini loop window"}));
  EXPECT_EQ(overlay_rows("Models"), (V{"Wind (animated)"}));
  // The overlays' rows sit among the category's other rows as before: the
  // Models' featured fields, then the wind, then the rest.
  for (const auto& s : sections)
    if (s.category == "Models") {
      ASSERT_GE(s.titles.size(), 3u);
      EXPECT_EQ(s.titles[2], "Wind (animated)");
    }
}

}  // namespace
}  // namespace gustline
