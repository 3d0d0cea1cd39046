// The catalogue's "Layer options": which groups show for which layers, the
// model-difference and contour rows, values typed beyond their ranges, the
// rows in the harness (outlook day and hazard, windows, nowcast note, reset),
// the edit that names what changed, and what the apply step does with it and
// the section's requests.

#include "app/ui/panel/layer_options.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "app/frame/feed_results.hpp"
#include "app/ui/panel/panel_apply.hpp"
#include "app/pane/time_labels.hpp"
#include "app/state/app.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"

namespace gustline {
namespace {

using G = LayerOptionGroup;
using K = GridOverlayKind;

// Comparing whole vectors checks order and absence as well as presence, so a group that moves or
// appears too often fails just as a missing one does.
TEST(LayerOptions, GroupsFollowTheLayersThatAreOn) {
  struct Case {
    const char* name;
    std::vector<K> fields;
    // These default to off, matching the first case. The three flags cover layers that bring in
    // option groups without being grid fields in the view's field list.
    bool glm = false, zdr = false, spotters = false;
    std::vector<G> want;
  };
  // The rows expected with nothing switched on. They also appear, in this same relative order,
  // inside the other expected lists, with the layer-dependent groups placed around them.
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
    // The field order in a case does not decide the result: the fourth case names Vil first, yet
    // DerivedProducts is expected near the end and GlobalModel at the front.
    v.fields = {c.fields.begin(), c.fields.end()};
    v.glm = c.glm;
    v.zdr_columns = c.zdr;
    v.spotters = c.spotters;
    EXPECT_EQ(visible_layer_option_groups(v), c.want) << c.name;
  }
}

TEST(LayerOptions, DifferenceTextsContoursAndTheEnvironmentSwitch) {
  // The field code picks both the pair of models and the unit: 5 compares HRRR with RAP in J/kg,
  // while 3 compares GFS with ECMWF in kt.
  EXPECT_EQ(model_diff_explanation(5),
            "HRRR minus RAP, in J/kg. Red = HRRR higher, blue = RAP, higher; where they agree, nothing is drawn.");
  EXPECT_EQ(model_diff_explanation(3),
            "GFS minus ECMWF, in kt. Red = GFS higher, blue = ECMWF, higher; where they agree, nothing is drawn.");
  // Environment model 0 offers 14 contour choices and model 1 offers 13. The one checked as absent
  // from the second list is Stp, which is why a switch between the two may have to clear the
  // contour.
  EXPECT_EQ(list_contour_field_choices(0).size(), 14u);
  const auto rap = list_contour_field_choices(1);
  EXPECT_EQ(rap.size(), 13u);
  EXPECT_EQ(std::ranges::find(rap, ContourField::Stp), rap.end());
  // Here before and after are environment model codes, and contour is the choice held at the
  // moment of the switch. A contour the new model also offers must survive, as Cape does going
  // from 0 to 3.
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
    // The values already hold the new model when the change is applied, and the old one is passed
    // separately. The call compares the two, so equal codes leave both the values and the requests
    // untouched.
    v.environment_model = c.after;
    v.contour_field = c.contour;
    LayerOptionRequests r;
    apply_environment_change(c.before, v, r);
    EXPECT_EQ(v.contour_field, c.want_contour);
    EXPECT_EQ(r.layers_changed, c.refetch);
    // A real switch asks for Cape and Srh together, in that order, even when no contour is
    // cleared. Without the refetch the old model's grids would stay under the new model's name.
    EXPECT_EQ(r.refetch, (c.refetch ? std::vector<K>{K::Cape, K::Srh} : std::vector<K>{}));
  }
}

