/*
 * Works out the popover's texts and chart coordinates in functions that make no ImGui calls, then
 * paints them. draw_point_forecast runs the frame from top to bottom and ends in one of three
 * ways: a loading line, an error, or the charts and the week. The chart functions need the screen
 * rectangle that forecast_chart_box reserves, so the box comes first, and their points then go
 * straight to the window's draw list. Nothing is kept here between frames; the results follow from
 * the view and its `now`. Missing or non-finite readings are dropped one by one, so a gap does not
 * blank the rest.
 */
#include "app/ui/point_windows/forecast_window.hpp"

#include <date/date.h>
#include <date/tz.h>
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/pane/overlays/field_observers.hpp"
#include "app/ui/widgets/help_widgets.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_text.hpp"
#include "app/ui/point_windows/forecast_header.hpp"

namespace gustline {
namespace {

// Multiplying by this turns degrees into radians; sun_times also divides by it to bring an acos
// result back to degrees.
constexpr double kForecastDeg = std::numbers::pi / 180.0;
constexpr float kForecastChartMinWidth = 220;
constexpr std::array<std::uint8_t, 3> kForecastTemperatureColour{245, 190, 90};
constexpr std::array<std::uint8_t, 3> kForecastWindColour{120, 210, 190};
constexpr std::array<std::uint8_t, 3> kForecastNightColour{150, 180, 240};
constexpr std::array<std::uint8_t, 3> kForecastChanceColour{110, 180, 240};

bool forecast_known(float v) { return std::isfinite(v); }

// std::fmod keeps the sign of its input, so a negative remainder is moved up by one turn: -30
// gives 330, while 370 gives 10.
double forecast_fmod360(double v) {
  const double r = std::fmod(v, 360.0);
  return r < 0 ? r + 360.0 : r;
}

std::string forecast_clock(std::chrono::sys_seconds t, const date::time_zone* zone, const char* local_format,
                           const char* utc_format) {
  if (zone == nullptr) return date::format(utc_format, t);
  const auto local = zone->to_local(t);
  const date::hh_mm_ss clock{local - date::floor<date::days>(local)};
  const unsigned hour24 = static_cast<unsigned>(clock.hours().count());
  // Hours 0 and 12 both leave remainder 0 and must read 12: hour 0 gives "12 AM", 12 gives "12
  // PM", and 19 gives 7 with "PM".
  const unsigned hour12 = hour24 % 12 == 0 ? 12 : hour24 % 12;
  const char* half = hour24 < 12 ? "AM" : "PM";
  if (std::string_view(local_format) == "%-I:%M %p")
    return fmt::format("{}:{:02} {}", hour12, static_cast<unsigned>(clock.minutes().count()), half);
  return fmt::format("{}{}", hour12, half);
}

ImU32 forecast_rgb(const std::array<std::uint8_t, 3>& c, std::uint8_t a = 255) { return IM_COL32(c[0], c[1], c[2], a); }

ImVec2 forecast_vec(ForecastChartPoint p) { return {p.x, p.y}; }

// Reserves a chart box as wide as the window allows (at least 220) and
// returns it with its background drawn.
ForecastChartRect forecast_chart_box(float height) {
  const float width = std::max(ImGui::GetContentRegionAvail().x, kForecastChartMinWidth);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Drawing into the draw list does not move the layout cursor, so the Dummy claims the space. It
  // is also the last item when this returns, which lets the caller test the box for hovering.
  ImGui::Dummy({width, height});
  ImGui::GetWindowDrawList()->AddRectFilled(at, {at.x + width, at.y + height}, IM_COL32(0, 0, 0, 90), 4);
  return {at.x, at.y, at.x + width, at.y + height};
}

// Centres the text on the point by half its measured width; `above` puts its bottom edge there,
// otherwise its top edge. The size 9 used for measuring must stay equal to the one used for
// drawing, or the labels shift sideways.
void forecast_small_label(const ForecastChartLabel& label, ImU32 colour, bool above) {
  ImFont* font = ImGui::GetFont();
  const ImVec2 size = font->CalcTextSizeA(9, 1e9f, 0, label.text.c_str());
  const ImVec2 at{label.at.x - size.x * 0.5f, above ? label.at.y - size.y : label.at.y};
  ImGui::GetWindowDrawList()->AddText(font, 9, at, colour, label.text.c_str());
}

void draw_forecast_week(std::span<const dezova::ForecastPeriod> periods) {
  for (const auto& period : periods) {
    const ForecastPeriodRow row = forecast_period_row(period);
    // The group makes the whole row one item, so the hover test after EndGroup covers every column
    // and not just the short forecast.
    ImGui::BeginGroup();
    const auto box = [](std::string_view text, float width, std::optional<std::array<std::uint8_t, 3>> colour) {
      const ImVec2 at = ImGui::GetCursorScreenPos();
      // The space is taken before the empty check, so a row without a rain chance still fills its
      // 42 pixels and the forecasts stay aligned.
      ImGui::Dummy({width, 18});
      if (text.empty()) return;
      const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
      const ImU32 c = colour ? forecast_rgb(*colour) : ImGui::GetColorU32(ImGuiCol_Text);
      ImGui::GetWindowDrawList()->AddText({at.x + (width - size.x) * 0.5f, at.y + (18 - size.y) * 0.5f}, c,
                                          text.data(), text.data() + text.size());
    };
    box(row.name, 104, std::nullopt);
    ImGui::SameLine(0, 0);
    box(row.temperature, 44, row.temperature_colour);
    ImGui::SameLine(0, 0);
    box(row.chance, 42, kForecastChanceColour);
    ImGui::SameLine(0, 0);
    ImGui::TextUnformatted(row.short_forecast.c_str());
    ImGui::EndGroup();
    note_last_item(row.name);
    if (ImGui::IsItemHovered()) hover_text(row.tooltip);
  }
}

}  // namespace

std::string format_short_time_label(std::chrono::sys_seconds t, const date::time_zone* zone) {
  return forecast_clock(t, zone, "%-I:%M %p", "%H:%MZ");
}

std::span<const dezova::ForecastPeriod> next_24_hours(std::span<const dezova::ForecastPeriod> hourly,
                                                      std::chrono::sys_seconds now) {
  // Relies on the periods being in time order and one hour long. At 14:30 the 14:00 period stays;
  // at 15:00 exactly it has ended and is skipped. If all have ended, the result is empty. The
  // returned span points into the caller's periods.
  std::size_t first = 0;
  while (first < hourly.size() && hourly[first].start_time + std::chrono::hours(1) <= now) ++first;
  const auto rest = hourly.subspan(first);
  return rest.first(std::min<std::size_t>(24, rest.size()));
}

std::string forecast_hour_label(std::chrono::sys_seconds t, const date::time_zone* zone) {
  return forecast_clock(t, zone, "%-I%p", "%HZ");
}

// Collects the parts that have a finite value and joins them at the end, so a missing reading
// takes its separator with it. An observation without readings gives just the station, or an empty
// text if that is empty too.
std::string current_conditions_label(std::string_view station, const dezova::NwsObservation& o) {
  std::vector<std::string> parts;
  const auto have = [](const std::optional<float>& v) { return v && std::isfinite(*v); };
  const auto fahrenheit = [](float c) { return static_cast<double>(c) * 9.0 / 5.0 + 32.0; };
  if (have(o.temperature)) parts.push_back(fmt::format("{:.0f}°F", fahrenheit(*o.temperature)));
  if (have(o.dewpoint)) parts.push_back(fmt::format("dew {:.0f}°F", fahrenheit(*o.dewpoint)));
  if (have(o.relative_humidity)) parts.push_back(fmt::format("{:.0f}% rh", *o.relative_humidity));
  if (have(o.wind_speed)) {
    // The speed arrives in km/h: 22.2 / 1.852 gives 12 kt. Anything under 1 kt reads "calm" and
    // drops direction and gust as well.
    const double kt = static_cast<double>(*o.wind_speed) / 1.852;
    if (kt < 1) {
      parts.emplace_back("calm");
    } else {
      std::string wind;
      if (have(o.wind_direction)) wind = fmt::format("{} ", dezova::compass_point(*o.wind_direction));
      wind += fmt::format("{:.0f} kt", kt);
      if (have(o.wind_gust)) wind += fmt::format(" G{:.0f}", static_cast<double>(*o.wind_gust) / 1.852);
      parts.push_back(std::move(wind));
    }
  }
  // The sea-level reading wins and the barometric one is the fallback. Both are in pascals: 101325
  // / 3386.389 gives 29.92 inHg.
  const std::optional<float> pressure = have(o.sea_level_pressure)    ? o.sea_level_pressure
                                        : have(o.barometric_pressure) ? o.barometric_pressure
                                                                      : std::nullopt;
  if (pressure) parts.push_back(fmt::format("{:.2f} inHg", static_cast<double>(*pressure) / 3386.389));
  if (!station.empty()) parts.emplace_back(station);
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += " · ";
    out += p;
  }
  return out;
}

