// The Sensors window: its view worked out from the nearest-station slot
// (loading, failure, a station with or without observations, the
// "Observed" line and its age, the readings converted to °F, mph and
// millibars, the plots oldest first), its body by label, and the drawer
// page that closes the Sensors overlay with it. Also the two tool-window
// header rows.

#include "app/ui/sensors/sensors_view.hpp"

#include <gtest/gtest.h>

#include <date/tz.h>

#include <cmath>

#include "app/frame/action_host.hpp"
#include "app/frame/phases.hpp"
#include "app/tests/frame/phase_walk.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/sensors/sensors_apply.hpp"
#include "app/ui/sensors/sensors_body.hpp"
#include "app/ui/point_windows/forecast_header.hpp"
#include "app/ui/widgets/tool_headers.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;
using SensorsTime = std::chrono::sys_time<std::chrono::milliseconds>;

// 2024-05-07 02:35 UTC: 9:35 PM CDT the evening before.
const SensorsTime kSensorsObserved = std::chrono::sys_days{std::chrono::year{2024} / 5 / 7} + 2h + 35min;

// Temperature is in °C. Fields not passed here keep their defaults, and leaving out the time gives
// an observation for which the view writes no "Observed" line.
dezova::NwsObservation sensors_obs(std::optional<float> temperature_c, std::optional<float> humidity,
                                   std::optional<SensorsTime> at = std::nullopt) {
  dezova::NwsObservation o;
  o.timestamp = at;
  o.temperature = temperature_c;
  o.relative_humidity = humidity;
  return o;
}

// The id is KOUN whatever the name, so tests can look for it even when the name is empty. The list
// goes in as given, and its first entry must be the newest.
SensorsResult sensors_station(std::vector<dezova::NwsObservation> observations, std::string name = "Norman") {
  return dezova::NwsStationObservations{"KOUN", std::move(name), std::move(observations)};
}

// A missing caption records a failure and yields an empty string instead of ending the test, so
// the caller's own comparison still runs and the log names the card that was absent.
std::string sensors_card(const std::vector<ValueCard>& cards, std::string_view caption) {
  for (const auto& c : cards)
    if (c.caption == caption) return c.value;
  ADD_FAILURE() << "no card " << caption;
  return {};
}

TEST(SensorsView, TheObservedLineCountsWholeMinutesNeverBelowZero) {
  // The zone pointer selects the form of the time: null prints UTC with a Z, a zone prints its
  // local clock and abbreviation. The lookup needs the time zone database and throws if the name
  // is unknown.
  const date::time_zone* chicago = date::locate_zone("America/Chicago");
  const struct {
    std::chrono::milliseconds age;
    const date::time_zone* zone;
    std::string line;
  } cases[] = {
      {59s, nullptr, "Observed 02:35Z (0 min ago)"},
      {61s, nullptr, "Observed 02:35Z (1 min ago)"},
      {59min + 59s + 999ms, nullptr, "Observed 02:35Z (59 min ago)"},
      {-90s, nullptr, "Observed 02:35Z (0 min ago)"},  // from the future
      {150s, chicago, "Observed 9:35 PM CDT (2 min ago)"},
  };
  // Ages are cut down to whole minutes, not rounded: 59 min 59.999 s stays 59, and 150 s gives 2.
  // The negative age would come to -1 after cutting, so zero is the floor.
  for (const auto& c : cases) {
    const SensorsResult r = sensors_station({sensors_obs(20, 50, kSensorsObserved)});
    // The second argument is the current time, so a negative age puts the clock before the
    // observation, as when the station's clock runs ahead.
    const auto v = sensors_view(&r, kSensorsObserved + c.age, c.zone);
    ASSERT_EQ(v.state, SensorsView::State::Station);
    EXPECT_EQ(v.observed, c.line) << c.age.count();
  }
  // Without a time on the newest, no line; the readout is still there.
  const SensorsResult untimed = sensors_station({sensors_obs(20, 50), sensors_obs(19, 55, kSensorsObserved)});
  // The first entry counts as the newest and supplies the readout, 20 × 1.8 + 32 = 68. The time of
  // the second entry must not be borrowed, or the line would date a reading it does not belong to.
  const auto v = sensors_view(&untimed, kSensorsObserved, nullptr);
  EXPECT_FALSE(v.observed);
  EXPECT_EQ(v.temperature, "68°F");
  EXPECT_EQ(v.cards.size(), 6u);
  EXPECT_EQ(v.plots.size(), 4u);
}

