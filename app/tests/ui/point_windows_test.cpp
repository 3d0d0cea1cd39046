// The point windows' view models and bodies: the forecast popover's texts,
// river-gauge card and chart coordinates (unknown temperatures and speeds
// left out), the sounding cards, header, Skew-T and hodograph (non-finite
// levels out of the traces), the product reader's page, file name and
// address (the page also opened in headless Chromium), and the discussion
// and tropical bodies driven like a user.

#include <gtest/gtest.h>

#include <date/tz.h>
#include <imgui.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "app/image/image.hpp"
#include "app/state/app.hpp"
#include "app/tests/actions/recording_host.hpp"
#include "app/tests/moving_cell.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/climatology/climatology_apply.hpp"
#include "app/ui/point_windows/forecast_window.hpp"
#include "app/ui/point_windows/point_windows_apply.hpp"
#include "app/ui/point_windows/product_text.hpp"
#include "app/ui/point_windows/sounding_window.hpp"
#include "app/ui/ui_state.hpp"
#include "base/fs.hpp"
#include "base/json_value.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/mqtt_broker.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

using std::chrono::sys_days;
using namespace std::chrono_literals;
// Stands for a value that was read but makes no sense. In an optional field it counts as present,
// so a check for presence alone lets it through; the code under test has to ask whether the value
// is finite.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Builds a UTC instant from calendar parts, so the expected times below do not depend on the time
// zone of the machine running the tests.
std::chrono::sys_seconds point_windows_utc(int y, unsigned m, unsigned d, int h, int min) {
  return sys_days{std::chrono::year{y} / m / d} + std::chrono::hours{h} + std::chrono::minutes{min};
}

TEST(PointForecastTexts, ConditionsLabelParts) {
  dezova::NwsObservation o;
  o.temperature = 22.2f;
  o.dewpoint = 10.0f;
  o.relative_humidity = 45.0f;
  o.wind_speed = 22.2f;
  o.wind_direction = 30.0f;
  o.wind_gust = 37.0f;
  o.sea_level_pressure = 101325.0f;
  o.barometric_pressure = 90000.0f;  // the sea-level pressure wins
  EXPECT_EQ(current_conditions_label("KOKC", o), "72°F · dew 50°F · 45% rh · NNE 12 kt G20 · 29.92 inHg · KOKC");
  dezova::NwsObservation calm;
  // 1.5 km/h is about 0.8 kt, which reads as calm. The direction and even the gust of 30 km/h are
  // then left out, and an empty station name adds no trailing separator.
  calm.wind_speed = 1.5f;
  calm.wind_direction = 200.0f;
  calm.wind_gust = 30.0f;
  EXPECT_EQ(current_conditions_label("", calm), "calm");
  dezova::NwsObservation north;
  // 18.52 km/h is exactly 10 kt. The direction of 355° tests the wrap of the compass, since north
  // reaches across 360° to both sides. With no sea-level pressure the barometric one takes its
  // place.
  north.wind_speed = 18.52f;
  north.wind_direction = 355.0f;
  north.barometric_pressure = 101325.0f;
  EXPECT_EQ(current_conditions_label("KTLX", north), "N 10 kt · 29.92 inHg · KTLX");
  dezova::NwsObservation odd;
  odd.temperature = kNaN;  // a value the reader could not make sense of
  EXPECT_EQ(current_conditions_label("", odd), "");
}

