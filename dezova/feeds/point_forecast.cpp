/*
 * Builds the forecast of a point from one of two services. fetch_point_forecast asks the NWS
 * points lookup for the addresses of the forecast and hourly forecast and reads both with
 * parse_nws_forecast_periods; when the lookup fails or names no forecast, fetch_openmeteo_forecast
 * takes over. That road gets parallel arrays instead of period objects, so daily_periods and
 * next_hourly_period pair times and values by index and share fill_values. Failures come back as
 * error results, except that a lost NWS hourly forecast only leaves its list empty.
 */
#include "dezova/feeds/point_forecast.hpp"

#include <array>
#include <cmath>
#include <limits>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/log.hpp"
#include "base/numeric.hpp"
#include "base/rfc3339.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/forecast_series.hpp"
#include "dezova/feeds/nws_points.hpp"
#include "dezova/feeds/observations/station_json.hpp"
#include "dezova/text/tokens.hpp"

namespace dezova {
namespace {

using base::json::Value;
constexpr std::string_view kPointForecastLog = "dezova::forecast";
// Keeps the hour now in progress: at 10:20 the cut-off is 09:20, so the 10:00 entry stays and the
// 09:00 one goes.
constexpr std::int64_t kHourlyLookBack = 3600;

// The order carries the arithmetic: index times 22.5 is the bearing in degrees. compass_point and
// compass_degrees both depend on it, and the mask in compass_point needs exactly sixteen entries.
constexpr std::array<std::string_view, 16> kCompass = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                                       "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};

// The value at `i`, when the list reaches it and the reply gave a number there:
// a null is a missing value, never a zero.
std::optional<double> value_at(const std::vector<double>& values, std::size_t i) {
  // A value list may be shorter than the time list, so the bound is tested before the element is
  // read.
  if (i >= values.size() || std::isnan(values[i])) return std::nullopt;
  return values[i];
}

// Unix seconds as a UTC time, when the calendar can hold the day.
std::optional<std::chrono::sys_seconds> utc_seconds(std::int64_t t) {
  using namespace std::chrono;
  // Floors to the day, since plain division would round negative times toward zero: -1 and -86400
  // give day -1, -86401 gives -2. Adding one before the sign change keeps the smallest 64-bit
  // value from overflowing.
  const std::int64_t day = t >= 0 ? t / 86400 : -((-(t + 1)) / 86400) - 1;
  constexpr auto first = sys_days(year::min() / January / 1).time_since_epoch().count();
  constexpr auto last = sys_days(year::max() / December / 31).time_since_epoch().count();
  // The range is tested in whole days, both end days included, before the time point is built, so
  // callers can take a calendar date from the result.
  if (day < first || day > last) return std::nullopt;
  return sys_seconds(seconds(t));
}

std::string wind_text(std::optional<double> speed, std::optional<double> direction) {
  // A direction without a speed gives empty text, while a speed without a direction is still shown
  // alone.
  if (!speed) return {};
  const std::string mph = number_text_fixed(*speed, 0) + " mph";
  if (!direction) return mph;
  return fmt::format("{} {}", compass_point(*direction), mph);
}

// The fields that the daily and hourly periods fill alike.
void fill_values(ForecastPeriod& p, std::size_t i, const std::vector<double>& temperature,
                 const std::vector<double>& chance, const std::vector<double>& speed,
                 const std::vector<double>& direction) {
  // The temperature field is not optional, so a list that ends too early gives NaN, the same mark
  // a null already carries inside the list.
  p.temperature = i < temperature.size() ? static_cast<float>(temperature[i]) : std::nanf("");
  // Clamped before the cast, so -3 gives 0 and 300 gives 255. A missing chance leaves the field
  // empty, which is not the same as a chance of 0.
  if (const auto c = value_at(chance, i))
    p.precip_probability = base::sat_cast<std::uint8_t>(std::clamp(*c, 0.0, 255.0));
  const auto s = value_at(speed, i);
  const auto d = value_at(direction, i);
  if (s) p.wind_speed = static_cast<float>(*s);
  if (d) p.wind_direction = static_cast<float>(*d);
  p.wind = wind_text(s, d);
  // The series read here do not tell day from night, so each period counts as daytime.
  p.is_daytime = true;
}

const Value& block_of(const Value& doc, const char* key) {
  // A reference has to be returned even when the key is absent, so the empty value behind it is
  // static. A block that is found belongs to doc, which must outlive the reference.
  static const Value none;
  const Value* block = doc.find(key);
  return block ? *block : none;
}

std::vector<ForecastPeriod> daily_periods(const Value& daily) {
  static constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                                "Thursday", "Friday", "Saturday"};
  // Index i must mean the same day in all of these lists. Dropping an entry from one of them would
  // shift its later values onto other days.
  const auto times = read_forecast_time_slots(daily);
  const auto temperature = read_forecast_series(daily, "temperature_2m_max");
  const auto chance = read_forecast_series(daily, "precipitation_probability_max");
  const auto code = read_forecast_series(daily, "weather_code");
  const auto speed = read_forecast_series(daily, "wind_speed_10m_max");
  const auto direction = read_forecast_series(daily, "wind_direction_10m_dominant");
  std::vector<ForecastPeriod> out;
  for (std::size_t i = 0; i < times.size(); ++i) {
    if (!times[i]) continue;
    const auto start = utc_seconds(*times[i]);
    if (!start) continue;
    ForecastPeriod p;
    p.start_time = *start;
    // The request asks for UTC days, so this is the weekday of the UTC date. c_encoding counts
    // from Sunday as 0, as kWeekdays does: 1970-01-01 gives 4, Thursday.
    const std::chrono::weekday wd(std::chrono::floor<std::chrono::days>(*start));
    p.name = std::string(kWeekdays[wd.c_encoding()]);
    // short_forecast stays empty both when the code is missing and when weather_code_text has no
    // entry for it.
    if (const auto c = value_at(code, i))
      p.short_forecast = weather_code_text(base::sat_cast<std::int32_t>(*c));
    fill_values(p, i, temperature, chance, speed, direction);
    out.push_back(std::move(p));
  }
  return out;
}

// Loads the arrays and drains next_hourly_period, which alone holds the rules for skipping hours.
// These periods get neither a name nor a short forecast.
std::vector<ForecastPeriod> hourly_periods(const Value& hourly, std::int64_t now) {
  OpenMeteoHourly state;
  state.times = read_forecast_time_slots(hourly);
  state.temperature = read_forecast_series(hourly, "temperature_2m");
  state.precip_probability = read_forecast_series(hourly, "precipitation_probability");
  state.wind_speed = read_forecast_series(hourly, "wind_speed_10m");
  state.wind_direction = read_forecast_series(hourly, "wind_direction_10m");
  state.now = now;
  std::vector<ForecastPeriod> out;
  while (auto p = next_hourly_period(state)) out.push_back(std::move(*p));
  return out;
}

std::optional<std::string> text_at(const Value& doc, const char* pointer) {
  const Value* v = json_at_pointer(doc, pointer);
  // Absent and non-string members look the same to the caller. The text is copied out, so it does
  // not depend on the parsed document afterwards.
  if (!v || !v->is_string()) return std::nullopt;
  return *v->as_string();
}

// An address taken from a reply, fetched only when it is the service's own, over https.
base::Result<std::string> fetch_linked_nws_text(const base::HttpClient& client, const std::string& url) {
  // The check comes before any request is made. The error text cuts the address at the first "?"
  // or "#", which keeps its query and fragment out of messages and logs.
  if (!is_nws_api_url(url))
    return base::fail(fmt::format("the forecast address is not on {}: {}", service::kNwsApi,
                                  url.substr(0, url.find_first_of("?#"))));
  return fetch_nws_text(client, url);
}

std::optional<std::string> string_field(const Value& o, const char* key) {
  const auto text = o.string_at(key);
  if (!text) return std::nullopt;
  return std::string(*text);
}

// The largest run of digits in a wind speed text ("10 to 15 mph" is 15).
std::optional<float> largest_number(std::string_view text) {
  std::optional<double> best;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    double v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + (text[i] - '0');
    // Runs compete by value, not by position. A text without digits, such as "Calm", never sets
    // best and so gives nothing instead of a speed of zero.
    if (!best || v > *best) best = v;
  }
  if (!best) return std::nullopt;
  return static_cast<float>(*best);
}

