#pragma once
// The point forecast popover a Forecast-tool click opens: the point and its
// place, the nearest observation's conditions, the nearest river gauge, sun
// and moon, the radar's
// next hour over the point, the 24-hour temperature, rain-chance and wind
// charts and the week. Every text and every chart coordinate is worked out
// by the plain functions below; the body only draws them.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/ui/point_windows/point_windows_state.hpp"
#include "dezova/feeds/observations/nearest_station.hpp"
#include "dezova/feeds/point_forecast.hpp"

namespace date {
class time_zone;
}

namespace gustline {

inline constexpr const char* kPointForecastTitle = "Forecast";

// 21.109's clock label: "7:05 PM" in the zone, "19:05Z" without one.
std::string format_short_time_label(std::chrono::sys_seconds t, const date::time_zone* zone);
// The chart's hour label: "7PM" in the zone, "19Z" without one.
std::string forecast_hour_label(std::chrono::sys_seconds t, const date::time_zone* zone);

// "72°F · dew 50°F · 45% rh · NNE 12 kt G20 · 29.92 inHg · KOKC": the parts
// the observation holds, the station last.
std::string current_conditions_label(std::string_view station, const dezova::NwsObservation& obs);

// One of the eight phase names at the Unix time `t` (seconds).
std::string_view moon_phase_name(double t);
struct SunTimes {
  std::chrono::sys_seconds rise, set;
};
// Sunrise and sunset of `day` at the point; none in polar day or night.
std::optional<SunTimes> sun_times(std::chrono::sys_days day, double lat, double lon);
// "Sunrise 6:12 AM · Sunset 8:41 PM · Waxing gibbous", or the phase alone.
std::string sun_and_moon_line(std::chrono::sys_seconds now, double lat, double lon, const date::time_zone* zone);

// "no rain in the next hour", "raining now · ends ~N min" or
// "rain starts ~N min · ends ~M min".
std::string nowcast_label(std::span<const NowcastSample> samples);

struct ForecastChartPoint {
  float x = 0, y = 0;
  bool operator==(const ForecastChartPoint&) const = default;
};
struct ForecastChartRect {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool operator==(const ForecastChartRect&) const = default;
};
struct ForecastChartLabel {
  ForecastChartPoint at;  // the label's bottom centre (temperatures) or top centre (hours)
  std::string text;
};

struct NowcastBar {
  ForecastChartRect rect;
  std::array<std::uint8_t, 3> colour{};
};
// The bars of the strip `strip` (one column per sample; rainy ones only).
std::vector<NowcastBar> nowcast_bars(std::span<const NowcastSample> samples, ForecastChartRect strip);

// The 24-hour temperature chart in `chart`: periods whose temperature is
// unknown are left out of the range, the line and the labels (their column
// stays, so the hours keep their places).
struct TemperatureChart {
  float low = 0, high = 0, span = 1;
  std::vector<ForecastChartPoint> line;
  std::vector<ForecastChartRect> rain_bars;
  std::vector<ForecastChartLabel> temperature_labels;
  std::vector<ForecastChartLabel> hour_labels;
};
TemperatureChart temperature_chart(std::span<const dezova::ForecastPeriod> hours, ForecastChartRect chart,
                                   const date::time_zone* zone);

// The wind chart: none when no period has a speed.
struct WindArrow {
  ForecastChartPoint tail, tip, head_left, head_right;
};
struct WindChart {
  float peak = 10;
  std::vector<ForecastChartPoint> line;
  std::vector<WindArrow> arrows;
  std::string label;  // "wind · peak 18 mph"
};
std::optional<WindChart> wind_chart(std::span<const dezova::ForecastPeriod> hours, ForecastChartRect chart);

// One row of the week: name, temperature ("72°", "—" when unknown) in its
// day or night colour, rain chance ("40%", empty when unknown), the short
// forecast; the tooltip adds "Wind …" when the period names one.
struct ForecastPeriodRow {
  std::string name, temperature, chance, short_forecast, tooltip;
  std::array<std::uint8_t, 3> temperature_colour{};
};
ForecastPeriodRow forecast_period_row(const dezova::ForecastPeriod& period);

// The river gauge nearest the point: "Canadian River at Norman (NRMO2) ·
// 2.4 km", the stage "4.1 ft — no flooding" in the observed category's
// colour, "Fcst: 18.9 ft (moderate flooding)" when the gauge has a
// forecast. A failed look-up is its error line alone; none when no gauge
// lies within the look-up's radius.
struct PointGaugeCard {
  std::string title, stage, forecast, error;
  std::array<std::uint8_t, 3> colour{};
  bool operator==(const PointGaugeCard&) const = default;
};
std::optional<PointGaugeCard> point_gauge_card(const PointGauge& gauge);

// "Next 24 hours": the hourly periods from the one under way at `now` on, at
// most 24 (the feed starts at its day's midnight).
std::span<const dezova::ForecastPeriod> next_24_hours(std::span<const dezova::ForecastPeriod> hourly,
                                                      std::chrono::sys_seconds now);

// What the frame hands the popover for one frame.
struct PointForecastView {
  double lon = 0, lat = 0;
  const PointForecastState* forecast = nullptr;
  const PointObservation* observation = nullptr;
  const PointGauge* gauge = nullptr;  // the look-up's answer for the point's cell
  const date::time_zone* zone = nullptr;
  std::span<const NowcastSample> nowcast;
  std::chrono::sys_seconds now{};
};

// The popover's body (inside its window).
void draw_point_forecast(const PointForecastView& view);

}  // namespace gustline