std::string_view moon_phase_name(double t) {
  static constexpr std::array<std::string_view, 8> kNames = {
      "New moon",  "Waxing crescent", "First quarter", "Waxing gibbous",
      "Full moon", "Waning gibbous",  "Last quarter",  "Waning crescent"};
  // The time becomes a day count and then centuries of 36525 days. The angles built from it are in
  // degrees, which `s` converts before taking the sine.
  const double jd = t / 86400.0 + 2440587.5;
  const double tc = (jd - 2451545.0) / 36525.0;
  const double d = 297.8502 + 445267.1115 * tc;
  const double m = 357.5291 + 35999.0503 * tc;
  const double mp = 134.9634 + 477198.8676 * tc;
  const auto s = [](double deg) { return std::sin(deg * kForecastDeg); };
  const double x = d + 6.289 * s(mp) - 2.1 * s(m) + 1.274 * s(2 * d - mp) + 0.658 * s(2 * d) + 0.214 * s(2 * mp) +
                   0.11 * s(d);
  // x may be many turns or negative; only the fraction of a turn counts, brought into the range
  // from 0 to 1.
  double p = std::fmod(x / 360.0, 1.0);
  if (p < 0) p += 1.0;
  // Adding a half centres each name on its phase instead of starting it there. A fraction of 0.25
  // gives floor(2.5) = 2, "First quarter"; 0.97 gives floor(8.26) = 8, which the modulo wraps to
  // 0, "New moon".
  const auto index = static_cast<std::size_t>(std::floor(8 * p + 0.5)) % 8;
  return kNames[index];
}