std::optional<float> compass_degrees(std::string_view text) {
  const auto trimmed = trim_whitespace(text);
  if (trimmed.size() > 15) return std::nullopt;
  // The whole text must match, ignoring case: "sw" is index 10 and gives 225. Wording outside the
  // table gives no bearing.
  for (std::size_t k = 0; k < kCompass.size(); ++k)
    if (base::ascii_iequals(trimmed, kCompass[k])) return static_cast<float>(k * 22.5);
  return std::nullopt;
}

ForecastPeriod nws_period(const Value& o, std::chrono::sys_seconds start) {
  ForecastPeriod p;
  p.start_time = start;
  p.name = string_field(o, "name").value_or("");
  p.short_forecast = string_field(o, "shortForecast").value_or("");
  const auto t = o.number_at("temperature");
  // Zero would read as a real temperature, so an absent one becomes NaN.
  p.temperature = t ? static_cast<float>(*t) : std::nanf("");
  // A whole chance of zero or more; one above 255 stays at the top instead of
  // wrapping to a small one.
  const Value* pop = json_at_pointer(o, "/probabilityOfPrecipitation/value");
  // Negative, fractional and null chances fail the kind test and leave the field empty.
  if (const auto* n = pop ? pop->as_number() : nullptr; n && n->kind == base::json::Number::Kind::U64)
    p.precip_probability = base::sat_cast<std::uint8_t>(n->u);
  const auto speed = string_field(o, "windSpeed");
  const auto direction = string_field(o, "windDirection");
  // "SW" with "10 to 15 mph" gives the text "SW 10 to 15 mph", wind_speed 15 and wind_direction
  // 225. A direction without a speed leaves the text empty but still sets the bearing.
  if (speed && direction && !direction->empty())
    p.wind = *direction + " " + *speed;
  else if (speed)
    p.wind = *speed;
  if (speed) p.wind_speed = largest_number(*speed);
  if (direction) p.wind_direction = compass_degrees(*direction);
  p.is_daytime = o.boolean_at("isDaytime").value_or(true);
  return p;
}

}  // namespace