TEST(SensorsView, LoadingFailureAndAStationWithoutObservations) {
  // A null result means that no answer has arrived yet, which is distinct from an answer holding
  // an error or an empty list.
  EXPECT_EQ(sensors_view(nullptr, {}, nullptr).state, SensorsView::State::Loading);
  const SensorsResult failed = std::string("no observation stations for this point");
  const auto f = sensors_view(&failed, {}, nullptr);
  EXPECT_EQ(f.state, SensorsView::State::Failed);
  EXPECT_EQ(f.error, "no observation stations for this point");
  const SensorsResult empty = sensors_station({}, "");
  const auto e = sensors_view(&empty, {}, nullptr);
  // An empty list is still an answer from a station, not a failure: the id stays available and the
  // flag tells the body to say so in place of cards and plots.
  EXPECT_EQ(e.state, SensorsView::State::Station);
  EXPECT_TRUE(e.no_observations);
  EXPECT_EQ(e.station_id, "KOUN");
  EXPECT_TRUE(e.name.empty());
  EXPECT_TRUE(e.cards.empty());
  EXPECT_TRUE(e.plots.empty());
}

TEST(SensorsView, ReadingsInFahrenheitMilesPerHourAndMillibars) {
  // Sets the two wind fields alone and goes straight to the cards, so the speed and direction
  // cases need no station around them.
  const auto wind = [](std::optional<float> kmh, std::optional<float> from) {
    dezova::NwsObservation o;
    o.wind_speed = kmh;
    o.wind_direction = from;
    return sensors_card(observation_cards(o), "Wind");
  };
  // 20 km/h × 0.621371 = 12.4, shown as 12. 350 / 22.5 = 15.6 rounds to 16, one past the last of
  // the sixteen points, and has to wrap round to N.
  EXPECT_EQ(wind(20, 350), "12 mph N");
  EXPECT_EQ(wind(20, 11.25f), "12 mph NNE") << "11.25 / 22.5 = 0.5 rounds up";
  EXPECT_EQ(wind(20, 11.2f), "12 mph N");
  EXPECT_EQ(wind(20, std::nullopt), "12 mph");
  EXPECT_EQ(wind(std::nullopt, 180), "—") << "a direction without a speed";
  // The optional holds a value here, so checking for presence is not enough; the number itself
  // must be tested before it becomes an index into the compass points.
  EXPECT_EQ(wind(20, std::nanf("")), "12 mph") << "a direction that is not a number names no point";

  // Worked values: 21.5 °C is 70.7 °F, shown as 71; 15.6 °C is 60.08, shown as 60; 37.04 km/h is
  // 23.02 mph; 98000 Pa is 980 mb or 28.94 inches of mercury.
  dezova::NwsObservation o = sensors_obs(21.5f, 65);
  o.dewpoint = 15.6f;
  o.wind_gust = 37.04f;
  o.barometric_pressure = 98000;
  // The station takes a copy of the observation, so the sea-level pressure set further down does
  // not reach this result, and the cards have to be made again from the observation.
  const SensorsResult r = sensors_station({o});
  const auto v = sensors_view(&r, {}, nullptr);
  EXPECT_EQ(v.temperature, "71°F");
  EXPECT_EQ(sensors_card(v.cards, "Humidity"), "65%");
  EXPECT_EQ(sensors_card(v.cards, "Dewpoint"), "60°F");
  EXPECT_EQ(sensors_card(v.cards, "Gust"), "23 mph");
  EXPECT_EQ(sensors_card(v.cards, "Pressure"), "980 mb / 28.94\"");
  EXPECT_EQ(sensors_card(v.cards, "Sea-level"), "—");
  o.sea_level_pressure = 101325;
  EXPECT_EQ(sensors_card(observation_cards(o), "Sea-level"), "1013 mb");
  std::vector<std::string> captions;
  for (const auto& c : v.cards) captions.push_back(c.caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"Humidity", "Dewpoint", "Wind", "Gust", "Pressure", "Sea-level"}));

  // Nothing measured: a dash on every card and as the temperature.
  const SensorsResult bare = sensors_station({dezova::NwsObservation{}});
  // One observation with nothing in it differs from an empty list: the cards are still made, each
  // with a dash.
  const auto b = sensors_view(&bare, {}, nullptr);
  EXPECT_EQ(b.temperature, "—");
  for (const auto& c : b.cards) EXPECT_EQ(c.value, "—") << c.caption;
}