std::optional<SunTimes> sun_times(std::chrono::sys_days day, double lat, double lon) {
  if (!std::isfinite(lat) || !std::isfinite(lon)) return std::nullopt;
  const double jd0 = static_cast<double>(day.time_since_epoch().count()) + 2440587.5;
  // A day count at midnight ends in .5, and std::round takes halves away from zero, which would
  // send dates on either side of the reference day in different directions. The small addend
  // pushes every half upwards: -0.5 becomes -0.4992 and rounds to 0, not -1.
  const double n = std::round(jd0 - 2451545.0 + 0.0008);
  // East longitude is positive and brings noon forward; longitude -97.5 adds about 0.27 day, or
  // 6.5 hours.
  const double jstar = n - lon / 360.0;
  const double m = forecast_fmod360(357.5291 + 0.98560028 * jstar);
  const double mr = m * kForecastDeg;
  const double c = 1.9148 * std::sin(mr) + 0.02 * std::sin(2 * mr) + 0.0003 * std::sin(3 * mr);
  const double lambda = forecast_fmod360(m + c + 180.0 + 102.9372) * kForecastDeg;
  const double transit = 2451545.0 + jstar + 0.0053 * std::sin(mr) - 0.0069 * std::sin(2 * lambda);
  const double sin_d = std::sin(lambda) * 0.39778370349342274;
  // The clamp keeps a rounding error from putting a negative number under the root.
  const double cos_d = std::sqrt(std::max(0.0, 1 - sin_d * sin_d));
  const double phi = lat * kForecastDeg;
  const double cos_w = (-0.014538080502496963 - std::sin(phi) * sin_d) / (std::cos(phi) * cos_d);
  // Beyond 1 the sun stays down all day, below -1 it stays up. Written as a negated test so that a
  // NaN ends here too instead of reaching acos.
  if (!(std::abs(cos_w) <= 1)) return std::nullopt;
  // Half the day's arc in degrees, so w / 360 is a fraction of a day: 90 puts sunrise and sunset
  // six hours either side of transit.
  const double w = std::acos(cos_w) / kForecastDeg;
  const auto instant = [](double j) -> std::optional<std::chrono::sys_seconds> {
    const double s = std::round((j - 2440587.5) * 86400.0);
    // Converting a double that does not fit the integer is undefined, so huge values and NaN are
    // turned away before the cast.
    if (!(std::abs(s) < 1e15)) return std::nullopt;
    return std::chrono::sys_seconds{std::chrono::seconds{static_cast<std::int64_t>(s)}};
  };
  const auto rise = instant(transit - w / 360.0);
  const auto set = instant(transit + w / 360.0);
  if (!rise || !set) return std::nullopt;
  return SunTimes{*rise, *set};
}