TEST(LayerOptions, MosaicStatusText) {
  using ns = std::chrono::sys_time<std::chrono::nanoseconds>;
  // A fixed moment instead of the clock keeps the ages exact. It lies 19000 days after the epoch,
  // so a default-constructed scan time would read as an enormous age if it were subtracted as it
  // stands.
  const ns now{std::chrono::hours(24 * 19000)};
  const std::vector<std::string> two{"KLOT", "KILX"};
  struct Case {
    bool at_newest;
    std::vector<std::string> sites;
    ns oldest;
    std::string text;
  };
  // Scrubbing is decided before the site list is looked at, and an empty list before the age. Ages
  // are cut to whole minutes, so 479 s reads as 7 min, not 8. An unset scan time and one 2 min in
  // the future both read as 0.
  const Case cases[] = {
      {false, two, now - std::chrono::minutes(3), "Live only — the composite is hidden while you're scrubbing the archive."},
      {true, {}, now, "building…"},
      {true, two, now - std::chrono::seconds(7 * 60 + 59), "KLOT, KILX — oldest scan 7 min old"},
      {true, {"KLOT"}, ns{}, "KLOT — oldest scan 0 min old"},
      {true, {"KLOT"}, now + std::chrono::minutes(2), "KLOT — oldest scan 0 min old"},
  };
  for (const auto& c : cases) EXPECT_EQ(mosaic_status_text(c.at_newest, c.sites, c.oldest, now), c.text);
}

TEST(LayerOptions, TypedValuesAreHeldToTheirRanges) {
  // Non-finite input gets its own row because an ordinary clamp handles it badly: infinity would
  // land on the upper limit, and NaN compares false with both limits and would pass straight
  // through.
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double spotters, want_spotters;
    float etop, want_etop;
    float core, want_core;
    double depth, want_depth;
    std::int64_t window, want_window;
  };
  // The first two rows sit exactly on the limits and must come back unchanged; the next two lie
  // outside and move to the nearest limit, such as 6000 to 5000 and 0.1 to 0.5. The last row
  // expects a fixed fallback per option, so infinite spotter range gives 230 rather than 5000. The
  // window is an integer and cannot be infinite or NaN, so its 15 just passes.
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
    // Out of range in every pass, so the forecast hour is seen to be held at 120 whatever the
    // other values are, including beside the non-finite ones.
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

// Stands in for the program around the section: it draws the options from a view, feeds the edited
// values back into that view, and keeps the requests for the test to inspect. Nothing is applied
// to an application record here, so requests are recorded but not carried out.
struct LayerOptionsHarness {
  test_support::UiHarness ui{800, 1200};
  LayerOptionsView view;
  LayerOptionRequests last;
  std::vector<LayerOptionRequests> seen;
  void draw() {
    ImGui::SetNextWindowPos({0, 0});
    // The width and position are fixed, and the window is as tall as the harness screen, which
    // leaves the rows room to be found and clicked without scrolling.
    ImGui::SetNextWindowSize({380, 1200});
    ImGui::Begin("options");
    const LayerOptionsOutcome out = draw_layer_options(view);
    ImGui::End();
    // The section draws from the view and returns its changes, so they must be copied back before
    // the next frame. Otherwise a clicked row would show its old value again, and rows that depend
    // on it would not appear.
    if (out.edit) view.values = out.edit->values;
    last = out.requests;
    // Empty outcomes are skipped, so an empty list means that no frame since the last clear asked
    // for anything. Keeping a list also saves a request that a later, quiet frame would overwrite
    // in last.
    if (out.requests != LayerOptionRequests{}) seen.push_back(out.requests);
  }
  bool click(const char* label) {
    // Cleared before the click, so the requests a test then reads belong to this click alone and
    // not to an earlier one.
    seen.clear();
    return ui.click(label, [&] { draw(); });
  }
  // Takes the flag as a pointer to member, so one helper serves the boolean requests. It is true
  // if the flag was raised in at least one recorded frame, whichever that was.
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
  // The hazard row depends on the outlook day: it is absent while the outlook is off, appears for
  // day 1, and goes again for day 2.
  EXPECT_FALSE(h.ui.find("options", "Hazard: Tornado"));
  ASSERT_TRUE(h.click("SPC Outlook: D1"));
  EXPECT_EQ(h.view.values.spc_outlook_day, 1);
  EXPECT_TRUE(h.any(&LayerOptionRequests::layers_changed));
  ASSERT_TRUE(h.click("Hazard: Tornado"));
  EXPECT_EQ(h.view.values.spc_hazard, 1);
  // Both flags in one frame: the day-1 outlook is dropped and fetched anew.
  ASSERT_FALSE(h.seen.empty());
  // Looks at a single recorded frame rather than using any(), which would also pass if the two
  // flags came in different frames.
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
  // Each of these three brings in the rows clicked below: the rotation field its window, the
  // nowcast its lead time, and the ZDR columns the reset button.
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
  // A new window refetches just its own field and leaves layers_changed unset, so the other layers
  // are not disturbed.
  EXPECT_EQ(h.seen.front().refetch, std::vector<K>{K::Rotation});
  EXPECT_FALSE(h.seen.front().layers_changed);
  const std::string note =
      "Past 45 minutes this is extrapolation, not forecasting — it moves the echo that exists and cannot grow or "
      "decay it. HRRR future radar is the model answer for an hour or more.";
  // The limit itself is still within bounds: 45 minutes shows no note, while 60 minutes does.
  ASSERT_TRUE(h.click("Lead: 45m"));
  EXPECT_FALSE(h.ui.find("options", note));
  ASSERT_TRUE(h.click("Lead: 60m"));
  EXPECT_TRUE(h.ui.find("options", note));
  // The reset puts every threshold back, those of hidden groups too.
  h.view.values.detectors.tbss_core_dbz = 66;
  // The GLM layer is off in this view, so the flash-density window set below has no row on screen.
  // Changing it anyway shows that the reset does not depend on what is drawn.
  h.view.values.detectors.zdr_min_db = 2.5f;
  h.view.values.detectors.glm_fed_window_min = 25;
  ASSERT_TRUE(h.click("Reset detector thresholds"));
  // Compares the whole tuning with a default-constructed one, so a threshold the reset missed
  // would fail here even if the test did not set it.
  EXPECT_EQ(h.view.values.detectors, dezova::DetectorTuning{});
}

