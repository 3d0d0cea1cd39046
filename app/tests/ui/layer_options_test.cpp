// The catalogue's "Layer options": which groups show for which layers, the
// model-difference and contour rows, values typed beyond their ranges, the
// rows in the harness (outlook day and hazard, windows, nowcast note, reset)
// and what the frame does with the section's requests.

#include "app/ui/panel/layer_options.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <limits>

#include "app/frame/panel_phase.hpp"
#include "app/state/app.hpp"
#include "app/tests/ui_harness.hpp"

namespace gustline {
namespace {

using G = LayerOptionGroup;
using K = GridOverlayKind;

TEST(LayerOptions, GroupsFollowTheLayersThatAreOn) {
  struct Case {
    const char* name;
    std::vector<K> fields;
    bool glm = false, zdr = false, spotters = false;
    std::vector<G> want;
  };
  const std::vector<G> always = {G::SpcOutlook, G::RainfallOutlook, G::WinterImpacts, G::Environment, G::Contours};
  const Case cases[] = {
      {"nothing on: the five rows", {}, false, false, false, always},
      {"GLM overlay without the field",
       {},
       true,
       false,
       false,
       {G::GoesWest, G::SpcOutlook, G::RainfallOutlook, G::WinterImpacts, G::Environment, G::Contours,
        G::FlashDensity, G::ResetDetectors}},
      {"ZDR columns alone: the reset under the sliders",
       {},
       false,
       true,
       false,
       {G::SpcOutlook, G::RainfallOutlook, G::WinterImpacts, G::Environment, G::Contours, G::ZdrColumns,
        G::ResetDetectors}},
      {"fields in the section's order",
       {K::Vil, K::Lightning, K::GlobalPrecip, K::Rotation, K::EtopLocal},
       false,
       false,
       true,
       {G::GlobalModel, G::Lightning, G::Spotters, G::SpcOutlook, G::RainfallOutlook, G::WinterImpacts,
        G::Environment, G::Contours, G::RotationTracks, G::DerivedProducts, G::Level3Grids}},
      {"the flash-density field counts as GLM", {K::GlmFed}, false, false, false,
       {G::GoesWest, G::SpcOutlook, G::RainfallOutlook, G::WinterImpacts, G::Environment, G::Contours,
        G::FlashDensity, G::ResetDetectors}},
  };
  for (const auto& c : cases) {
    LayerOptionsView v;
    v.fields = {c.fields.begin(), c.fields.end()};
    v.glm = c.glm;
    v.zdr_columns = c.zdr;
    v.spotters = c.spotters;
    EXPECT_EQ(visible_layer_option_groups(v), c.want) << c.name;
  }
}

TEST(LayerOptions, DifferenceTextsContoursAndTheEnvironmentSwitch) {
  EXPECT_EQ(model_diff_explanation(5),
            "HRRR minus RAP, in J/kg. Red = HRRR higher, blue = RAP, higher; where they agree, nothing is drawn.");
  EXPECT_EQ(model_diff_explanation(3),
            "GFS minus ECMWF, in kt. Red = GFS higher, blue = ECMWF, higher; where they agree, nothing is drawn.");
  EXPECT_EQ(list_contour_field_choices(0).size(), 14u);
  const auto rap = list_contour_field_choices(1);
  EXPECT_EQ(rap.size(), 13u);
  EXPECT_EQ(std::ranges::find(rap, ContourField::Stp), rap.end());
  struct Case {
    std::uint8_t before, after;
    ContourField contour, want_contour;
    bool refetch;
  };
  const Case cases[] = {
      {0, 1, ContourField::Stp, ContourField::Off, true},   // STP (fixed) is HRRR's only
      {1, 0, ContourField::Off, ContourField::Off, true},   // back on HRRR: not restored
      {0, 3, ContourField::Cape, ContourField::Cape, true},
      {1, 1, ContourField::Stp, ContourField::Stp, false},  // no change, nothing cleared
  };
  for (const auto& c : cases) {
    LayerOptionValues v;
    v.environment_model = c.after;
    v.contour_field = c.contour;
    LayerOptionRequests r;
    apply_environment_change(c.before, v, r);
    EXPECT_EQ(v.contour_field, c.want_contour);
    EXPECT_EQ(r.layers_changed, c.refetch);
    EXPECT_EQ(r.refetch, (c.refetch ? std::vector<K>{K::Cape, K::Srh} : std::vector<K>{}));
  }
}

TEST(LayerOptions, TypedValuesAreHeldToTheirRanges) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double spotters, want_spotters;
    float etop, want_etop;
    float core, want_core;
    double depth, want_depth;
    std::int64_t window, want_window;
  };
  const Case cases[] = {
      {0, 0, 5, 5, 50, 50, 0.5, 0.5, 5, 5},
      {5000, 5000, 50, 50, 70, 70, 3.0, 3.0, 30, 30},
      {6000, 5000, 80, 50, 90, 70, 9.0, 3.0, 90, 30},
      {-1, 0, 1, 5, 10, 50, 0.1, 0.5, -3, 5},
      {inf, 230, static_cast<float>(inf), 18.5f, static_cast<float>(nan), 60, nan, 1.0, 15, 15},
  };
  for (const auto& c : cases) {
    LayerOptionValues v;
    v.spotter_range_km = c.spotters;
    v.etop_dbz = c.etop;
    v.detectors.tbss_core_dbz = c.core;
    v.detectors.zdr_min_depth_km = c.depth;
    v.detectors.glm_fed_window_min = c.window;
    v.global_forecast_hour = 200;
    hold_layer_option_ranges(v);
    EXPECT_EQ(v.spotter_range_km, c.want_spotters) << c.spotters;
    EXPECT_EQ(v.etop_dbz, c.want_etop) << c.etop;
    EXPECT_EQ(v.detectors.tbss_core_dbz, c.want_core);
    EXPECT_EQ(v.detectors.zdr_min_depth_km, c.want_depth);
    EXPECT_EQ(v.detectors.glm_fed_window_min, c.want_window);
    EXPECT_EQ(v.global_forecast_hour, 120);
  }
}