std::string sun_and_moon_line(std::chrono::sys_seconds now, double lat, double lon, const date::time_zone* zone) {
  const std::string_view moon = moon_phase_name(static_cast<double>(now.time_since_epoch().count()));
  std::chrono::sys_days day = std::chrono::floor<std::chrono::days>(now);
  // The date must be the point's own: 02:00 UTC is still the evening before in a zone six hours
  // behind. The local day number is relabelled as a sys_days without shifting it, since sun_times
  // wants a calendar date. Without a zone the UTC date is used.
  if (zone != nullptr) {
    const auto local = zone->to_local(now);
    day = std::chrono::sys_days{date::floor<date::days>(local).time_since_epoch()};
  }
  const auto sun = sun_times(day, lat, lon);
  if (!sun) return std::string(moon);
  return fmt::format("Sunrise {} · Sunset {} · {}", format_short_time_label(sun->rise, zone),
                     format_short_time_label(sun->set, zone), moon);
}

namespace {
// An empty sample counts as dry, and so does a NaN, since the comparison is false for it.
bool nowcast_rainy(const NowcastSample& s) { return s && *s >= 25.0f; }
}  // namespace

// Sample indices are printed as minutes, so the samples must be one minute apart. Only the first
// and last rainy ones matter: rain at 12 and 30 with a dry gap between gives "rain starts ~12 min
// · ends ~30 min".
std::string nowcast_label(std::span<const NowcastSample> samples) {
  std::optional<std::size_t> first, last;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (!nowcast_rainy(samples[i])) continue;
    if (!first) first = i;
    last = i;
  }
  if (!first) return "no rain in the next hour";
  if (*first == 0) return fmt::format("raining now · ends ~{} min", *last);
  return fmt::format("rain starts ~{} min · ends ~{} min", *first, *last);
}