TEST(PointForecastTexts, ClockAndHourLabels) {
  // The zone belongs to the date library's database, so the pointer is only borrowed. A null zone
  // asks for UTC with a trailing Z.
  const auto* chicago = date::locate_zone("America/Chicago");
  struct Case {
    std::chrono::sys_seconds t;
    const date::time_zone* zone;
    std::string clock, hour;
  };
  // Chicago is on UTC-5 in May: 05:05Z is 12:05 AM and 17:00Z is 12:00 PM, the two hours where a
  // 12-hour clock must write 12 and not 0. The hour label drops the minutes without rounding, so
  // 10:30 PM gives 10PM.
  const std::vector<Case> cases = {
      {point_windows_utc(2024, 5, 20, 5, 5), chicago, "12:05 AM", "12AM"},
      {point_windows_utc(2024, 5, 20, 17, 0), chicago, "12:00 PM", "12PM"},
      {point_windows_utc(2024, 5, 21, 3, 30), chicago, "10:30 PM", "10PM"},  // the day before in the zone
      {point_windows_utc(2024, 5, 20, 0, 5), nullptr, "00:05Z", "00Z"},
      {point_windows_utc(2024, 5, 20, 12, 0), nullptr, "12:00Z", "12Z"},
      {point_windows_utc(2024, 5, 20, 19, 5), nullptr, "19:05Z", "19Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_short_time_label(c.t, c.zone), c.clock);
    EXPECT_EQ(forecast_hour_label(c.t, c.zone), c.hour);
  }
}

// The hourly feed starts at its day's midnight; the strip starts at the hour under way.
TEST(PointForecastTexts, NextTwentyFourHoursStartAtTheHourUnderWay) {
  const auto midnight = std::chrono::sys_seconds(sys_days(std::chrono::year{2024} / 5 / 6));
  std::vector<dezova::ForecastPeriod> hourly(48);
  // Period i starts i hours after midnight, so in the cases below an index is also an hour of the
  // feed.
  for (std::size_t i = 0; i < hourly.size(); ++i) hourly[i].start_time = midnight + std::chrono::hours(i);
  struct Case {
    std::chrono::sys_seconds now;
    std::size_t first, count;
  };
  // A period is under way from its start up to, but not including, the next start. At 30 h and 1 s
  // the strip starts at period 30, and 48 - 30 leaves 18 periods. The feed's end shortens the
  // strip; it is not padded to 24.
  const Case cases[] = {
      {midnight - 5h, 0, 24},  // before the feed: all of its first day
      {midnight, 0, 24},
      {midnight + 9h + 20min, 9, 24},  // nine past hours dropped, 09:00 under way
      {midnight + 10h, 10, 24},        // an hour's end belongs to the next
      {midnight + 30h + 1s, 30, 18},   // fewer than 24 left
      {midnight + 48h, 48, 0},         // all over
  };
  for (const auto& c : cases) {
    const auto hours = next_24_hours(hourly, c.now);
    EXPECT_EQ(hours.size(), c.count) << c.first;
    // The last case expects an empty strip with first = 48, one past the end of the feed, so the
    // comparison must be skipped there.
    if (!hours.empty()) EXPECT_EQ(hours.front().start_time, hourly[c.first].start_time) << c.first;
  }
}

TEST(PointForecastTexts, NowcastLabelsAndBars) {
  // The index of a sample is its minute. Samples 0 to 2 are wet at 30 and the rest sit at 10, too
  // weak to count as rain, so the rain ends at the last wet minute, 2.
  std::vector<NowcastSample> first_three(12, NowcastSample{10.0f});
  for (int i = 0; i < 3; ++i) first_three[i] = 30.0f;
  EXPECT_EQ(nowcast_label(first_three), "raining now · ends ~2 min");
  // An absent sample counts as dry, just like a weak one. The wet run covers indices 5 to 9, and
  // both of its ends appear in the text.
  std::vector<NowcastSample> later(12, std::nullopt);
  for (int i = 5; i <= 9; ++i) later[i] = 40.0f;
  later[7] = 50.0f;
  EXPECT_EQ(nowcast_label(later), "rain starts ~5 min · ends ~9 min");
  // Negative infinity must fall on the dry side of the comparison, without upsetting the search
  // for a wet run.
  std::vector<NowcastSample> dry(12, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(nowcast_label(dry), "no rain in the next hour");
  // Twelve samples share a width of 120, so each column is 10 wide and sample 5 spans x 50 to 60.
  // Dry samples give no bar, which leaves five, and bars[2] is therefore sample 7, the one at 50.
  // It is taller than its neighbours, with its top at y = 4, and has the colour of heavier rain.
  const auto bars = nowcast_bars(later, {0, 0, 120, 26});
  ASSERT_EQ(bars.size(), 5u);
  EXPECT_EQ(bars[0].rect, (ForecastChartRect{50, 26 - 16.5f, 60, 24}));
  EXPECT_EQ(bars[0].colour, (std::array<std::uint8_t, 3>{80, 170, 230}));
  EXPECT_EQ(bars[2].colour, (std::array<std::uint8_t, 3>{230, 90, 90}));
  EXPECT_FLOAT_EQ(bars[2].rect.min_y, 4);
}

TEST(PointForecastTexts, SunAndMoon) {
  // Known phases: full moon 23 May 2024 13:53Z, new moon 8 May 2024 03:22Z.
  EXPECT_EQ(moon_phase_name(static_cast<double>(point_windows_utc(2024, 5, 23, 13, 53).time_since_epoch().count())),
            "Full moon");
  // The phase functions take seconds since the Unix epoch as a double, hence the cast of the
  // count.
  EXPECT_EQ(moon_phase_name(static_cast<double>(point_windows_utc(2024, 5, 8, 3, 22).time_since_epoch().count())),
            "New moon");
  // Norman in midsummer: sunrise about 6:19 AM CDT (11:19Z), sunset about 8:47 PM CDT (01:47Z).
  const auto sun = sun_times(sys_days{std::chrono::year{2024} / 6 / 21}, 35.22, -97.44);
  // Stops the test before the optional is dereferenced; a day without a sunrise or sunset has no
  // value here.
  ASSERT_TRUE(sun);
  EXPECT_NEAR(static_cast<double>((sun->rise - point_windows_utc(2024, 6, 21, 11, 19)).count()), 0, 5 * 60);
  // The sunset that belongs to 21 June in Norman falls on 22 June in UTC. The set time must come
  // out after the rise, not be folded back into the same UTC day. Five minutes of tolerance cover
  // the rounded reference times.
  EXPECT_NEAR(static_cast<double>((sun->set - point_windows_utc(2024, 6, 22, 1, 47)).count()), 0, 5 * 60);
  // Latitude 80 in midsummer: the line holds only the phase.
  const auto noon = point_windows_utc(2024, 6, 21, 12, 0);
  // The sun does not set at this latitude on that day, so there are no times to give, and the line
  // below falls back to the moon's phase alone.
  EXPECT_FALSE(sun_times(sys_days{std::chrono::year{2024} / 6 / 21}, 80, 15));
  EXPECT_EQ(sun_and_moon_line(noon, 80, 15, nullptr),
            moon_phase_name(static_cast<double>(noon.time_since_epoch().count())));
  // Only the hour is compared, so a shift of some minutes within the tolerance above does not
  // break the check. The null zone gives the time in UTC.
  EXPECT_TRUE(sun_and_moon_line(noon, 35.22, -97.44, nullptr).starts_with("Sunrise 11:"));
}

// Fills the gauge by position, so the order in the return statement must follow the fields of the
// struct. The parameters run in another order, category before forecast, so that a test can leave
// out both forecast arguments.
dezova::RiverGauge point_windows_gauge(std::optional<double> stage, dezova::FloodCategory category,
                                       std::optional<double> forecast = std::nullopt,
                                       dezova::FloodCategory forecast_category = dezova::FloodCategory::Other) {
  return {stage, forecast, "OKCO2", "North Canadian River at Oklahoma City", 35.4547, -97.5303, category,
          forecast_category};
}

TEST(PointForecastTexts, RiverGaugeCard) {
  using dezova::FloodCategory;
  // A copy with its name cleared: the card's title then falls back to the station id, without the
  // brackets that hold it after a name.
  auto unnamed = point_windows_gauge(4.12, FloodCategory::NoFlooding);
  unnamed.name.clear();
  struct Case {
    const char* what;
    PointGauge answer;
    std::optional<PointGaugeCard> card;
  };
  // An answer holds the failure, the gauge and the distance in km; a card holds the title, stage
  // line, forecast line, failure text and colour. Numbers are cut to one decimal by rounding:
  // 12.34 gives 12.3 km and 17.84 gives 17.8 ft. The colour and the words after the dash come from
  // the category, so they stay even when the stage is unknown. A NaN stage and an infinite
  // forecast count as missing. Neither gauge nor failure means no card at all.
  const Case cases[] = {
      {"minor flooding forecast to rise",
       {std::nullopt, point_windows_gauge(17.84, FloodCategory::Minor, 18.9, FloodCategory::Moderate), 12.34},
       PointGaugeCard{"North Canadian River at Oklahoma City (OKCO2) · 12.3 km", "17.8 ft — minor flooding",
                      "Fcst: 18.9 ft (moderate flooding)", "", {255, 140, 0}}},
      {"no stage and no forecast",
       {std::nullopt, point_windows_gauge(std::nullopt, FloodCategory::Other), 0.5},
       PointGaugeCard{"North Canadian River at Oklahoma City (OKCO2) · 0.5 km", "n/a — no current reading", "", "",
                      {150, 150, 150}}},
      {"a stage that is not a number",
       {std::nullopt, point_windows_gauge(std::nan(""), FloodCategory::Action, std::numeric_limits<double>::infinity()), 3},
       PointGaugeCard{"North Canadian River at Oklahoma City (OKCO2) · 3.0 km", "n/a — action stage", "", "",
                      {240, 200, 40}}},
      {"a gauge without a name", {std::nullopt, unnamed, 2},
       PointGaugeCard{"OKCO2 · 2.0 km", "4.1 ft — no flooding", "", "", {80, 200, 220}}},
      {"no gauge within the radius", {}, std::nullopt},
      {"the service failed", {std::string("HTTP 503 for url (x)"), std::nullopt, 0},
       PointGaugeCard{"", "", "", "River gauge unavailable: HTTP 503 for url (x)", {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Compares whole cards, and the absence of one, so a field filled by mistake fails a case just
    // as a wrong text does.
    EXPECT_EQ(point_gauge_card(c.answer), c.card);
  }
}

TEST(PointForecastBody, TheGaugeStandsUnderTheConditions) {
  test_support::UiHarness ui;
  // The forecast is held in its loading state for the whole test, which shows that the gauge does
  // not wait for it.
  const PointForecastState loading{PointForecastLoading{}};
  PointObservation observation{"KOKC", {}};
  observation.observation.temperature = 22.2f;
  // The view takes the address of this object, so assigning a new value to it further down changes
  // what the next frame draws without touching the view.
  PointGauge gauge{std::nullopt, point_windows_gauge(17.84, dezova::FloodCategory::Minor), 12.34};
  PointForecastView view;
  view.lon = -97.5;
  view.lat = 35.4;
  view.forecast = &loading;
  view.observation = &observation;
  view.gauge = &gauge;
  view.now = point_windows_utc(2024, 5, 20, 14, 35);
  // Captures by reference, so each frame draws the view as it is at that moment. The size must be
  // set before Begin, because ImGui applies it to the next window begun.
  const auto draw = [&] {
    ImGui::SetNextWindowSize({460, 460});
    ImGui::Begin(kPointForecastTitle);
    draw_point_forecast(view);
    ImGui::End();
  };
  ui.frame(draw);
  const auto conditions = ui.find("72°F · KOKC");
  const auto title = ui.find("North Canadian River at Oklahoma City (OKCO2) · 12.3 km");
  const auto stage = ui.find("17.8 ft — minor flooding");
  ASSERT_TRUE(conditions && title && stage);
  // Screen y grows downwards, so a smaller y is higher up. The added 1 allows the two boxes to
  // touch.
  EXPECT_LT(conditions->max_y, title->min_y + 1);
  EXPECT_LT(title->min_y, stage->min_y);
  EXPECT_TRUE(ui.find("Fetching forecast…")) << "the gauge shows while the forecast is still on its way";
  // Framed as the list's card, the gauge's lines inside it.
  const auto card = ui.find("card River gauge");
  ASSERT_TRUE(card);
  EXPECT_LE(card->min_y, title->min_y);
  EXPECT_GE(card->max_y, stage->max_y);
  EXPECT_LT(card->min_x, title->min_x);
  // Replaces the gauge in place: the failure now takes the card's place, and the stage from the
  // frame before must not linger.
  gauge = PointGauge{std::string("HTTP 503"), std::nullopt, 0};
  ui.frame(draw);
  EXPECT_TRUE(ui.find("River gauge unavailable: HTTP 503"));
  EXPECT_FALSE(ui.find("17.8 ft — minor flooding"));
  // A null pointer means that no answer has come yet, which is different from an answer without a
  // gauge. The conditions line must stay either way.
  view.gauge = nullptr;  // the look-up has not answered
  ui.frame(draw);
  EXPECT_FALSE(ui.find("River gauge unavailable: HTTP 503"));
  EXPECT_TRUE(ui.find("72°F · KOKC"));
}

// Makes one period for each temperature, an hour apart from 00Z on 20 May. Chance of rain and wind
// keep their defaults, so a test sets just the fields it is about.
std::vector<dezova::ForecastPeriod> point_windows_hours(std::vector<float> temperatures) {
  std::vector<dezova::ForecastPeriod> out;
  for (std::size_t i = 0; i < temperatures.size(); ++i) {
    dezova::ForecastPeriod p;
    p.start_time = point_windows_utc(2024, 5, 20, 0, 0) + std::chrono::hours(i);
    p.temperature = temperatures[i];
    out.push_back(p);
  }
  return out;
}

TEST(PointForecastChart, RangeLineAndLabels) {
  const ForecastChartRect box{0, 0, 312, 96};  // plot 300 x 76
  // The temperatures span only 70 to 72, and the maximum occurs twice, at periods 1 and 3, which
  // decides where the warmest label goes.
  auto hours = point_windows_hours({70, 72, 71, 72});
  hours[1].precip_probability = 50;
  hours[2].precip_probability = 0;
  const auto chart = temperature_chart(hours, box, nullptr);
  // 70 - 3 gives 67 and 72 + 3 gives 75. Without the headroom a nearly flat day would be stretched
  // over the full height, and equal temperatures would leave a range of zero to divide by.
  EXPECT_FLOAT_EQ(chart.low, 67);  // 3 of headroom at both ends of a narrow range
  EXPECT_FLOAT_EQ(chart.high, 75);
  ASSERT_EQ(chart.line.size(), 4u);
  // A point sits in the middle of its column: period 0 of 4 is at 6 + 0.125 * 300 = 43.5.
  EXPECT_FLOAT_EQ(chart.line[0].x, 6 + 0.5f / 4 * 300);
  // 70 lies 3 above the low in a range of 8, and the line uses 78% of the plot's height of 76, so
  // the point stands 22.23 above the base at y = 80. The rest of the height stays free above the
  // line.
  EXPECT_FLOAT_EQ(chart.line[0].y, 80 - 3.0f / 8 * 76 * 0.78f);
  ASSERT_EQ(chart.rain_bars.size(), 1u);  // a chance of 0 draws nothing
  // Rain uses the full height, unlike the line: 50% of 76 is 38 above the base.
  EXPECT_FLOAT_EQ(chart.rain_bars[0].min_y, 80 - 38);
  // The first, the warmest (the last of equal maxima) and the last period.
  ASSERT_EQ(chart.temperature_labels.size(), 2u);
  EXPECT_EQ(chart.temperature_labels[0].text, "70°");
  EXPECT_EQ(chart.temperature_labels[1].text, "72°");
  EXPECT_FLOAT_EQ(chart.temperature_labels[1].at.x, chart.line[3].x);
  // Four periods are too few for a second hour label; the seven periods of the next test get two.
  ASSERT_EQ(chart.hour_labels.size(), 1u);
  EXPECT_EQ(chart.hour_labels[0].text, "00Z");
}

TEST(PointForecastChart, UnknownTemperaturesStayOut) {
  // A period the reader stored as NaN would make the low, the high and every
  // point NaN: it is left out, its column kept.
  const auto hours = point_windows_hours({60, kNaN, 70, kNaN, 65, 62, 61});
  // The five known values span 60 to 70. That range is wide enough to be used as it is, so no
  // headroom is added.
  const auto chart = temperature_chart(hours, {0, 0, 312, 96}, nullptr);
  EXPECT_FLOAT_EQ(chart.low, 60);
  EXPECT_FLOAT_EQ(chart.high, 70);
  ASSERT_EQ(chart.line.size(), 5u);
  for (const auto& p : chart.line) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  // The second point of the line is period 2, not period 1. Its x still comes from its own column,
  // 2.5 / 7 of the width, so the gap does not pull later hours to the left.
  EXPECT_FLOAT_EQ(chart.line[1].x, 6 + 2.5f / 7 * 300);
  EXPECT_EQ(chart.temperature_labels[1].text, "70°");
  // The list shows a dash for the same period that the chart leaves out.
  EXPECT_EQ(forecast_period_row(hours[1]).temperature, "—");
  EXPECT_EQ(chart.hour_labels.size(), 2u);
}

TEST(PointForecastChart, WindLineArrowsAndPeak) {
  auto hours = point_windows_hours({60, 60, 60, 60, 60});
  // The periods exist but hold no wind speed, and the chart is then absent, not an empty frame.
  EXPECT_FALSE(wind_chart(hours, {0, 0, 312, 46}));  // no winds: no chart
  for (auto& h : hours) {
    h.wind_speed = 5.0f;
    h.wind_direction = 180.0f;  // from the south: blows north, up
  }
  // The two gaps differ. Period 1 has an unreadable speed and leaves the line, so four points
  // remain. Period 3 only lacks a direction: it stays in the line and loses its arrow.
  hours[1].wind_speed = kNaN;
  hours[3].wind_direction.reset();
  const auto chart = wind_chart(hours, {0, 0, 312, 46});
  ASSERT_TRUE(chart);
  // Winds of 5 give a peak of 10 here, so the peak is not simply the largest speed. The label
  // repeats the same number.
  EXPECT_FLOAT_EQ(chart->peak, 10);
  EXPECT_EQ(chart->label, "wind · peak 10 mph");
  EXPECT_EQ(chart->line.size(), 4u);
  ASSERT_EQ(chart->arrows.size(), 1u);  // periods 0 and 3; the fourth has no direction
  const auto& a = chart->arrows[0];
  // The values come through sine and cosine, which are not exact at 180°, so these checks use a
  // tolerance.
  EXPECT_NEAR(a.tip.x, a.tail.x, 1e-4);
  // The wind direction is where the wind comes from, so the arrow must point the opposite way.
  // Since y grows downwards, a tip above the tail has the smaller y; the arrow is 9 long.
  EXPECT_NEAR(a.tail.y - a.tip.y, 9, 1e-4);  // pointing up
  // The head's two ends lie 2.4 behind the tip and 3 to each side of the shaft, hence 6 apart.
  // Left and right are compared by absolute distance, since which is which turns with the arrow.
  EXPECT_NEAR(a.head_left.y, a.tip.y + 2.4f, 1e-4);
  EXPECT_NEAR(std::abs(a.head_left.x - a.head_right.x), 6, 1e-4);
}

TEST(PointForecastChart, PeriodRows) {
  dezova::ForecastPeriod p;
  p.name = "Tonight";
  p.temperature = -3.2f;
  p.is_daytime = false;
  // A known chance of 0 is written as 0%. An unknown one, set below by the reset, gives an empty
  // text, so the two can be told apart in the list.
  p.precip_probability = 0;
  p.short_forecast = "Clear";
  auto row = forecast_period_row(p);
  EXPECT_EQ(row.temperature, "-3°");
  EXPECT_EQ(row.chance, "0%");
  EXPECT_EQ(row.temperature_colour, (std::array<std::uint8_t, 3>{150, 180, 240}));
  EXPECT_EQ(row.tooltip, "Clear");
  p.precip_probability.reset();
  // The wind goes on a second line of the tooltip, and only when there is one; the row before it
  // has the forecast alone. The temperature's colour depends on day or night, not on its value.
  p.wind = "S 10 mph";
  p.is_daytime = true;
  row = forecast_period_row(p);
  EXPECT_EQ(row.chance, "");
  EXPECT_EQ(row.tooltip, "Clear\nWind S 10 mph");
  EXPECT_EQ(row.temperature_colour, (std::array<std::uint8_t, 3>{245, 190, 90}));
}

TEST(PointForecastNowcast, MeanMotionOverFiniteCells) {
  // One cell with a NaN speed would make the heading and every sample NaN.
  const std::vector<dezova::StormCell> cells = {moving_cell(90, 20), moving_cell(90, kNaN),
                                                moving_cell(std::nullopt, 30), moving_cell(90, 10)};
  // Only the first and the last cell have both a finite speed and a direction, so the mean is (20
  // + 10) / 2 = 15 kt towards the same 90°. The cell with 30 kt must not raise the mean, as it has
  // no direction.
  const auto m = mean_storm_motion(cells);
  ASSERT_TRUE(m);
  EXPECT_NEAR(m->direction_deg, 90, 1e-3);
  EXPECT_NEAR(m->speed_kt, 15, 1e-3);
  EXPECT_FALSE(mean_storm_motion(std::vector<dezova::StormCell>{moving_cell(90, kNaN)}));
  // The mean is one of vectors: 20 kt each from opposite directions cancel to nearly 0. That is
  // still an answer, while no value at all means that there was no usable cell.
  const auto cancel =
      mean_storm_motion(std::vector<dezova::StormCell>{moving_cell(0, 20), moving_cell(180, 20)});
  ASSERT_TRUE(cancel);
  EXPECT_LT(cancel->speed_kt, 1e-3);
  // The key joins the scan's name, the point with four decimals and the motion, so a change in any
  // of the three gives a different key.
  EXPECT_EQ(nowcast_key_of("KTLX20240520_220000_V06", -97.5, 35.25, {270, 25}),
            "KTLX20240520_220000_V06|-97.5000,35.2500|270,25");
}

TEST(PointForecastNowcast, SamplesAboveOneKnot) {
  dezova::SweepImage image;  // no gates: every sample absent
  // Exactly 1 kt is refused and 1.01 kt is accepted, so the limit itself does not count as motion.
  // A NaN speed is refused as well.
  EXPECT_FALSE(sample_nowcast(image, -97.5, 35.2, {270, 1.0f}));
  const auto samples = sample_nowcast(image, -97.5, 35.2, {270, 1.01f});
  ASSERT_TRUE(samples);
  // One sample a minute from 0 to 60, both ends included, makes 61. They are returned even though
  // the image has no gates; it is the samples that are empty, not the list.
  EXPECT_EQ(samples->size(), 61u);
  EXPECT_FALSE(sample_nowcast(image, -97.5, 35.2, {270, kNaN}));
}

// A ten-level profile with instability and turning winds.
dezova::ModelSounding point_windows_sounding() {
  dezova::ModelSounding s;
  s.lat = 35.22;
  s.lon = -97.44;
  s.run_time = point_windows_utc(2024, 5, 20, 18, 0);
  s.forecast_hour = 3;
  // Each level holds pressure in hPa, temperature and dew point in °C, then the wind's eastward
  // and northward parts in m/s. The levels run from the ground up, and tests index them by place:
  // changing the order or the count changes the expected numbers below.
  s.levels = {{1000, 30, 22, 2, 8}, {925, 24, 19, 6, 14}, {850, 19, 15, 10, 16}, {700, 9, 2, 14, 15},
              {500, -10, -22, 20, 12}, {400, -20, -35, 25, 10}, {300, -34, -48, 30, 8}, {250, -44, -57, 32, 6},
              {200, -54, -65, 35, 4}, {150, -60, -72, 38, 2}};
  return s;
}

TEST(PointSoundingTexts, CardsPerLineAndValueTexts) {
  struct Case {
    float width;
    std::size_t cards;
  };
  // The limits fit 132 for each card: 264 holds two, and 527 is one short of the 528 that four
  // would need. Zero, negative and NaN widths still give one card, so a layout that divides by the
  // result has no zero to meet.
  for (const Case c : {Case{560, 4}, Case{527, 3}, Case{264, 2}, Case{131, 1}, Case{0, 1}, Case{-50, 1},
                       Case{std::numeric_limits<float>::quiet_NaN(), 1}})
    EXPECT_EQ(sounding_cards_per_line(c.width), c.cards) << c.width;
  EXPECT_EQ(sounding_value_text(834.4, 0, "J/kg"), "834 J/kg");
  EXPECT_EQ(sounding_value_text(-44.6, 0, "J/kg"), "-45 J/kg");
  // The sign survives rounding, so a slightly negative value reads as -0 and not as 0.
  EXPECT_EQ(sounding_value_text(-0.3, 0, "J/kg"), "-0 J/kg");
  EXPECT_EQ(sounding_value_text(0.96, 1), "1.0");
  EXPECT_EQ(sounding_value_text(12.04, 1), "12.0");
  EXPECT_EQ(sounding_value_text(2.5, 0), "2");  // ties to even
}

TEST(PointSoundingTexts, IndexPanelAndShear) {
  const auto s = point_windows_sounding();
  const auto panel = sounding_index_panel(s);
  // Stops the test before the loop indexes ten rows.
  ASSERT_GE(panel.rows.size(), 10u);
  const std::vector<std::string> captions = {"SBCAPE", "SBCIN", "LCL", "LFC", "EL",
                                             "SRH 0\u20131", "SRH 0\u20133", "SCP", "STP", "EHI 0\u20131"};
  for (std::size_t i = 0; i < captions.size(); ++i) EXPECT_EQ(panel.rows[i].caption, captions[i]);
  EXPECT_TRUE(panel.rows[0].value.ends_with(" J/kg"));
  EXPECT_TRUE(panel.rows[2].value.ends_with(" m"));
  // The effective-layer rows exist only when such a layer was found, and add three to the ten
  // fixed ones. The test accepts either outcome, but the row count and the note below must agree
  // with it.
  EXPECT_EQ(panel.rows.size(), panel.effective ? 13u : 10u);
  EXPECT_TRUE(panel.note.starts_with(panel.effective ? "Fixed- and effective-layer" : "Fixed-layer forms"));
  // The shear between the first level and the first at or above 500 hPa.
  // In the Units setting's speed: 18.44 m/s.
  const std::pair<VelocityUnit, const char*> shears[] = {
      {VelocityUnit::Knots, "36 kt"}, {VelocityUnit::Mph, "41 mph"}, {VelocityUnit::MetersPerSecond, "18 m/s"}};
  // The wind goes from (2, 8) to (20, 12) m/s, a change of (18, 4) whose length is the root of
  // 340, about 18.44 m/s. That is 35.8 kt or 41.2 mph before rounding.
  for (const auto& [units, speed] : shears)
    EXPECT_EQ(sounding_shear_label(s, units), std::string("0\u20136 km shear \u2248 ") + speed);
  dezova::ModelSounding low;
  // This profile stops at 700 hPa, so there is no upper level for the shear, and no label is made
  // from whatever the highest level happens to be.
  low.levels = {{1000, 30, 20, 0, 0}, {850, 20, 10, 5, 5}, {700, 10, 0, 10, 10}};
  EXPECT_FALSE(sounding_shear_label(low));
  EXPECT_TRUE(sounding_index_panel(dezova::ModelSounding{}).rows.empty());
}

// A parcel that is never buoyant has no inhibition to show: the SBCIN card is a
// dash, not the negative area of the whole column; a buoyant parcel's is a value.
TEST(PointSoundingTexts, SbcinCardOfAParcelWithoutCapeIsADash) {
  dezova::ModelSounding dry = point_windows_sounding();
  // A dew point 40 °C below the temperature at each level keeps the surface parcel so dry that it
  // never gets warmer than its surroundings.
  for (auto& l : dry.levels) l.dewpt_c = l.temp_c - 40.0;
  const auto cold = sounding_index_panel(dry);
  ASSERT_GE(cold.rows.size(), 2u);
  EXPECT_EQ(cold.rows[0].value, "0 J/kg");
  EXPECT_EQ(cold.rows[1].caption, "SBCIN");
  EXPECT_EQ(cold.rows[1].value, "\u2014");
  const auto warm = sounding_index_panel(point_windows_sounding());
  ASSERT_GE(warm.rows.size(), 2u);
  // The same levels with their own dew points do give a buoyant parcel, which shows that the dash
  // above comes from the lack of buoyancy and not from the profile's shape.
  EXPECT_NE(warm.rows[0].value, "0 J/kg");
  EXPECT_TRUE(warm.rows[1].value.ends_with(" J/kg")) << warm.rows[1].value;
}

TEST(PointSoundingPlots, SkewTTracesKeepOutUnreadableLevels) {
  auto s = point_windows_sounding();
  const SoundingPlotRect r{0, 0, 300, 380};
  const auto plot = skew_t_plot(s, nullptr, r);
  // The isobars are fixed lines of the chart and do not come from the sounding's levels.
  ASSERT_EQ(plot.isobars.size(), 6u);
  // In a box 380 high the plot runs from y = 14 at 200 hPa to 354 at 1000 hPa, which leaves 26
  // below for the axis labels.
  EXPECT_FLOAT_EQ(plot.isobars[0].y, 380 - 26);  // 1000 hPa
  EXPECT_NEAR(plot.isobars[5].y, 14, 1e-3);      // 200 hPa
  EXPECT_EQ(plot.isobars[1].label, "850");
  EXPECT_EQ(plot.temperature.size(), 9u);  // 150 hPa is above the top
  // At the lowest line the axis covers 80 °C starting at -40: a temperature of 30 is 70 / 80
  // across the width of 256, after a left margin of 34, so x = 258.
  EXPECT_FLOAT_EQ(plot.temperature[0].x, 34 + 70.0f / 80 * 256);
  EXPECT_TRUE(plot.observed_temperature.empty());
  // "nan" and "inf" read from a balloon table stay out of every trace.
  auto observed = s;
  // Each bad value sits on a level of its own, so the counts below show which traces it touches.
  // Only the bad pressure removes a level from all of them, because without it the level has no
  // height.
  observed.levels[2].temp_c = std::numeric_limits<double>::quiet_NaN();
  observed.levels[3].dewpt_c = std::numeric_limits<double>::infinity();
  observed.levels[4].u_ms = std::numeric_limits<double>::quiet_NaN();
  observed.levels[5].pressure_hpa = std::numeric_limits<double>::quiet_NaN();
  const auto both = skew_t_plot(s, &observed, r);
  // Of ten levels, the one at 150 hPa is above the top, the one with a NaN pressure has no place,
  // and one more has the unreadable temperature: 7 remain. The dew point loses a different third
  // level, so it also ends at 7. The bad wind costs neither trace anything.
  EXPECT_EQ(both.observed_temperature.size(), 7u);
  EXPECT_EQ(both.observed_dew_point.size(), 7u);
  for (const auto* trace : {&both.observed_temperature, &both.observed_dew_point, &both.parcel})
    for (const auto& p : *trace) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  // The parcel is shaded only where it is warmer at both ends of a layer.
  for (const auto& q : both.buoyancy) {
    EXPECT_GT(q[1].x, q[0].x);
    EXPECT_GT(q[2].x, q[3].x);
  }
  const auto hodo = hodograph_plot(s, &observed, {0, 0, 240, 380});
  // The width of 240 is the smaller side; half of it less a margin of 20 gives the radius. The
  // centre is the middle of the box, (120, 190), and the rim stands for 80 kt.
  EXPECT_FLOAT_EQ(hodo.radius, 100);
  EXPECT_EQ(hodo.model.size(), 10u);       // model winds at any pressure
  EXPECT_EQ(hodo.observed.size(), 6u);     // above 250 hPa, the NaN wind and the NaN pressure out
  ASSERT_TRUE(hodo.first_level);
  // The first level's eastward 2 m/s is 3.89 kt, which is 4.86 to the right of the centre.
  EXPECT_NEAR(hodo.first_level->x, 120 + 2 * 1.943844 / 80 * 100, 1e-3);
  // The northward 8 m/s is 15.55 kt, or 19.44 above the centre. It is subtracted because y grows
  // downwards on screen.
  EXPECT_NEAR(hodo.first_level->y, 190 - 8 * 1.943844 / 80 * 100, 1e-3);
}

TEST(PointSoundingPlots, EmptyAndSingleLevelProfiles) {
  const SoundingPlotRect r{0, 0, 300, 380};
  const auto none = skew_t_plot(dezova::ModelSounding{}, nullptr, r);
  // The frame of the chart is still there for an empty profile; only the traces are missing.
  EXPECT_EQ(none.isobars.size(), 6u);
  EXPECT_TRUE(none.temperature.empty() && none.parcel.empty());
  EXPECT_FALSE(hodograph_plot(dezova::ModelSounding{}, nullptr, r).first_level);
  dezova::ModelSounding one;
  one.levels = {{1000, 25, 20, 3, 4}};
  EXPECT_TRUE(skew_t_plot(one, nullptr, r).parcel.empty());
  const auto hodo = hodograph_plot(one, nullptr, r);
  // One level cannot make a line, so the trace is empty, but the marker of the first level needs
  // just that one point and stays.
  EXPECT_TRUE(hodo.model.empty());
  EXPECT_TRUE(hodo.first_level);
}

TEST(PointSoundingBody, HourStepperObservedBoxAndCsv) {
  test_support::UiHarness ui(800, 1000);
  const auto sounding = point_windows_sounding();
  auto observed = sounding;
  PointSoundingView view;
  // The view only points at the profiles, which therefore have to outlive the frames that draw
  // them.
  view.sounding = &sounding;
  view.observed_sounding = &observed;
  view.observed_station = "72357 (Norman, OK) 20 May 12Z";
  PointSoundingOutcome out;
  const auto draw = [&] {
    ImGui::SetNextWindowSize({560, 900});
    ImGui::Begin(kPointSoundingTitle);
    auto o = draw_point_sounding_body(view);
    // A frame without input returns an outcome with nothing set. Copying each one would overwrite
    // the result of the click, so only those that carry something are kept.
    if (o.forecast_hour || o.show_observed || o.csv) out = std::move(o);
    ImGui::End();
  };
  ui.frame(draw);
  ASSERT_TRUE(ui.find("f00"));
  // The click finds the button, so the assertion holds, but a disabled button reports nothing.
  // That is why the outcome is checked separately.
  ASSERT_TRUE(ui.click("\u25C0", draw));  // disabled at f00
  EXPECT_FALSE(out.forecast_hour);
  ASSERT_TRUE(ui.click("\u25B6", draw));
  // The body only reports the hour that is wanted; it is left to the caller to put it into the
  // view.
  EXPECT_EQ(out.forecast_hour, 1);
  // Hour 48 is the other end of the range, where the forward button is disabled. The outcome must
  // be cleared first, as it still holds the hour from the click before.
  view.sounding_forecast_hour = 48;
  out = {};
  ui.frame(draw);
  ASSERT_TRUE(ui.find("f48"));
  ASSERT_TRUE(ui.click("\u25B6", draw));
  EXPECT_FALSE(out.forecast_hour);
  ASSERT_TRUE(ui.click("Observed (RAOB)", draw));
  // The box starts out ticked, so a click turns it off. The optional tells this false apart from a
  // box that was not touched.
  EXPECT_EQ(out.show_observed, false);
  out = {};
  ASSERT_TRUE(ui.click("Copy CSV", draw));
  ASSERT_TRUE(out.csv);
  // The same outcome serves copying and saving; the flag tells them apart, and the file name is
  // filled in here too.
  EXPECT_FALSE(out.csv->save);
  EXPECT_EQ(out.csv->file_name, "sounding.csv");
  EXPECT_EQ(out.csv->text, dezova::format_sounding_csv(sounding));
  EXPECT_TRUE(ui.find("card SBCAPE"));
}

// The window draws what it holds: the balloon's profile with its own
// indices and CSV when the model's fails, the model's failure named above
// it; the model's profile when the observation fails, that failure named in
// the observed row; nothing to draw only when neither came.
TEST(PointSoundingBody, DrawsWhatItHasAndNamesEachFailure) {
  test_support::UiHarness ui(800, 1000);
  const auto model = point_windows_sounding();
  const auto observed = point_windows_sounding();
  const std::string model_error =
      "HTTP status client error (404 Not Found) for url (https://x/hrrr.t09z.wrfprsf00.grib2.idx)";
  const std::string observed_error = "no sounding from 72265 in the last 12 h";
  PointSoundingView view;
  view.sounding_error = &model_error;
  view.observed_sounding = &observed;
  view.observed_station = "72265";
  PointSoundingOutcome out;
  const auto draw = [&] {
    ImGui::SetNextWindowSize({560, 900});
    ImGui::Begin(kPointSoundingTitle);
    auto o = draw_point_sounding_body(view);
    if (o.csv) out = std::move(o);
    ImGui::End();
  };
  ui.frame(draw);
  EXPECT_TRUE(ui.find("HRRR sounding unavailable: " + model_error));
  // The wording tells the two situations apart: the model is named when another profile is still
  // drawn, and the general form stands only when there is nothing to draw.
  EXPECT_FALSE(ui.find("Sounding unavailable: " + model_error)) << "the observed profile was thrown away";
  EXPECT_TRUE(ui.find("Observed (RAOB)"));
  EXPECT_TRUE(ui.find("card SBCAPE")) << "the observed profile's indices";
  ASSERT_TRUE(ui.click("Copy CSV", draw));
  ASSERT_TRUE(out.csv);
  // With no model profile, the CSV is that of the profile on screen.
  EXPECT_EQ(out.csv->text, dezova::format_sounding_csv(observed));

  // Starts again from an empty view, so that no pointer of the case before remains set.
  view = {};
  view.sounding = &model;
  view.observed_sounding_error = &observed_error;
  ui.frame(draw);
  EXPECT_TRUE(ui.find("f00"));
  EXPECT_TRUE(ui.find("card SBCAPE"));
  EXPECT_TRUE(ui.find("Observed sounding: " + observed_error));

  // Neither: the model's failure, and the observation's beside it.
  view = {};
  view.sounding_error = &model_error;
  view.observed_sounding_error = &observed_error;
  ui.frame(draw);
  EXPECT_TRUE(ui.find("Sounding unavailable: " + model_error));
  EXPECT_TRUE(ui.find("Observed sounding: " + observed_error));
  EXPECT_FALSE(ui.find("card SBCAPE"));

  // The model still coming: the observed profile meanwhile.
  view = {};
  view.sounding_fetching = true;
  view.observed_sounding = &observed;
  // Decides which profile leads before anything is drawn. It is compared by address, because both
  // soundings in this test hold the same levels and their contents could not tell them apart.
  const SoundingShown shown = sounding_shown(view);
  EXPECT_EQ(shown.lead, &observed);
  EXPECT_TRUE(shown.lead_observed);
  EXPECT_FALSE(shown.model_line);
}

TEST(PointSoundingBody, StatesBeforeAProfile) {
  test_support::UiHarness ui;
  PointSoundingView view;
  const auto draw = [&] {
    ImGui::SetNextWindowSize({560, 600});
    ImGui::Begin(kPointSoundingTitle);
    draw_point_sounding_body(view);
    ImGui::End();
  };
  ui.frame(draw);
  // With no profile, no error and no fetch under way, the body explains how to get a sounding.
  EXPECT_TRUE(ui.find("Press Ctrl+K, pick \"Tool: Sounding\", then click a point on the map."));
  const std::string error = "HTTP 503";
  view.sounding_error = &error;
  ui.frame(draw);
  EXPECT_TRUE(ui.find("Sounding unavailable: HTTP 503"));
  EXPECT_FALSE(ui.find("fetching HRRR profile…"));
  // The error pointer is left set on purpose: while a new fetch is running, the old failure must
  // be hidden behind the progress text.
  view.sounding_fetching = true;
  ui.frame(draw);
  EXPECT_FALSE(ui.find("Sounding unavailable: HTTP 503"));
  EXPECT_TRUE(ui.find("fetching HRRR profile…"));
}

TEST(ProductReader, TypesetBlocks) {
  struct Case {
    std::string text, html;
  };
  // The lengths straddle the limit for reflowing. Lines of 60 and 61 count as filled and are
  // joined to a paragraph, while one of 54 does not and keeps the block as it stands.
  const std::string l60(60, 'a'), l61(61, 'b'), l54(54, 'c');
  // A block becomes a rule, a heading, a paragraph or preformatted text, and anything doubtful
  // stays preformatted so that tables keep their columns. Adjacent end marks give one rule. The
  // pairs of 48 and 49 letters show the limit of a heading. The last line of a paragraph may be
  // short, but an indented line or two spaces in a row suggest columns and prevent the reflow.
  // Escaping turns the double quote into an entity and leaves the single one alone.
  const std::vector<Case> cases = {
      {"$$", "<hr>"},
      {"&&\n$$", "<hr>"},
      {".SYNOPSIS...", "<h2>SYNOPSIS</h2>"},
      {"..SYNOPSIS.", "<pre>..SYNOPSIS.</pre>"},
      {"/ SHORT TERM /", "<h2>/ SHORT TERM /</h2>"},
      {std::string(48, 'A'), "<h2>" + std::string(48, 'A') + "</h2>"},
      {std::string(49, 'A'), "<pre>" + std::string(49, 'A') + "</pre>"},
      {"NEAR TERM...", "<pre>NEAR TERM...</pre>"},
      {"." + std::string(72, 'A'), "<pre>." + std::string(72, 'A') + "</pre>"},
      {l60 + "\n" + l61 + "\nshort", "<p>" + l60 + " " + l61 + " short</p>"},
      {l54 + "\n" + l61 + "\nshort", "<pre>" + l54 + "\n" + l61 + "\nshort</pre>"},
      {l60 + "\n " + l61 + "\nshort", "<pre>" + l60 + "\n " + l61 + "\nshort</pre>"},
      {l60 + "\n" + l61 + "  x\nshort", "<pre>" + l60 + "\n" + l61 + "  x\nshort</pre>"},
      {"Temps <5 & \"cold\" 'ok'", "<pre>Temps &lt;5 &amp; &quot;cold&quot; 'ok'</pre>"},
      {"\r\n\r\n\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(typeset_product_text(c.text), c.html) << c.text;
  // Three line feeds start the next block with an empty line, which is dropped.
  EXPECT_EQ(typeset_product_text(".SYNOPSIS...\n\n$$\n\n\nHighs  1  2"),
            "<h2>SYNOPSIS</h2><hr><pre>Highs  1  2</pre>");
  // The title comes from outside the page's own markup, so it must be escaped like the body.
  const std::string page = product_reader_page("AFD <OUN>", "issued", ".A...");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"en\"><head>"));
  EXPECT_NE(page.find("<title>AFD &lt;OUN&gt;</title>"), std::string::npos);
  EXPECT_NE(page.find("<main><h2>A</h2></main></body></html>\n"), std::string::npos);
  // The page's own policy forbids loading by default; the browser test further down checks the
  // effect.
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
}

TEST(ProductReader, FileNameAndAddress) {
  EXPECT_EQ(product_reader_file_name("AFD OUN"), "AFD-OUN.html");
  // The space, the long dash and the second space give three hyphens. The dash takes three bytes
  // in UTF-8, so replacing byte by byte would give five in all.
  EXPECT_EQ(product_reader_file_name("HU Milton \u2014 Advisory"), "HU-Milton---Advisory.html");
  EXPECT_EQ(product_reader_file_name("Caf\u00e9#1"), "Caf--1.html");
  // "#", "%" and a space would name another file, or cut the address.
  EXPECT_EQ(product_reader_file_url("/home/a b/50%#x/AFD-OUN.html"), "file:///home/a%20b/50%25%23x/AFD-OUN.html");
}

TEST(ProductReader, WritesThePageInTheCacheAndOpensItsAddress) {
  const auto home = std::filesystem::temp_directory_path() / "gustline-reader-test" / "x y#";
  // Removes what an earlier run may have left; a failed assertion ends the test before the
  // clean-up at its end.
  std::filesystem::remove_all(home.parent_path());
  const char* saved = std::getenv("XDG_CACHE_HOME");
  // Copied into a string, because the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  const std::string previous = saved ? saved : "";
  setenv("XDG_CACHE_HOME", home.c_str(), 1);
  TestRecord app;
  RecordingActionHost host;
  // With the record's file writer left as it is, this one call both writes the page and opens its
  // address. The next test holds the writer back and shows the two steps apart.
  open_product_reader_or_say(app, app, {"AFD OUN", "Issued 2024-05-20", ".SYNOPSIS...\n\nStorms."}, host);
  // The variable belongs to the whole process, so it is put back before the first check: an
  // assertion that ends the test early must not leave it changed for the tests after it. A
  // variable that was not set is removed, not set to an empty text.
  if (saved)
    setenv("XDG_CACHE_HOME", previous.c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
  EXPECT_TRUE(app.toasts.empty());
  const auto page = base::read_build_tree_file(home / "gustline" / "cache" / "AFD-OUN.html");
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("<h2>SYNOPSIS</h2>"), std::string::npos);
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_TRUE(host.opened[0].starts_with("file:///"));
  // The folder "x y#" must arrive encoded. A bare "#" would end the path and start a fragment, and
  // the browser would look for another file.
  EXPECT_NE(host.opened[0].find("/x%20y%23/"), std::string::npos);
  EXPECT_TRUE(host.opened[0].ends_with("/AFD-OUN.html"));
  std::filesystem::remove_all(home.parent_path());
}

// The page is written on the record's file writer, not in the frame's step:
// until that write has run nothing is on disk, and the address is opened by
// the frame's take of the answer, not by the writer.
TEST(ProductReader, ThePageIsWrittenOffTheFrameAndOpenedWhenTaken) {
  test_support::TempHome home;
  TestRecord app;
  std::vector<std::function<void()>> held;
  // Takes the place of the writer's own way of starting a job: the job is only stored, so the test
  // decides when the write happens.
  app.user_file_writer.set_spawn([&](std::function<void()> job) { held.push_back(std::move(job)); });
  RecordingActionHost host;
  open_product_reader_or_say(app, app, {"AFD OUN", "Issued 2024-05-20", ".SYNOPSIS...\n\nStorms."}, host);
  const auto page = home.cache_home() / "gustline" / "cache" / "AFD-OUN.html";
  // Exactly one job must be waiting, which also makes the index below valid.
  ASSERT_EQ(held.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(page));
  EXPECT_TRUE(host.opened.empty());
  // Runs the write here on the test's own thread, so the file can be checked straight afterwards
  // with no waiting.
  held[0]();
  EXPECT_TRUE(std::filesystem::exists(page));
  EXPECT_TRUE(host.opened.empty()) << "the writer leaves the opening to the frame";
  take_product_reader_pages(app, host);
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_TRUE(host.opened[0].ends_with("/AFD-OUN.html"));
  EXPECT_TRUE(app.toasts.empty());
}

// A page that cannot be written (the cache folder's place is a file) opens
// nothing and says why on screen.
TEST(ProductReader, APageThatCannotBeWrittenIsSaidInAToast) {
  test_support::TempHome home;
  std::filesystem::create_directories(home.cache_home());
  // The stream is a temporary that closes at the end of the statement, so the file is on disk
  // before the page is asked for. A folder of that name then cannot be created.
  std::ofstream(home.cache_home() / "gustline") << "a file where the folder goes";
  TestRecord app;
  RecordingActionHost host;
  open_product_reader_or_say(app, app, {"AFD OUN", "2024-05-20T21:35:00+00:00", ".SYNOPSIS...\n\nStorms."},
                             host);
  EXPECT_TRUE(host.opened.empty());
  ASSERT_EQ(app.toasts.size(), 1u);
  // Only the start of the message is compared, since the reason after the dash depends on the
  // system.
  EXPECT_TRUE(app.toasts[0].text.starts_with("Couldn't write the reading page \u2014 "))
      << app.toasts[0].text;
  EXPECT_EQ(app.toasts[0].kind, ToastKind::Error);
}

// The page of a real discussion, written and addressed as "Read" does it
// (into a cache folder whose path holds a space and a "#"), opened at that
// address by headless Chromium: the address names the page, the browser
// builds its headings, paragraph, table and rules, draws them in the page's
// own style, and asks the network for nothing (every request would reach
// the loopback proxy).
TEST(ProductReader, TheDiscussionPageOpensInAHeadlessBrowserAndFetchesNothing) {
  GUSTLINE_REQUIRE_TOOL(chromium, "chromium");
  const auto afd =
      base::json::parse_document(test_support::source_fixture("dezova/tests/fixtures/afd/afd-product.json"));
  ASSERT_TRUE(afd);
  const auto product_text = afd->string_at("productText"), issued = afd->string_at("issuanceTime");
  ASSERT_TRUE(product_text && issued);
  const std::string text(*product_text);
  test_support::TempDir dir;
  // The space and the "#" make the browser itself prove the encoding of the address: with a wrong
  // one it would not find the page.
  const auto cache = dir.path() / "x y#";
  const char* saved = std::getenv("XDG_CACHE_HOME");
  const std::string previous = saved ? saved : "";
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  TestRecord app;
  RecordingActionHost host;
  open_product_reader_or_say(app, app, {"AFD OUN", std::string(*issued), text}, host);
  // Restored before the checks, so that a failing assertion cannot leave the changed variable
  // behind.
  if (saved)
    setenv("XDG_CACHE_HOME", previous.c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
  EXPECT_TRUE(app.toasts.empty());
  ASSERT_EQ(host.opened.size(), 1u);

  // Acts as the browser's proxy and records what it is asked for. It must outlive the browser runs
  // that use its address.
  test_support::FixtureServer proxy;
  // Chromium normally goes past a proxy for loopback addresses; the bypass rule "<-loopback>"
  // takes that exception away, so such requests are recorded as well. The separate user data
  // folder keeps any existing profile out of the run, and the fixed window size makes the pixel
  // counts below meaningful.
  const std::vector<std::string> common{"--headless",
                                        "--no-sandbox",
                                        "--disable-gpu",
                                        "--hide-scrollbars",
                                        "--no-first-run",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--proxy-server=" + proxy.base_url(),
                                        "--proxy-bypass-list=<-loopback>",
                                        "--user-data-dir=" + (dir.path() / "browser").string(),
                                        "--virtual-time-budget=5000",
                                        "--window-size=900,1200"};
  // The shared options are copied for each run, since each adds its own output mode and puts the
  // address last.
  auto args = common;
  args.push_back("--dump-dom");
  args.push_back(host.opened[0]);
  const auto dom = test_support::run_tool(chromium, args);
  ASSERT_EQ(dom.status, 0) << dom.err;
  // The typeset blocks of the discussion: the header, the paragraph
  // reflowed from its teletype lines, the table kept in its columns, and the
  // rules for the "&&" and "$$" ends.
  for (const std::string block :
       {"<header><h1>AFD OUN</h1><p class=\"issued\">2026-12-15T05:42:00+00:00</p></header>",
        "<p>A cold front moves through overnight \u2014 north winds 15\u201325 mph behind it. Line 14 is not "
        "printed.</p><hr>",
        "<pre>.PRELIMINARY POINT TEMPS/POPS...\nOklahoma City  28  45  30  50 /   0   0   0  10\n"
        "Norman         29  46  31  51 /   0   0   0  10\nLawton         31  49  33  53 /   0   0   0   0</pre><hr>"})
    EXPECT_NE(dom.out.find(block), std::string::npos) << block << "\n" << dom.out;
  // A page without these attributes has no image or script to fetch and no link to a style sheet,
  // so this checks the markup before the proxy's record is read.
  EXPECT_EQ(dom.out.find(" src="), std::string::npos);
  EXPECT_EQ(dom.out.find(" href="), std::string::npos);

  args = common;
  const auto shot = dir.path() / "reader.png";
  args.push_back("--screenshot=" + shot.string());
  args.push_back(host.opened[0]);
  const auto r = test_support::run_tool(chromium, args);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto image = decode_image(test_support::slurp(shot));
  ASSERT_TRUE(image) << image.error();
  // The light scheme of the page's sheet: its background, its text colour
  // and the rules under the header and between the sections.
  std::size_t background = 0, ink = 0, rule = 0;
  // Pixels are four bytes each. The bound i + 3 keeps the read of a pixel inside the buffer, even
  // if its size were not a multiple of four.
  for (std::size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
    const auto* p = &image->pixels[i];
    // A comparison adds 0 or 1, so each line counts matching pixels. Background and text need an
    // exact match, while the thin rules get a tolerance of 3 for each channel.
    background += p[0] == 0xfb && p[1] == 0xfb && p[2] == 0xfd;
    ink += p[0] == 0x16 && p[1] == 0x18 && p[2] == 0x1d;
    rule += std::abs(p[0] - 0xd9) <= 3 && std::abs(p[1] - 0xdc) <= 3 && std::abs(p[2] - 0xe4) <= 3;
  }
  // The size divided by 4 is the number of pixels, and half of that must be background: for a
  // picture of 900 by 1200 this is more than 540,000.
  EXPECT_GT(background, image->pixels.size() / 4 / 2);
  EXPECT_GT(ink, 500u) << "the text is drawn in the sheet's colour";
  // The limit of 1200 is more than a single line one pixel high could reach in a window 900 wide.
  EXPECT_GT(rule, 2u * 600u) << "the header's rule and two section rules, each a line across the column";
  // The browser's own housekeeping (updates, accounts, its clock) goes to
  // its maker's hosts; anything else came from the page.
  const auto page_requests = [&] {
    std::vector<std::string> out;
    for (const auto& q : proxy.requests()) {
      // A CONNECT request names its host and port in the target. Other requests carry a Host
      // header, and the target is used when it is missing.
      const std::string host = q.method == "CONNECT" ? q.target : q.header("host").value_or(q.target);
      // Cuts off the port. Without a colon, find gives npos and the whole text is kept.
      const std::string name = host.substr(0, host.find(':'));
      bool own = false;
      // A host matches by its full name or by a suffix that starts with a dot, so a longer name
      // that merely ends in the same letters still counts as a request of the page.
      for (const char* domain : {"google.com", "googleapis.com", "gstatic.com", "gvt1.com"})
        own |= name == domain || name.ends_with(std::string(".") + domain);
      if (!own) out.push_back(q.method + " " + q.target);
    }
    return out;
  };
  // Compared as a list and not by its size, so a failure prints the requests that were made.
  EXPECT_EQ(page_requests(), std::vector<std::string>{});

  // The same browser and proxy catch a page that does load something.
  proxy.clear_requests();
  const auto control = dir.path() / "control.html";
  ASSERT_TRUE(base::write_file_atomic(control, "<html><body><img src=\"http://reader-control.test/x.png\"></body></html>"));
  args = common;
  args.push_back("--dump-dom");
  args.push_back("file://" + control.string());
  ASSERT_EQ(test_support::run_tool(chromium, args).status, 0);
  // An empty list above would also result from a browser that ignored the proxy. This request,
  // recorded with its full address, shows that a load would have been seen.
  EXPECT_EQ(page_requests(), std::vector<std::string>{"GET http://reader-control.test/x.png"});
}

TEST(DiscussionBody, TheIssueTimeIsWrittenAsTheWindowWritesTimes) {
  const auto* chicago = date::locate_zone("America/Chicago");
  // 20:00Z is 3 PM in Chicago in May, at UTC-5. In January it is UTC-6, so 04:05:59Z on the 3rd is
  // 10:05 PM on the 2nd, with the seconds dropped; 22:05 at -06:00 is the same minute. A text that
  // is not a time is shown as it came, and an empty one stays empty.
  const struct {
    const char* issued;
    const date::time_zone* zone;
    const char* shown;
  } cases[] = {
      {"2024-05-20T20:00:00Z", chicago, "May 20, 3:00 PM CDT"},
      {"2024-05-20T20:00:00+00:00", nullptr, "2024-05-20 20:00Z"},
      // The API writes offsets; past local midnight the date is the local one.
      {"2024-01-03T04:05:59+00:00", chicago, "Jan 2, 10:05 PM CST"},
      {"2024-01-02T22:05:00-06:00", chicago, "Jan 2, 10:05 PM CST"},
      {"", chicago, ""},
      {"this morning", chicago, "this morning"},
  };
  for (const auto& c : cases) EXPECT_EQ(discussion_issued_label(c.issued, c.zone), c.shown) << c.issued;
}

TEST(DiscussionBody, HeaderRefreshReaderAndLongText) {
  test_support::UiHarness ui;
  std::optional<dezova::ForecastDiscussion> discussion;
  bool fetching = false;
  std::optional<std::string> error;
  DiscussionOutcome out;
  const auto draw = [&] {
    ImGui::SetNextWindowSize({560, 600});
    ImGui::Begin(kDiscussionTitle);
    // The body takes null for what is absent, so the optionals are turned into pointers anew in
    // each frame.
    auto o = show_discussion_body(discussion ? &*discussion : nullptr, fetching, error ? &*error : nullptr,
                                  date::locate_zone("America/Chicago"));
    // Keeps only an outcome with an action in it, so that a later idle frame does not erase the
    // click.
    if (o.refresh || o.read) out = o;
    ImGui::End();
  };
  ui.frame(draw);
  EXPECT_TRUE(ui.find("AFD"));
  EXPECT_TRUE(ui.find("No discussion loaded."));
  // There is nothing to read without a discussion, so the button is missing, while the refresh is
  // still offered.
  EXPECT_FALSE(ui.find("Read"));
  ASSERT_TRUE(ui.click("\u27F3 Refresh", draw));
  EXPECT_TRUE(out.refresh);
  error = "HTTP 500";
  ui.frame(draw);
  EXPECT_TRUE(ui.find("HTTP 500"));
  EXPECT_FALSE(ui.find("No discussion loaded.")) << "the failure stands where the discussion would";
  // Many KiB with "%" in them: drawn as they stand.
  std::string text;
  while (text.size() < 12 * 1024) text += "Rain chances 60% tonight %s %n.\n";
  discussion = dezova::ForecastDiscussion{"OUN", "2024-05-20T20:00:00Z", text};
  // A refresh may run while the old discussion is still held; the text and the progress note must
  // then show together.
  fetching = true;
  error.reset();
  out = {};
  ui.frame(draw);
  EXPECT_TRUE(ui.find("AFD OUN"));
  EXPECT_TRUE(ui.find("May 20, 3:00 PM CDT")) << "the issue time as the window writes times";
  EXPECT_FALSE(ui.find("2024-05-20T20:00:00Z"));
  EXPECT_TRUE(ui.find("Fetching discussion…"));
  EXPECT_TRUE(ui.find("product text"));
  ASSERT_TRUE(ui.click("Read", draw));
  ASSERT_TRUE(out.read);
  // The reader gets the issue time as it was published, not the label written for the window.
  EXPECT_EQ(*out.read, (ProductReaderRequest{"AFD OUN", "2024-05-20T20:00:00Z", text}));
}

TEST(TropicalPanel, ChooserKindsAndTexts) {
  test_support::UiHarness ui;
  std::vector<dezova::TropicalStorm> storms;
  TropicalPanelView view;
  TropicalPanelOutcome out;
  const auto draw = [&] {
    // Set in each draw, so that filling the list further down reaches the panel in the next frame.
    view.storms = storms;
    ImGui::SetNextWindowSize({600, 600});
    ImGui::Begin(kTropicalProductsTitle);
    auto o = show_tropical_products_panel(view);
    if (o.request || o.kind || o.select) out = o;
    ImGui::End();
  };
  ui.frame(draw);
  EXPECT_TRUE(ui.find("No active tropical cyclones."));
  EXPECT_TRUE(ui.find("The NHC publishes these only while a storm is being advised on."));
  // The buttons for the kind of product appear only when there is a storm to ask about.
  EXPECT_FALSE(ui.find("Advisory"));
  dezova::TropicalStorm milton;
  milton.id = "al142024";
  milton.name = "Milton";
  milton.classification = "HU";
  storms = {milton};
  ui.frame(draw);
  EXPECT_TRUE(ui.find("Pick a storm to read its latest product."));
  ASSERT_TRUE(ui.click("Discussion", draw));  // no storm selected: only the kind
  EXPECT_EQ(out.kind, TropicalProductKind::Discussion);
  // Without a storm there is nothing to fetch. The choice of kind is still reported, so that it
  // can be kept for the storm picked next.
  EXPECT_FALSE(out.request);
  view.kind = TropicalProductKind::Advisory;
  out = {};
  ASSERT_TRUE(ui.click("HU Milton", draw));
  // Picking a storm asks at once for the kind that is current in the view, without a second click.
  EXPECT_EQ(out.request, (TropicalProductRequest{"al142024", TropicalProductKind::Advisory}));
  const std::string selected = "al142024";
  view.selected_storm = &selected;
  out = {};
  ASSERT_TRUE(ui.click("Discussion", draw));
  // With a storm selected, a change of kind is enough for a request, and it carries the id of that
  // storm.
  EXPECT_EQ(out.request, (TropicalProductRequest{"al142024", TropicalProductKind::Discussion}));
  view.kind = TropicalProductKind::Discussion;
  out = {};
  // A click on the kind already shown must not fetch the same product again.
  ASSERT_TRUE(ui.click("Discussion", draw));  // already current
  EXPECT_FALSE(out.request);
  // The progress note takes the place of the refresh button, so a second fetch cannot be started
  // from it while one is running.
  view.fetching = true;
  ui.frame(draw);
  EXPECT_FALSE(ui.find("\u27F3 Refresh"));
  EXPECT_TRUE(ui.find("Fetching…"));
  const std::string error = "no Discussion published for Milton";
  view.fetching = false;
  view.error = &error;
  ui.frame(draw);
  EXPECT_TRUE(ui.find(error));
}

// The text area under the chooser: the prompt to pick a storm only while
// none is picked; once one is, its fetch, its failure or its product, never
// the prompt under them; a failure over a product kept says so above it.
TEST(TropicalPanel, ThePromptGoesOnceAStormIsPicked) {
  dezova::TropicalStorm milton;
  milton.id = "al142024";
  milton.name = "Milton";
  milton.classification = "HU";
  const std::vector<dezova::TropicalStorm> storms{milton};
  const std::string picked = "al142024";
  const std::string error = "the hurricane center answered 503";
  const dezova::ProductText product{"Hurricane Milton Discussion Number 12", "HURRICANE MILTON DISCUSSION"};
  constexpr const char* kPrompt = "Pick a storm to read its latest product.";
  // The first four flags describe the view: storm picked, fetch running, failure held and product
  // held. The prompt and the fetching note are what each combination must show.
  const struct {
    const char* what;
    bool picked, fetching, failed, has_product;
    bool prompt, fetching_note, failure_above;
  } cases[] = {
      {"nothing picked", false, false, false, false, true, false, false},
      {"picked, not asked yet", true, false, false, false, false, false, false},
      {"picked, fetching", true, true, false, false, false, true, false},
      {"picked, failed", true, false, true, false, false, false, false},
      {"picked, product", true, false, false, true, false, false, false},
      {"picked, product, then a failure", true, false, true, true, false, false, true},
  };
  for (const auto& c : cases) {
    // Each case gets a harness of its own, so nothing drawn for one case can be found in the next.
    test_support::UiHarness ui;
    TropicalPanelView view;
    view.storms = storms;
    view.selected_storm = c.picked ? &picked : nullptr;
    view.fetching = c.fetching;
    view.error = c.failed ? &error : nullptr;
    view.product = c.has_product ? &product : nullptr;
    const auto draw = [&] {
      ImGui::SetNextWindowSize({600, 600});
      ImGui::Begin(kTropicalProductsTitle);
      (void)show_tropical_products_panel(view);
      ImGui::End();
    };
    // Drawn twice, because ImGui takes some sizes from the frame before and the positions are
    // compared below.
    ui.frame(draw);
    ui.frame(draw);
    EXPECT_EQ(ui.find(kPrompt).has_value(), c.prompt) << c.what;
    EXPECT_EQ(ui.find("Fetching…").has_value(), c.fetching_note) << c.what;
    const auto failure = ui.find(error);
    EXPECT_EQ(failure.has_value(), c.failed) << c.what;
    const auto text = ui.find("product text");
    EXPECT_EQ(text.has_value(), c.has_product) << c.what;
    // The order matters only in the case that has both; in the others one of the two is missing
    // and cannot be dereferenced.
    if (failure && text) EXPECT_LT(failure->max_y, text->min_y) << c.what << ": the failure above the product kept";
  }
}

// The tropical window as the frame runs it: drawn from the record, shut it
// draws nothing; a storm picked is kept and its product asked for only when
// the outcome is applied.
TEST(TropicalWindow, APickedStormIsKeptAndItsProductAskedForAtTheApply) {
  test_support::UiMotionOff still;
  test_support::UiHarness ui;
  TestRecord app;
  RecordingActionHost host;
  dezova::TropicalStorm milton;
  milton.id = "al142024";
  milton.name = "Milton";
  milton.classification = "HU";
  app.feeds.tropical.hand({.storms = {milton}});
  PointWindowsOutcome outcome;
  bool drawn = false;
  const auto draw = [&] {
    // Draws from a view built anew in each frame, so a change in the record, such as the open flag
    // below, shows in the next frame.
    auto o = draw_point_windows(point_windows_view(app, app, app, app), app.ui->point_windows, app.ui->drawer);
    // Collects over all frames, so a single frame that drew the shut window would be noticed.
    drawn |= o.tropical.has_value();
    // Keeps the outcome of the frame with the pick and no other. It is moved out, so the line
    // above has to read it first.
    if (o.tropical && o.tropical->select) outcome = std::move(o);
  };
  ui.frame(draw);
  EXPECT_FALSE(ui.find(kTropicalProductsTitle, "HU Milton")) << "shut: nothing drawn";
  EXPECT_FALSE(drawn);
  app.ui->point_windows->tropical_open = true;
  for (int i = 0; i < 3; ++i) ui.frame(draw);
  // Looks for the text within the window of that title, so the same words elsewhere on screen
  // would not count.
  ASSERT_TRUE(ui.find(kTropicalProductsTitle, "HU Milton"));
  ASSERT_TRUE(ui.click("HU Milton", draw));
  ASSERT_TRUE(outcome.tropical);
  EXPECT_EQ(outcome.tropical->select, "al142024");
  // Must be checked before the apply below: the draw reports the pick in its outcome and leaves
  // the record as it was.
  EXPECT_FALSE(app.ui->point_windows->selected_tropical_storm) << "the draw keeps nothing";
  EXPECT_FALSE(app.ui->point_windows->product_text_error);
  apply_point_windows_outcome(app, app, app, app, outcome, host);
  EXPECT_EQ(app.ui->point_windows->selected_tropical_storm, "al142024");
  // The storm here has an id, a name and a class but no product, so the request ends in this
  // message straight away. The message, absent before the apply, is the proof that the request was
  // made, and it names the kind that was current.
  EXPECT_EQ(app.ui->point_windows->product_text_error, "no Advisory published for Milton") << "its product was asked for";
}

}  // namespace
}  // namespace gustline