struct LayerOptionsHarness {
  test_support::UiHarness ui{800, 1200};
  LayerOptionsView view;
  LayerOptionRequests last;
  std::vector<LayerOptionRequests> seen;
  void draw() {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({380, 1200});
    ImGui::Begin("options");
    const LayerOptionsOutcome out = draw_layer_options(view);
    ImGui::End();
    view.values = out.values;
    last = out.requests;
    if (out.requests != LayerOptionRequests{}) seen.push_back(out.requests);
  }
  bool click(const char* label) {
    seen.clear();
    return ui.click(label, [&] { draw(); });
  }
  bool any(bool LayerOptionRequests::*flag) const {
    return std::ranges::any_of(seen, [&](const LayerOptionRequests& r) { return r.*flag; });
  }
};

TEST(LayerOptionsBody, OutlookDayAndHazard) {
  LayerOptionsHarness h;
  h.ui.frame([&] { h.draw(); });
  // The five rows of an empty map.
  for (const char* row : {"SPC Outlook: Off", "Rainfall outlook: Off", "Winter impacts: Off",
                          "Environment: HRRR 3 km", "Contours"})
    EXPECT_TRUE(h.ui.find("options", row)) << row;
  EXPECT_FALSE(h.ui.find("options", "Hazard: Tornado"));
  ASSERT_TRUE(h.click("SPC Outlook: D1"));
  EXPECT_EQ(h.view.values.spc_outlook_day, 1);
  EXPECT_TRUE(h.any(&LayerOptionRequests::layers_changed));
  ASSERT_TRUE(h.click("Hazard: Tornado"));
  EXPECT_EQ(h.view.values.spc_hazard, 1);
  // Both flags in one frame: the day-1 outlook is dropped and fetched anew.
  ASSERT_FALSE(h.seen.empty());
  EXPECT_TRUE(h.seen.front().spc_outlook_changed && h.seen.front().layers_changed);
  ASSERT_TRUE(h.click("SPC Outlook: D2"));
  EXPECT_FALSE(h.ui.find("options", "Hazard: Tornado"));
  EXPECT_EQ(h.view.values.spc_hazard, 1);  // kept for the next D1
  ASSERT_TRUE(h.click("Rainfall outlook: D3"));
  EXPECT_TRUE(h.any(&LayerOptionRequests::rainfall_outlook_changed));
  ASSERT_TRUE(h.click("Winter impacts: D2"));
  EXPECT_TRUE(h.any(&LayerOptionRequests::winter_outlook_changed));
  EXPECT_EQ(h.view.values.winter_impacts_day, 2);
}