std::vector<NowcastBar> nowcast_bars(std::span<const NowcastSample> samples, ForecastChartRect strip) {
  std::vector<NowcastBar> out;
  if (samples.empty()) return out;
  // Dry samples use up their column too, so a bar's position tells its minute: 60 samples in a
  // strip 240 wide give columns of 4.
  const float column = (strip.max_x - strip.min_x) / static_cast<float>(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (!nowcast_rainy(samples[i])) continue;
    const float v = *samples[i];
    // Three steps, not a scale: 25 up to 35 gets 9.9, 35 up to 45 gets 16.5, and 45 or more gets
    // 22, which fits the strip of 26 that the body reserves.
    float h = 9.9f;
    std::array<std::uint8_t, 3> colour{90, 130, 190};
    if (v >= 45) {
      h = 22;
      colour = {230, 90, 90};
    } else if (v >= 35) {
      h = 16.5f;
      colour = {80, 170, 230};
    }
    const float x0 = strip.min_x + column * static_cast<float>(i);
    out.push_back({{x0, strip.max_y - h, x0 + column, strip.max_y - 2}, colour});
  }
  return out;
}

TemperatureChart temperature_chart(std::span<const dezova::ForecastPeriod> hours, ForecastChartRect chart,
                                   const date::time_zone* zone) {
  TemperatureChart out;
  const std::size_t n = hours.size();
  if (n == 0) return out;
  // The 16 pixels kept free at the bottom hold the hour labels, which start 2 below the plot.
  const float left = chart.min_x + 6, right = chart.max_x - 6, top = chart.min_y + 4, bottom = chart.max_y - 16;
  const float width = right - left, height = bottom - top;
  const auto x_of = [&](std::size_t i) { return left + (static_cast<float>(i) + 0.5f) / static_cast<float>(n) * width; };
  bool any = false;
  for (const auto& p : hours) {
    if (!forecast_known(p.temperature)) continue;
    out.low = any ? std::min(out.low, p.temperature) : p.temperature;
    out.high = any ? std::max(out.high, p.temperature) : p.temperature;
    any = true;
  }
  // Keeps a flat day from being blown up to full height: 70 to 72 becomes 67 to 75. Without any
  // known temperature, 0 to 0 becomes -3 to 3, so the division by span holds.
  if (out.high - out.low < 5) {
    out.low -= 3;
    out.high += 3;
  }
  out.span = std::max(out.high - out.low, 1.0f);
  const float half = width / static_cast<float>(n) * 0.7f * 0.5f;
  // Runs parallel to out.line: entry k is the hour index behind line point k. The two differ once
  // an hour with an unknown temperature is skipped, so labels must go through it.
  std::vector<std::size_t> on_line;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& p = hours[i];
    if (p.precip_probability && *p.precip_probability > 0) {
      const float rise = static_cast<float>(*p.precip_probability) / 100.0f * height;
      out.rain_bars.push_back({x_of(i) - half, bottom - rise, x_of(i) + half, bottom});
    }
    if (forecast_known(p.temperature)) {
      // The warmest hour reaches 78% of the plot height, which leaves room above for its label.
      out.line.push_back({x_of(i), bottom - (p.temperature - out.low) / out.span * height * 0.78f});
      on_line.push_back(i);
    }
    if (i % 6 == 0) out.hour_labels.push_back({{x_of(i), bottom + 2}, forecast_hour_label(p.start_time, zone)});
  }
  if (!on_line.empty()) {
    std::size_t warmest = 0;
    // With >= the last of several equally warm hours gets the label.
    for (std::size_t k = 0; k < on_line.size(); ++k)
      if (hours[on_line[k]].temperature >= hours[on_line[warmest]].temperature) warmest = k;
    // First, warmest and last may coincide, and std::unique only removes neighbours, hence the
    // sort. A single point then gets one label, not three stacked on each other.
    std::vector<std::size_t> picks{0, warmest, on_line.size() - 1};
    std::sort(picks.begin(), picks.end());
    picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
    for (const std::size_t k : picks) {
      const ForecastChartPoint at = out.line[k];
      out.temperature_labels.push_back(
          {{at.x, at.y - 4}, fmt::format("{:.0f}°", hours[on_line[k]].temperature)});
    }
  }
  return out;
}