TEST(LayerOptions, ValidTimeLines) {
  using Times = std::optional<std::pair<std::string, std::string>>;
  struct DiffCase {
    std::uint8_t field;
    Times times;
    std::optional<std::string> line;
  };
  // No times gives no line at all, not an empty one. The times are compared as text, and the field
  // code supplies the model names used in the warning.
  const DiffCase diffs[] = {
      {0, std::nullopt, std::nullopt},
      {0, Times{{"16 21:00Z", "16 21:00Z"}}, "Both valid 16 21:00Z."},
      {0, Times{{"16 21:00Z", "16 18:00Z"}}, "⚠ GFS valid 16 21:00Z, ECMWF valid 16 18:00Z — not the same time."},
      // One character apart is another time.
      {3, Times{{"16 21:00Z", "16 21:00z"}}, "⚠ GFS valid 16 21:00Z, ECMWF valid 16 21:00z — not the same time."},
      {5, Times{{"16 20:00Z", "16 19:00Z"}}, "⚠ HRRR valid 16 20:00Z, RAP valid 16 19:00Z — not the same time."},
  };
  // The cast makes a failure print the code as a number; an 8-bit integer would otherwise be
  // streamed as a character.
  for (const auto& c : diffs) EXPECT_EQ(model_diff_valid_line(c.field, c.times), c.line) << int(c.field);
  struct FiledCase {
    const char* description;
    Times times;
  };
  // The description splits at a minus sign with a space on either side, and both halves must have
  // text. The word "minus" does not count as the separator, so the fourth-from-last style of
  // naming model runs yields no times.
  const FiledCase filed[] = {{"20 13:00Z − 20 12:00Z", Times{{"20 13:00Z", "20 12:00Z"}}},
                             {"", std::nullopt},
                             {"HRRR 12Z minus RAP 12Z", std::nullopt},
                             {" − 20 12:00Z", std::nullopt},
                             {"20 13:00Z − ", std::nullopt}};
  for (const auto& c : filed) EXPECT_EQ(model_diff_valid_times(c.description), c.times) << c.description;

  using namespace std::chrono;
  const base::SysTime run = sys_days{2024y / May / 20} + 12h;
  struct RadarCase {
    std::optional<base::SysTime> run, valid;
    std::uint8_t hour;
    const date::time_zone* zone;
    std::optional<std::string> label;
  };
  const auto* chicago = site_time_zone(std::string("KLOT"), TimeDisplay::SiteLocal);
  // A null zone means UTC in the cases below, so a failed lookup would quietly turn the Chicago
  // case into a UTC one. Stopping here names the real cause.
  ASSERT_NE(chicago, nullptr);
  // A label is given when valid minus run equals the chosen hour: 12:00Z plus 3 h matches hour 3
  // and gives 15:00Z, or 10:00 AM in Chicago, five hours behind in May. With hour 4 the same field
  // gives none.
  const RadarCase radar[] = {
      {run, run + 3h, 3, nullptr, "2024-05-20 15:00Z"},
      {run, run, 0, nullptr, "2024-05-20 12:00Z"},
      {run, run + 3h, 3, chicago, "May 20, 10:00 AM CDT"},
      // The field on screen is another hour's, or none has come: loading.
      {run, run + 3h, 4, nullptr, std::nullopt},
      {std::nullopt, run + 3h, 3, nullptr, std::nullopt},
      {run, std::nullopt, 3, nullptr, std::nullopt},
  };
  for (const auto& c : radar)
    EXPECT_EQ(future_radar_valid_label(c.run, c.valid, c.hour, c.zone), c.label) << int(c.hour);
  EXPECT_EQ(future_radar_valid_line(0, "2024-05-20 12:00Z"), "FORECAST +0h — valid 2024-05-20 12:00Z");
}