TEST(LayerOptionsBody, WindowsLeadAndReset) {
  LayerOptionsHarness h;
  h.view.fields = {K::Rotation};
  h.view.nowcast = true;
  h.view.zdr_columns = true;
  h.ui.frame([&] { h.draw(); });
  // The window already chosen clears nothing; another one forgets the fetch.
  ASSERT_TRUE(h.click("Window: 30m"));
  EXPECT_TRUE(h.seen.empty());
  ASSERT_TRUE(h.click("Window: 60m"));
  EXPECT_EQ(h.view.values.rotation_window_min, 60);
  ASSERT_FALSE(h.seen.empty());
  EXPECT_EQ(h.seen.front().refetch, std::vector<K>{K::Rotation});
  EXPECT_FALSE(h.seen.front().layers_changed);
  const std::string note =
      "Past 45 minutes this is extrapolation, not forecasting — it moves the echo that exists and cannot grow or "
      "decay it. HRRR future radar is the model answer for an hour or more.";
  ASSERT_TRUE(h.click("Lead: 45m"));
  EXPECT_FALSE(h.ui.find("options", note));
  ASSERT_TRUE(h.click("Lead: 60m"));
  EXPECT_TRUE(h.ui.find("options", note));
  // The reset puts every threshold back, those of hidden groups too.
  h.view.values.detectors.tbss_core_dbz = 66;
  h.view.values.detectors.zdr_min_db = 2.5f;
  h.view.values.detectors.glm_fed_window_min = 25;
  ASSERT_TRUE(h.click("Reset detector thresholds"));
  EXPECT_EQ(h.view.values.detectors, dezova::DetectorTuning{});
}

TEST(LayerOptionsApply, RefetchOutlooksAndTheAlertFilter) {
  App app;
  app.panes = {new_pane("KLOT", 0.25, 0.37, 8)};
  std::vector<LayerRequest> started;
  app.layer_task_hook = [&](LayerRequest r, LayerTicket) { started.push_back(std::move(r)); };
  app.fetch_starts.grid_started_at[K::Rotation] = Instant{};
  app.fetch_starts.grid_started_at[K::Cape] = Instant{};
  app.feeds.excessive_rainfall = {dezova::GeoFeature{}};
  app.feeds.outlook_slots[0] = {dezova::GeoFeature{}};
  app.spc_outlook_day = 1;
  LayerOptionsOutcome o{layer_options_view(app).values, {}};
  o.values.rainfall_outlook_day = 2;
  o.values.spc_hazard = 3;
  o.values.alert_filter[0] = false;
  o.requests.rainfall_outlook_changed = true;
  o.requests.spc_outlook_changed = true;
  o.requests.layers_changed = true;
  o.requests.refetch = {K::Rotation};
  apply_layer_options_outcome(app, o);
  EXPECT_FALSE(app.fetch_starts.grid_started_at.contains(K::Rotation));
  EXPECT_TRUE(app.fetch_starts.grid_started_at.contains(K::Cape));
  EXPECT_TRUE(app.feeds.excessive_rainfall.empty());
  EXPECT_EQ(app.ero_day, 2);
  EXPECT_EQ(app.spc_outlook_kind, 3);
  EXPECT_FALSE(app.alert_filter[0]);
  ASSERT_EQ(started.size(), 2u);
  const auto* rain = std::get_if<layer_request::ExcessiveRainfall>(&started[0]);
  ASSERT_TRUE(rain);
  EXPECT_EQ(rain->day, 2);
  const auto* outlook = std::get_if<layer_request::SpcOutlook>(&started[1]);
  ASSERT_TRUE(outlook);
  EXPECT_EQ(outlook->day, 1);
  EXPECT_EQ(outlook->category, 3);
  // A value the section left alone is not written back: the frame's own
  // future-radar hour beyond the slider's range stays.
  app.fetch_starts.hrrr_hour = 40;
  LayerOptionsOutcome same{layer_options_view(app).values, {}};
  apply_layer_options_outcome(app, same);
  EXPECT_EQ(app.fetch_starts.hrrr_hour, 40);
}

}  // namespace
}  // namespace gustline