std::string weather_code_text(std::int32_t code) {
  // WMO weather interpretation codes, as the open weather-model service reports them.
  // clang-format off
  static constexpr std::pair<std::int32_t, std::string_view> kCodes[] = {
      {0, "Clear"}, {1, "Mainly Clear"}, {2, "Partly Cloudy"}, {3, "Overcast"}, {45, "Fog"}, {48, "Fog"},
      {51, "Light Drizzle"}, {53, "Drizzle"}, {55, "Heavy Drizzle"}, {56, "Freezing Drizzle"},
      {57, "Freezing Drizzle"}, {61, "Light Rain"}, {63, "Rain"}, {65, "Heavy Rain"}, {66, "Freezing Rain"},
      {67, "Freezing Rain"}, {71, "Light Snow"}, {73, "Snow"}, {75, "Heavy Snow"}, {77, "Snow Grains"},
      {80, "Light Showers"}, {81, "Showers"}, {82, "Heavy Showers"}, {85, "Light Snow Showers"},
      {86, "Snow Showers"}, {95, "Thunderstorms"}, {96, "Thunderstorms With Hail"},
      {99, "Thunderstorms With Hail"}};
  // clang-format on
  for (const auto& [c, text] : kCodes)
    if (c == code) return std::string(text);
  return {};
}

std::string_view compass_point(double degrees) {
  // Halves round away from zero; a negative or NaN index saturates to 0.
  return kCompass[base::sat_cast<std::uint64_t>(std::round(degrees / 22.5)) & 15u];
}

base::Result<std::vector<ForecastPeriod>> parse_nws_forecast_periods(std::string_view text) {
  auto doc = station_json::parse_reply(text);
  if (!doc) return base::fail(doc.error());
  const Value* found = json_at_pointer(*doc, "/properties/periods");
  const auto* periods = found ? found->as_array() : nullptr;
  // A missing or non-array member is an error, whereas an empty array succeeds with no periods.
  if (!periods) return base::fail("forecast has no periods");
  std::vector<ForecastPeriod> out;
  for (const auto& o : *periods) {
    if (!o.is_object()) continue;
    const auto start = string_field(o, "startTime");
    if (!start) continue;
    const auto t = base::parse_rfc3339(*start);
    if (!t) continue;
    out.push_back(nws_period(o, std::chrono::floor<std::chrono::seconds>(*t)));
  }
  return out;
}

std::optional<ForecastPeriod> next_hourly_period(OpenMeteoHourly& s) {
  while (s.next < s.times.size()) {
    // The cursor moves before any test, so a skipped slot is not looked at again and takes its
    // values with it. Once the list is used up, further calls keep returning nothing.
    const std::size_t i = s.next++;
    if (!s.times[i] || *s.times[i] < s.now - kHourlyLookBack) continue;
    const auto start = utc_seconds(*s.times[i]);
    if (!start) continue;
    ForecastPeriod p;
    p.start_time = *start;
    fill_values(p, i, s.temperature, s.precip_probability, s.wind_speed, s.wind_direction);
    return p;
  }
  return std::nullopt;
}