TEST(LayerOptionsBody, TheValidTimeLinesUnderTheDifferenceAndTheFutureRadar) {
  LayerOptionsHarness h;
  h.view.fields = {K::ModelDiff, K::Hrrr};
  h.view.values.future_radar_hour = 2;
  h.ui.frame([&] { h.draw(); });
  // With the future-radar layer on but no valid time in the view, the loading text takes the place
  // of the forecast line.
  EXPECT_TRUE(h.ui.find("options", "loading forecast…"));
  EXPECT_FALSE(h.ui.find("options", "Both valid 16 21:00Z."));
  EXPECT_FALSE(h.ui.find("options", "FORECAST +2h — valid May 16, 4:00 PM CDT"));
  h.view.diff_valid_times = std::pair<std::string, std::string>{"16 21:00Z", "16 21:00Z"};
  h.view.future_radar_valid = "May 16, 4:00 PM CDT";
  h.ui.frame([&] { h.draw(); });
  h.ui.frame([&] { h.draw(); });
  EXPECT_TRUE(h.ui.find("options", "Both valid 16 21:00Z."));
  const auto forecast = h.ui.find("options", "FORECAST +2h — valid May 16, 4:00 PM CDT");
  const auto slider = h.ui.find("options", "F+ hr");
  ASSERT_TRUE(forecast && slider);
  // Screen y grows downwards, so a larger min_y puts the forecast line below its slider.
  EXPECT_GT(forecast->min_y, slider->min_y);
  EXPECT_FALSE(h.ui.find("options", "loading forecast…"));
}