std::optional<WindChart> wind_chart(std::span<const dezova::ForecastPeriod> hours, ForecastChartRect chart) {
  const auto speed_of = [](const dezova::ForecastPeriod& p) -> std::optional<float> {
    if (p.wind_speed && std::isfinite(*p.wind_speed)) return p.wind_speed;
    return std::nullopt;
  };
  const std::size_t n = hours.size();
  // One hour makes no line, and without any speed there is nothing to scale. The body makes the
  // same checks before it reserves the box, so no empty box appears.
  if (n < 2 || std::none_of(hours.begin(), hours.end(), [&](const auto& p) { return speed_of(p).has_value(); }))
    return std::nullopt;
  WindChart out;
  // The peak starts from its default of 10, so light winds stay low in the chart and the division
  // below never meets zero.
  for (const auto& p : hours)
    if (const auto s = speed_of(p)) out.peak = std::max(out.peak, *s);
  const float left = chart.min_x + 6, right = chart.max_x - 6, top = chart.min_y + 5, bottom = chart.max_y - 5;
  const float width = right - left, height = bottom - top;
  for (std::size_t i = 0; i < n; ++i) {
    const auto s = speed_of(hours[i]);
    if (!s) continue;
    // At 62% of the height the strongest hour still leaves room for its arrow: in a box of 46 the
    // plot is 36 high, the line peaks at 22.3, and the arrow reaches 13.5 higher, to 35.8.
    const ForecastChartPoint at{left + (static_cast<float>(i) + 0.5f) / static_cast<float>(n) * width,
                                bottom - *s / out.peak * height * 0.62f};
    out.line.push_back(at);
    const auto& dir = hours[i].wind_direction;
    if (i % 3 != 0 || !dir || !std::isfinite(*dir)) continue;
    // Directions name where the wind comes from, so half a turn is added to point where it goes.
    // Screen y grows downwards, hence the minus on the cosine: a west wind of 270 gives dx 1, dy
    // 0, an arrow pointing right.
    const double to = (static_cast<double>(*dir) + 180.0) * kForecastDeg;
    const float dx = static_cast<float>(std::sin(to)), dy = static_cast<float>(-std::cos(to));
    const ForecastChartPoint centre{at.x, at.y - 9};
    WindArrow arrow;
    arrow.tail = {centre.x - dx * 4.5f, centre.y - dy * 4.5f};
    arrow.tip = {centre.x + dx * 4.5f, centre.y + dy * 4.5f};
    // The head's corners lie 2.4 behind the tip and 3 to each side, along (-dy, dx), the shaft's
    // direction turned by a right angle.
    const ForecastChartPoint back{arrow.tip.x - dx * 2.4f, arrow.tip.y - dy * 2.4f};
    arrow.head_left = {back.x - dy * 3, back.y + dx * 3};
    arrow.head_right = {back.x + dy * 3, back.y - dx * 3};
    out.arrows.push_back(arrow);
  }
  out.label = fmt::format("wind · peak {:.0f} mph", out.peak);
  return out;
}

ForecastPeriodRow forecast_period_row(const dezova::ForecastPeriod& p) {
  ForecastPeriodRow row;
  row.name = p.name;
  row.temperature = forecast_known(p.temperature) ? fmt::format("{:.0f}°", p.temperature) : std::string("—");
  row.temperature_colour = p.is_daytime ? kForecastTemperatureColour : kForecastNightColour;
  // A stated chance of zero shows as "0%"; only an unknown one leaves the column blank.
  if (p.precip_probability) row.chance = fmt::format("{}%", *p.precip_probability);
  row.short_forecast = p.short_forecast;
  row.tooltip = p.wind.empty() ? p.short_forecast : fmt::format("{}\nWind {}", p.short_forecast, p.wind);
  return row;
}