TEST(SensorsView, PlotsRunOldestFirstOverThePresentValues) {
  // Newest first, as the service lists them; the second lacks a temperature.
  dezova::NwsObservation windy = sensors_obs(std::nullopt, std::nullopt);
  windy.wind_speed = 40;
  const std::vector<dezova::NwsObservation> list{sensors_obs(25, std::nullopt), windy,
                                                 sensors_obs(15, std::nullopt), sensors_obs(std::nanf(""), std::nullopt),
                                                 sensors_obs(10, std::nullopt)};
  // Read from the back: 10 °C gives 50, the NaN is skipped, 15 gives 59, the entry without a
  // temperature is skipped, 25 gives 77. Gaps close up, so a position in the series does not match
  // one in the list.
  EXPECT_EQ(collect_observation_series(list, SensorsReading::TemperatureF), (std::vector<float>{50, 59, 77}));
  EXPECT_TRUE(collect_observation_series(list, SensorsReading::HumidityPct).empty());
  const auto wind = collect_observation_series(list, SensorsReading::WindMph);
  ASSERT_EQ(wind.size(), 1u) << "a single value: the plot shows \"no data\"";
  // The series keeps the fraction, about 24.85 mph, where a card would round it.
  EXPECT_FLOAT_EQ(wind[0], 40 * 0.621371f);

  const SensorsResult r = sensors_station(list);
  const auto v = sensors_view(&r, {}, nullptr);
  // Stops the test here on a wrong count, since the loop below indexes four plots.
  ASSERT_EQ(v.plots.size(), 4u);
  const struct {
    const char* caption;
    std::array<std::uint8_t, 3> colour;
    std::size_t values;
  } expected[] = {{"Temperature °F", {255, 140, 90}, 3},
                  {"Dewpoint °F", {120, 200, 140}, 0},
                  {"Humidity %", {90, 170, 255}, 0},
                  {"Wind mph", {200, 200, 200}, 1}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(v.plots[i].caption, expected[i].caption);
    EXPECT_EQ(v.plots[i].colour, expected[i].colour) << expected[i].caption;
    EXPECT_EQ(v.plots[i].series.size(), expected[i].values) << expected[i].caption;
  }
}

TEST(SensorsBody, EachStateShowsItsTexts) {
  test_support::UiHarness ui;
  SensorsView view;
  // The view is captured by reference, so assigning a new one changes what the next frame draws
  // without a new closure.
  const auto draw = [&] {
    ImGui::SetNextWindowSize({380, 700});
    ImGui::Begin("sensors body");
    show_sensors_body(view);
    ImGui::End();
  };
  // The view is still default-constructed here, and that state draws as loading.
  ui.frame(draw);
  EXPECT_TRUE(ui.find("Loading nearest station…"));

  const SensorsResult failed = std::string("HTTP 503 %s");
  view = sensors_view(&failed, {}, nullptr);
  ui.frame(draw);
  EXPECT_TRUE(ui.find("No nearby station"));
  EXPECT_TRUE(ui.find("HTTP 503 %s")) << "the error as text, not as a format";

  const SensorsResult empty = sensors_station({}, "");
  view = sensors_view(&empty, {}, nullptr);
  ui.frame(draw);
  EXPECT_TRUE(ui.find("KOUN"));
  EXPECT_TRUE(ui.find("(no observations)"));
  EXPECT_FALSE(ui.find("card Humidity"));

  const SensorsResult station = sensors_station({sensors_obs(21.5f, 65, kSensorsObserved)}, "Norman Westheimer");
  view = sensors_view(&station, kSensorsObserved + 3min, nullptr);
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_TRUE(ui.find("Norman Westheimer"));
  EXPECT_TRUE(ui.find("Observed 02:35Z (3 min ago)"));
  EXPECT_TRUE(ui.find("71°F"));
  for (const char* label : {"card Humidity", "card Wind", "card Sea-level", "Temperature °F", "Wind mph"})
    EXPECT_TRUE(ui.find(label)) << label;
  EXPECT_FALSE(ui.find("(no observations)"));
}