TEST(LayerOptionsApply, TheValidTimesComeFromTheFieldsOnScreen) {
  using namespace std::chrono;
  TestRecord app({.panes = {"KLOT"}});
  app.settings.time_display = TimeDisplay::Utc;
  // A fresh record has neither value, so what appears later comes from the data put in below.
  EXPECT_FALSE(layer_options_view(app).diff_valid_times);
  EXPECT_FALSE(layer_options_view(app).future_radar_valid);
  // A difference lands with the valid time of each model's grid.
  dezova::ModelGrid grid;
  // One cell is the smallest grid with a value in it. The test reads back the times delivered with
  // the grid, not its contents.
  grid.nx = grid.ny = 1;
  grid.values = {1.0f};
  grid.west = -100;
  grid.east = -90;
  grid.north = 40;
  grid.south = 30;
  apply_layer_payload(app, layer_payload::ModelDifference{grid, "20 13:00Z", "20 12:00Z"}, Instant{});
  EXPECT_EQ(layer_options_view(app).diff_valid_times,
            (std::optional<std::pair<std::string, std::string>>{{"20 13:00Z", "20 12:00Z"}}));
  // The future-radar field's valid time, in UTC as the setting asks, only
  // while it is the hour chosen.
  const base::SysTime run = sys_days{2024y / May / 20} + 12h;
  // The run, the valid time and the chosen hour must agree: 12:00Z plus 1 h is 13:00Z, which
  // matches hour 1. Choosing hour 6 below hides the label although the stored field has not
  // changed.
  app.feeds.hrrr_run_time = run;
  app.feeds.hrrr_valid_time = run + 1h;
  app.fetch_starts.hrrr_hour = 1;
  EXPECT_EQ(layer_options_view(app).future_radar_valid, std::optional<std::string>("2024-05-20 13:00Z"));
  app.fetch_starts.hrrr_hour = 6;
  EXPECT_FALSE(layer_options_view(app).future_radar_valid);
  app.fetch_starts.hrrr_hour = 1;
  app.settings.time_display = TimeDisplay::SiteLocal;
  // The same instant in the time zone of the pane's site: 13:00Z is 8:00 AM CDT.
  EXPECT_EQ(layer_options_view(app).future_radar_valid, std::optional<std::string>("May 20, 8:00 AM CDT"));
}

// The edit names only the options that differ from the values drawn from,
// in field order (the first and last fields among them), and writing it back
// leaves every other option as the record holds it: one another step of the
// same frame changed keeps that change.
TEST(LayerOptionsEdit, NamesTheChangedOptionsAndWritesOnlyThose) {
  TestRecord app({.panes = {"KLOT"}});
  const LayerOptionValues drawn_from = layer_options_view(app).values;
  // Equal values give no edit at all, rather than an edit with an empty list of changes.
  EXPECT_FALSE(layer_options_edit_between(drawn_from, drawn_from));
  LayerOptionValues working = drawn_from;
  working.spc_outlook_day = 3;
  working.tropical_wind_kt = 64;  // its switch stays off
  working.cape_parcel = 1;
  working.detectors.zdr_min_db = 2.5f;
  const auto edit = layer_options_edit_between(drawn_from, working);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->changed, (std::vector<LayerOption>{LayerOption::spc_outlook_day, LayerOption::tropical_wind_kt,
                                                     LayerOption::cape_parcel, LayerOption::detectors}));
  // Written by other steps after the draw: an option the edit does not name,
  // a settings key beside them, and one it names (the edit's value wins).
  app.nowcast_minutes = 90;
  app.settings.etop_dbz = 30;
  app.spc_outlook_day = 5;
  apply_layer_options_edit(app, *edit);
  // Built from the edited values plus the two outside writes. The outlook day stays 3, not the 5
  // written in between, because the edit names that option.
  LayerOptionValues expected = working;
  expected.nowcast_lead_min = 90;
  expected.etop_dbz = 30;
  EXPECT_EQ(layer_options_view(app).values, expected);
  // The switch and the speed are stored apart: the first stays 0 while the second keeps 64, so a
  // speed chosen with the switch off is remembered.
  EXPECT_EQ(app.fetch_starts.tropical_wind_radii, 0);
  EXPECT_EQ(app.fetch_starts.tropical_wind_radii_kt, 64);
  EXPECT_TRUE(app.fetch_starts.cape_mixed_layer);
}