base::Result<PointForecast> fetch_openmeteo_forecast(const base::HttpClient& client, double latitude,
                                                     double longitude, const base::Clock& clock) {
  FeedRequest request;
  // The readers rely on the choices made here: wind_text always writes "mph", and utc_seconds
  // needs Unix times. The series names must match those read in daily_periods and hourly_periods.
  request.url = fmt::format(
      "{}/v1/forecast?latitude={}&longitude={}&temperature_unit=fahrenheit&wind_speed_unit=mph"
      "&timeformat=unixtime&timezone=UTC&hourly=temperature_2m,precipitation_probability,wind_speed_10m,"
      "wind_direction_10m&daily=temperature_2m_max,precipitation_probability_max,weather_code,"
      "wind_speed_10m_max,wind_direction_10m_dominant&forecast_days=7",
      service::kOpenMeteo, number_text_fixed(latitude, 4), number_text_fixed(longitude, 4));
  request.send_user_agent = false;  // the client's own identification goes with it
  // Read before the request, so a slow reply does not move the cut-off for past hours.
  const auto now = std::chrono::floor<std::chrono::seconds>(clock.now()).time_since_epoch().count();
  auto text = fetch_feed_text(client, request);
  if (!text) return base::fail(text.error());
  auto doc = station_json::parse_reply(*text);
  if (!doc) return base::fail(doc.error());
  // Tested before the daily block, because an error reply would otherwise surface only as a
  // missing forecast and lose the service's explanation.
  if (const auto reason = doc->string_at("reason")) return base::fail("open-meteo: " + std::string(*reason));
  if (!doc->find("daily")) return base::fail("no daily forecast in response");
  PointForecast out;
  out.source = "Open-Meteo";
  out.periods = daily_periods(block_of(*doc, "daily"));
  // An absent hourly block is no error, unlike an absent daily one: block_of passes an empty value
  // on.
  out.hourly = hourly_periods(block_of(*doc, "hourly"), now);
  return out;
}

base::Result<PointForecast> fetch_point_forecast(const base::HttpClient& client, double latitude,
                                                 double longitude, const base::Clock& clock, NwsPointLookup* lookup) {
  auto points_text = lookup ? lookup->text(client, latitude, longitude)
                            : fetch_nws_text(client, nws_points_url(latitude, longitude));
  if (!points_text) {
    base::log_info(kPointForecastLog, "NWS has no forecast for {},{} ({}); using Open-Meteo",
                   number_text_fixed(latitude, 3), number_text_fixed(longitude, 3), points_text.error());
    return fetch_openmeteo_forecast(client, latitude, longitude, clock);
  }
  auto points = station_json::parse_reply(*points_text);
  // A points reply that arrived but cannot be parsed ends the call; one that parses but has no
  // forecast address changes to the other service.
  if (!points) return base::fail(points.error());
  const auto forecast_url = text_at(*points, "/properties/forecast");
  if (!forecast_url) {
    base::log_info(kPointForecastLog, "NWS point {},{} carries no forecast grid; using Open-Meteo",
                   number_text_fixed(latitude, 3), number_text_fixed(longitude, 3));
    return fetch_openmeteo_forecast(client, latitude, longitude, clock);
  }
  const auto hourly_url = text_at(*points, "/properties/forecastHourly");
  const auto office = text_at(*points, "/properties/cwa");

  PointForecast out;
  out.source = office ? "NWS " + *office : "NWS";
  auto forecast_text = fetch_linked_nws_text(client, *forecast_url);
  // Once NWS has named a forecast there is no change of service: failing to fetch or parse it is
  // the caller's error.
  if (!forecast_text) return base::fail(forecast_text.error());
  auto periods = parse_nws_forecast_periods(*forecast_text);
  if (!periods) return base::fail(periods.error());
  out.periods = std::move(*periods);
  if (hourly_url) {
    auto hourly_text = fetch_linked_nws_text(client, *hourly_url);
    // The hourly list is an extra. A failed fetch is logged, a reply that does not parse is passed
    // over, and either way the main periods are returned with hourly empty.
    if (!hourly_text) {
      base::log_warn(kPointForecastLog, "hourly forecast unavailable: {}", hourly_text.error());
    } else if (auto hourly = parse_nws_forecast_periods(*hourly_text)) {
      out.hourly = std::move(*hourly);
    }
  }
  return out;
}

}  // namespace dezova