TEST(SensorsPage, ShowsTheActiveSitesStationAndItsCloseTurnsTheOverlayOff) {
  test_support::StillUiHarness ui(900, 700);
  TestRecord app({.panes = {"KTLX"}});
  app.settings.time_display = TimeDisplay::Utc;
  std::optional<SensorsOutcome> outcome;
  // The page's Draw row alone, its outcome read from the frame's context.
  const auto draw_row = [&] {
    // Only the named row runs, with fresh input, outcome and host on each call. The context refers
    // to these locals, so the sensors outcome is returned by value before they go.
    constexpr std::string_view rows[] = {"sensors window"};
    const FrameInput in;
    FrameOutcome out;
    FrameActionHost host(app);
    FrameContext c{.app = app, .in = in, .out = out, .host = host};
    run_phase_rows(c, rows);
    return c.windows.sensors;
  };
  // Draws and then applies, the order of a real frame. The close test below calls the draw step
  // alone to tell the two apart.
  const auto draw = [&] {
    outcome = draw_row();
    if (outcome) apply_sensors_outcome(app, *outcome);
  };
  ui.frame(draw);
  EXPECT_FALSE(outcome) << "shut while the overlay is off";
  EXPECT_FALSE(ui.find(kSensorsTitle, "Loading nearest station…"));

  overlay_on(app.overlays, OverlayKind::Sensors) = true;
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_TRUE(ui.find(kSensorsTitle, "Loading nearest station…"));
  ASSERT_TRUE(outcome);
  // An open window returns an outcome even when nothing was pressed; the flag inside it, not its
  // presence, signals a close.
  EXPECT_FALSE(outcome->closed);
  // An answer for the site the pane has left is not shown as this one's.
  app.feeds.nearest_observation = NearestObservationAt{"KFWS", sensors_station({sensors_obs(30, 40)})};
  EXPECT_EQ(sensors_view_of(app, app, app, app).state, SensorsView::State::Loading);
  ui.frame(draw);
  EXPECT_TRUE(ui.find(kSensorsTitle, "Loading nearest station…"));
  app.feeds.nearest_observation = NearestObservationAt{"KTLX", sensors_station({sensors_obs(30, 40)})};
  // The answer's site now equals the active pane's, so it is accepted: 30 × 1.8 + 32 = 86.
  EXPECT_EQ(sensors_view_of(app, app, app, app).temperature, "86°F");
  ui.frame(draw);
  EXPECT_TRUE(ui.find(kSensorsTitle, "KOUN"));
  EXPECT_TRUE(ui.find(kSensorsTitle, "86°F"));

  // The close is the page's outcome; the overlay goes off only where it is applied.
  std::optional<SensorsOutcome> closed;
  // Each frame drawn during the click overwrites the outcome, so the one that reports the close is
  // kept aside. Nothing is applied meanwhile, which leaves the overlay flag to show whether
  // drawing changed it.
  ASSERT_TRUE(ui.click("Close", [&] {
    outcome = draw_row();
    if (outcome && outcome->closed) closed = outcome;
  }));
  ASSERT_TRUE(closed) << "the close came back as no outcome";
  EXPECT_TRUE(overlay_on(app.overlays, OverlayKind::Sensors)) << "the draw wrote the record";
  apply_sensors_outcome(app, *closed);
  EXPECT_FALSE(overlay_on(app.overlays, OverlayKind::Sensors));
  ui.frame(draw);
  EXPECT_FALSE(ui.find(kSensorsTitle, "KOUN"));
}