// Every option, changed alone, is written to the place the view reads it
// from, and to no other: the record read back is the edited values.
TEST(LayerOptionsEdit, EachOptionLandsWhereTheViewReadsIt) {
  struct Case {
    LayerOption option;
    void (*edit)(LayerOptionValues&);
  };
  using O = LayerOption;
  // Each edit picks one value, or a second if the first is already set, so it makes a real change
  // whatever the default is. Outlook day becomes 4, or 2 if it was 4.
  const Case cases[] = {
      {O::spc_outlook_day, [](LayerOptionValues& v) { v.spc_outlook_day = v.spc_outlook_day == 4 ? 2 : 4; }},
      {O::spc_hazard, [](LayerOptionValues& v) { v.spc_hazard = v.spc_hazard == 2 ? 1 : 2; }},
      {O::rainfall_outlook_day, [](LayerOptionValues& v) { v.rainfall_outlook_day = v.rainfall_outlook_day == 3 ? 1 : 3; }},
      {O::winter_impacts_day, [](LayerOptionValues& v) { v.winter_impacts_day = v.winter_impacts_day == 2 ? 1 : 2; }},
      {O::rotation_window_min, [](LayerOptionValues& v) { v.rotation_window_min = v.rotation_window_min == 120 ? 60 : 120; }},
      {O::hail_swath_window_min, [](LayerOptionValues& v) { v.hail_swath_window_min = v.hail_swath_window_min == 360 ? 60 : 360; }},
      {O::snow_analysis_window_h, [](LayerOptionValues& v) { v.snow_analysis_window_h = v.snow_analysis_window_h == 72 ? 6 : 72; }},
      {O::scit_tracks, [](LayerOptionValues& v) { v.scit_tracks = !v.scit_tracks; }},
      {O::arrival_cones, [](LayerOptionValues& v) { v.arrival_cones = !v.arrival_cones; }},
      {O::nowcast_lead_min, [](LayerOptionValues& v) { v.nowcast_lead_min = v.nowcast_lead_min == 60 ? 30 : 60; }},
      {O::alert_filter, [](LayerOptionValues& v) { v.alert_filter[2] = !v.alert_filter[2]; }},
      {O::tropical_wind_on, [](LayerOptionValues& v) { v.tropical_wind_on = !v.tropical_wind_on; }},
      {O::tropical_wind_kt, [](LayerOptionValues& v) { v.tropical_wind_kt = v.tropical_wind_kt == 50 ? 64 : 50; }},
      {O::storm_surge, [](LayerOptionValues& v) { v.storm_surge = !v.storm_surge; }},
      {O::global_model, [](LayerOptionValues& v) { v.global_model = v.global_model == 1 ? 0 : 1; }},
      {O::global_forecast_hour, [](LayerOptionValues& v) { v.global_forecast_hour = v.global_forecast_hour == 24 ? 48 : 24; }},
      {O::diff_field, [](LayerOptionValues& v) { v.diff_field = v.diff_field == 3 ? 5 : 3; }},
      {O::environment_model, [](LayerOptionValues& v) { v.environment_model = v.environment_model == 1 ? 3 : 1; }},
      {O::contour_field, [](LayerOptionValues& v) {
         v.contour_field = v.contour_field == ContourField::StpEff ? ContourField::Off : ContourField::StpEff;
       }},
      {O::future_radar_hour, [](LayerOptionValues& v) { v.future_radar_hour = v.future_radar_hour == 6 ? 12 : 6; }},
      {O::cape_parcel, [](LayerOptionValues& v) { v.cape_parcel = v.cape_parcel == 1 ? 0 : 1; }},
      {O::srh_depth_km, [](LayerOptionValues& v) { v.srh_depth_km = v.srh_depth_km == 1 ? 3 : 1; }},
      {O::spotter_range_km, [](LayerOptionValues& v) { v.spotter_range_km = v.spotter_range_km == 400 ? 100 : 400; }},
      {O::etop_dbz, [](LayerOptionValues& v) { v.etop_dbz = v.etop_dbz == 30 ? 20 : 30; }},
      {O::lightning_minutes, [](LayerOptionValues& v) { v.lightning_minutes = v.lightning_minutes == 15 ? 30 : 15; }},
      {O::glm_goes_west, [](LayerOptionValues& v) { v.glm_goes_west = !v.glm_goes_west; }},
      {O::detectors, [](LayerOptionValues& v) { v.detectors.tbss_core_dbz = v.detectors.tbss_core_dbz == 60 ? 55 : 60; }},
  };
  std::vector<LayerOption> covered;
  for (const Case& c : cases) {
    // A new record for each case keeps one option's write from hiding or causing a difference in
    // the next.
    TestRecord app({.panes = {"KLOT"}});
    const LayerOptionValues drawn_from = layer_options_view(app).values;
    LayerOptionValues working = drawn_from;
    c.edit(working);
    const auto edit = layer_options_edit_between(drawn_from, working);
    ASSERT_TRUE(edit) << layer_option_name(c.option);
    EXPECT_EQ(edit->changed, std::vector<LayerOption>{c.option}) << layer_option_name(c.option);
    apply_layer_options_edit(app, *edit);
    // Comparing all values catches two mistakes at once: an option written where the view does not
    // read it, and a write that also alters another option.
    EXPECT_EQ(layer_options_view(app).values, working) << layer_option_name(c.option);
    covered.push_back(c.option);
  }
  std::vector<LayerOption> all;
#define GUSTLINE_LAYER_OPTION_ALL(name) all.push_back(LayerOption::name);
  // The macro expands once per option in the field list, so this list follows the definition by
  // itself. A newly added option without a case above, or one out of order, makes the comparison
  // fail.
  GUSTLINE_LAYER_OPTION_FIELDS(GUSTLINE_LAYER_OPTION_ALL)
#undef GUSTLINE_LAYER_OPTION_ALL
  EXPECT_EQ(covered, all) << "every option has its case, in field order";
}