// An error takes precedence over any gauge and returns a card with nothing else filled in, which
// draw_point_gauge relies on when it stops after the error line.
std::optional<PointGaugeCard> point_gauge_card(const PointGauge& answer) {
  PointGaugeCard card;
  if (answer.error) {
    card.error = fmt::format("River gauge unavailable: {}", *answer.error);
    return card;
  }
  if (!answer.gauge) return std::nullopt;
  const dezova::RiverGauge& g = *answer.gauge;
  // Whichever of name and lid is empty is left out, so no empty brackets appear.
  const std::string name = g.name.empty() ? g.lid : g.lid.empty() ? g.name : fmt::format("{} ({})", g.name, g.lid);
  card.title = fmt::format("{} · {:.1f} km", name, answer.distance_km);
  const RiverFloodLook& observed = river_flood_look(g.observed_category);
  const bool stage_known = g.observed_primary && std::isfinite(*g.observed_primary);
  card.stage = fmt::format("{} — {}", stage_known ? fmt::format("{:.1f} ft", *g.observed_primary) : "n/a",
                           observed.text);
  card.colour = {observed.colour.r, observed.colour.g, observed.colour.b};
  if (g.forecast_primary && std::isfinite(*g.forecast_primary))
    card.forecast =
        fmt::format("Fcst: {:.1f} ft ({})", *g.forecast_primary, river_flood_look(g.forecast_category).text);
  return card;
}

namespace {

void draw_point_gauge(const PointGaugeCard& card) {
  if (!card.error.empty()) {
    ImGui::PushTextWrapPos(0);
    ui_weak_label(card.error);
    ImGui::PopTextWrapPos();
    return;
  }
  // The map's gauge symbol, a triangle pointing down in the category's colour.
  const float size = ImGui::GetTextLineHeight();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({size, size});
  ImGui::GetWindowDrawList()->AddTriangleFilled({at.x + 1, at.y + size * 0.15f}, {at.x + size - 1, at.y + size * 0.15f},
                                                {at.x + size * 0.5f, at.y + size * 0.95f}, forecast_rgb(card.colour));
  ImGui::SameLine();
  ui_label(card.title);
  // Lines the stage and forecast up under the title, past the symbol and its gap. The Unindent at
  // the end must take back the same amount, or the rest of the popover stays shifted.
  ImGui::Indent(size + ImGui::GetStyle().ItemSpacing.x);
  ImGui::PushStyleColor(ImGuiCol_Text, forecast_rgb(card.colour));
  ui_label(card.stage);
  ImGui::PopStyleColor();
  if (!card.forecast.empty()) ui_weak_label(card.forecast);
  ImGui::Unindent(size + ImGui::GetStyle().ItemSpacing.x);
}

}  // namespace