// Without a pane there is no site, so no answer is this page's; an answer
// is shown in the site's zone unless the times are set to UTC.
TEST(SensorsPage, TheViewTakesOnlyTheActivePanesSiteAndItsZone) {
  TestRecord app({.panes = {"KTLX", "KFWS"}});
  // The age comes from the frame's wall time, set two minutes past the observation so that the
  // text does not depend on the real clock.
  app.frame_times.wall = kSensorsObserved + 2min;
  app.feeds.nearest_observation =
      NearestObservationAt{"KFWS", sensors_station({sensors_obs(30, 40, kSensorsObserved)})};
  EXPECT_EQ(sensors_view_of(app, app, app, app).state, SensorsView::State::Loading) << "the first pane is active";
  // Switching panes is enough to make the stored answer match; the answer itself is not touched.
  app.active_pane = 1;
  app.settings.time_display = TimeDisplay::Utc;
  EXPECT_EQ(sensors_view_of(app, app, app, app).observed, "Observed 02:35Z (2 min ago)");
  app.settings.time_display = TimeDisplay::SiteLocal;
  EXPECT_EQ(sensors_view_of(app, app, app, app).observed, "Observed 9:35 PM CDT (2 min ago)") << "Fort Worth's zone";
  // With two panes the valid indexes are 0 and 1. An index past the end must count as having no
  // site rather than read beyond the list.
  app.active_pane = 2;  // beyond the list
  EXPECT_EQ(sensors_view_of(app, app, app, app).state, SensorsView::State::Loading);
}

TEST(ToolHeaders, TheWindProfileSwitchAndTheForecastPoint) {
  test_support::UiHarness ui;
  std::optional<std::string> caption;
  std::uint8_t presentation = kWindProfileHodograph;
  PointForecastState forecast = PointForecastLoading{};
  // Everything is captured by reference: the header writes the chosen presentation back, and later
  // changes to the caption or forecast show in the next frame.
  const auto draw = [&] {
    ImGui::Begin("headers");
    show_wind_profile_header(caption, 12, presentation);
    // Longitude is passed first and latitude second, the reverse of the order in which they are
    // shown.
    show_point_forecast_header(-97.4413, 35.1814, &forecast);
    ImGui::End();
  };
  ui.frame(draw);
  EXPECT_TRUE(ui.find("—")) << "no caption";
  EXPECT_TRUE(ui.find("12 levels"));
  ASSERT_TRUE(ui.click("Time-height", draw));
  EXPECT_EQ(presentation, kWindProfileTimeHeight);
  ASSERT_TRUE(ui.click("Hodograph", draw));
  EXPECT_EQ(presentation, kWindProfileHodograph);
  caption = "KTLX";
  ui.frame(draw);
  EXPECT_TRUE(ui.find("KTLX"));
  EXPECT_FALSE(ui.find("—"));

  // Latitude first, three decimals; the source only once loaded.
  EXPECT_TRUE(ui.find("35.181, -97.441"));
  EXPECT_FALSE(ui.find("· NWS OUN"));
  // A string in the forecast state is a failure. The point stays visible, and the error does not
  // take the place of the source.
  forecast = std::string("HTTP 500");
  ui.frame(draw);
  EXPECT_TRUE(ui.find("35.181, -97.441"));
  EXPECT_FALSE(ui.find("· HTTP 500"));
  dezova::PointForecast loaded;
  loaded.source = "NWS OUN";
  forecast = loaded;
  ui.frame(draw);
  EXPECT_TRUE(ui.find("· NWS OUN"));
  loaded.source.clear();
  // The state holds its own copy of the forecast, so clearing the source shows only after
  // assigning again. An empty source must drop the separating dot too.
  forecast = loaded;
  ui.frame(draw);
  EXPECT_FALSE(ui.find("· "));
}

}  // namespace
}  // namespace gustline