TEST(LayerOptionsApply, RefetchOutlooksAndTheAlertFilter) {
  TestRecord app({.panes = {"KLOT"}});
  std::vector<LayerRequest> started;
  // Records the layer requests in the order they are started, so the test can check their number,
  // order and contents.
  app.layer_task_hook = [&](LayerRequest r, LayerTicket) { started.push_back(std::move(r)); };
  // Two start marks are set but just one field is named for refetch, which shows that the other's
  // mark is left alone.
  app.fetch_starts.grid_started_at[K::Rotation] = Instant{};
  app.fetch_starts.grid_started_at[K::Cape] = Instant{};
  // Old outlook data is put in place first; otherwise finding the rainfall list empty afterwards
  // would prove nothing.
  app.feeds.excessive_rainfall = {dezova::GeoFeature{}};
  app.feeds.outlook_slots[0] = {dezova::GeoFeature{}};
  app.spc_outlook_day = 1;
  const LayerOptionValues drawn_from = layer_options_view(app).values;
  LayerOptionValues edited = drawn_from;
  edited.rainfall_outlook_day = 2;
  edited.spc_hazard = 3;
  edited.alert_filter[0] = false;
  LayerOptionsOutcome o{layer_options_edit_between(drawn_from, edited), {}};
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
  // Exactly two, although layers_changed is set as well: the outlook is requested once, not once
  // for each flag that concerns it.
  ASSERT_EQ(started.size(), 2u);
  const auto* rain = std::get_if<layer_request::ExcessiveRainfall>(&started[0]);
  ASSERT_TRUE(rain);
  // Day 2 exists only in the edit, so the edit must be written to the record before the requests
  // are acted on. The other way round, the old day would be fetched.
  EXPECT_EQ(rain->day, 2);
  const auto* outlook = std::get_if<layer_request::SpcOutlook>(&started[1]);
  ASSERT_TRUE(outlook);
  EXPECT_EQ(outlook->day, 1);
  EXPECT_EQ(outlook->category, 3);
  // A value the section left alone is not written back: the frame's own
  // future-radar hour beyond the slider's range stays.
  app.fetch_starts.hrrr_hour = 40;
  const LayerOptionValues held = layer_options_view(app).values;
  // The view limits the hour to 18 for the slider while the record holds 40. Writing back whole
  // values would therefore cut the record to 18 without the user touching it; an absent edit
  // leaves the 40 in place.
  EXPECT_EQ(held.future_radar_hour, 18);
  LayerOptionsOutcome same{layer_options_edit_between(held, held), {}};
  apply_layer_options_outcome(app, same);
  EXPECT_EQ(app.fetch_starts.hrrr_hour, 40);
}

}  // namespace
}  // namespace gustline