void draw_point_forecast(const PointForecastView& v) {
  // Null for a missing forecast, while loading and after a failure; the sections before the
  // forecast do not need it and show in all these cases.
  const dezova::PointForecast* ready = v.forecast ? std::get_if<dezova::PointForecast>(v.forecast) : nullptr;
  // 1. The point and its place.
  show_point_forecast_header(v.lon, v.lat, v.forecast);
  // 2. Conditions.
  if (v.observation) ui_label(current_conditions_label(v.observation->station_id, v.observation->observation));
  // The river gauge, framed as a card of its own.
  if (v.gauge)
    if (const auto card = point_gauge_card(*v.gauge)) {
      // The callback holds `card` by reference, so the entry must not outlive this block.
      const UiCardListEntry entry{"River gauge", [&] { draw_point_gauge(*card); }};
      show_card_list({&entry, 1});
    }
  // 3. Sun and moon.
  ui_weak_label(sun_and_moon_line(v.now, v.lat, v.lon, v.zone));
  // 4. The next hour.
  if (v.nowcast.size() >= 2) {
    ui_label("Next hour (radar)");
    const ForecastChartRect strip = forecast_chart_box(26);
    for (const auto& bar : nowcast_bars(v.nowcast, strip))
      ImGui::GetWindowDrawList()->AddRectFilled({bar.rect.min_x, bar.rect.min_y}, {bar.rect.max_x, bar.rect.max_y},
                                                forecast_rgb(bar.colour));
    ui_weak_label(nowcast_label(v.nowcast));
  }
  // 5. The forecast.
  if (!v.forecast || std::holds_alternative<PointForecastLoading>(*v.forecast)) {
    ui_spinner();
    ImGui::SameLine();
    ui_weak_label("Fetching forecast…");
    return;
  }
  if (const auto* error = std::get_if<std::string>(v.forecast)) {
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(230, 120, 120, 255));
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(error->c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    note_last_item(*error);
    ui_weak_label("Forecast services go down; tap the map again to retry.");
    return;
  }
  ImDrawList* list = ImGui::GetWindowDrawList();
  // The loading and error branches have returned by now, and `ready` is dereferenced on that
  // ground; a new state in the variant needs its own return above.
  if (const auto hours = next_24_hours(ready->hourly, v.now); !hours.empty()) {
    ui_label("Next 24 hours");
    // A single remaining hour keeps the heading but draws no charts.
    if (hours.size() >= 2) {
      const TemperatureChart t = temperature_chart(hours, forecast_chart_box(96), v.zone);
      for (const auto& bar : t.rain_bars)
        list->AddRectFilled({bar.min_x, bar.min_y}, {bar.max_x, bar.max_y}, forecast_rgb(kForecastChanceColour, 120));
      // The draw list paints in call order: translucent rain bars first, then the line, then the
      // labels on top.
      std::vector<ImVec2> line;
      for (const auto& p : t.line) line.push_back(forecast_vec(p));
      if (line.size() >= 2)
        list->AddPolyline(line.data(), static_cast<int>(line.size()), forecast_rgb(kForecastTemperatureColour), 0,
                          1.6f);
      for (const auto& label : t.temperature_labels) forecast_small_label(label, IM_COL32(235, 235, 235, 255), true);
      for (const auto& label : t.hour_labels) forecast_small_label(label, IM_COL32(170, 170, 170, 255), false);
      if (std::any_of(hours.begin(), hours.end(), [](const auto& p) { return p.wind_speed && std::isfinite(*p.wind_speed); })) {
        const ForecastChartRect box = forecast_chart_box(46);
        // Read at once, while the box's Dummy is still the last item.
        const bool hovered = ImGui::IsItemHovered();
        if (const auto w = wind_chart(hours, box)) {
          std::vector<ImVec2> wl;
          for (const auto& p : w->line) wl.push_back(forecast_vec(p));
          if (wl.size() >= 2)
            list->AddPolyline(wl.data(), static_cast<int>(wl.size()), forecast_rgb(kForecastWindColour), 0, 1.6f);
          const ImU32 grey = IM_COL32(180, 180, 180, 255);
          for (const auto& a : w->arrows) {
            list->AddLine(forecast_vec(a.tail), forecast_vec(a.tip), grey, 1);
            list->AddLine(forecast_vec(a.tip), forecast_vec(a.head_left), grey, 1);
            list->AddLine(forecast_vec(a.tip), forecast_vec(a.head_right), grey, 1);
          }
          list->AddText(ImGui::GetFont(), 9, {box.min_x + 6, box.min_y + 2}, IM_COL32(170, 170, 170, 255),
                        w->label.c_str());
          if (hovered) hover_text("Sustained wind over the next 24 hours; arrows show which way it blows");
        }
      }
    }
  }
  // The week does not depend on the hourly periods and shows even when none are left.
  ui_label("This week");
  draw_forecast_week(ready->periods);
}

}  // namespace gustline
