/*
 * Asks the imagery service which times exist for a layer within a window and turns the answer into
 * a short ascending list. The reply's domain is split into entries, each entry is expanded at its
 * own period, and the merged times are sorted, made unique and cut to the newest 48. A kind
 * without a layer, a failed request or an unreadable reply ends as an empty list, which is still
 * sent.
 */
#include "app/tiles/satellite_times.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include <date/date.h>
#include <fmt/core.h>

#include "app/tiles/tile_store.hpp"
#include "base/http.hpp"
#include "dezova/text/tokens.hpp"

namespace gustline {
namespace {

constexpr std::int64_t kDefaultStepMinutes = 10;

// Floored to whole seconds because %S prints the fraction of a finer clock: 12:00:00.5 is written
// as 12:00:00Z.
std::string format_window_time(base::UtcTime t) {
  return date::format("%Y-%m-%dT%H:%M:%SZ", std::chrono::floor<std::chrono::seconds>(t));
}

// The steps of one interval, keeping only its newest 48: the list keeps no
// more than that overall, and a long interval at a short period would
// otherwise walk millions of steps.
void walk_interval(base::UtcTime start, base::UtcTime end, std::int64_t step_minutes,
                   std::vector<base::UtcTime>& out) {
  if (end < start) {
    out.push_back(start);
    return;
  }
  // In 128 bits, since the difference of two 64-bit nanosecond counts, or a very long period in
  // nanoseconds, can overflow 64.
  const __int128 from = start.time_since_epoch().count();
  const __int128 span = static_cast<__int128>(end.time_since_epoch().count()) - from;
  const __int128 step = static_cast<__int128>(step_minutes) * 60'000'000'000;
  // The step must not be zero here; satellite_step_minutes gives at least 1. A day at 10 minutes
  // has last = 144 and first = 97, which is 48 times from 16:10 to 24:00.
  const __int128 last = span / step;
  const __int128 first = std::max<__int128>(0, last - static_cast<__int128>(kMaxSatelliteTimes) + 1);
  for (__int128 k = first; k <= last; ++k) {
    const __int128 at = from + k * step;  // never past `end`, so within the clock's range
    out.push_back(base::UtcTime(std::chrono::nanoseconds(static_cast<std::int64_t>(at))));
  }
}

}  // namespace

std::int64_t satellite_step_minutes(std::string_view period) {
  std::int64_t minutes = kDefaultStepMinutes;
  if (period.size() >= 3 && period.starts_with("PT") && (period.ends_with('H') || period.ends_with('M'))) {
    std::string_view number = period.substr(2, period.size() - 3);
    // from_chars reads a minus but not a plus, so the plus is removed first and "+-5" is refused
    // below.
    const bool plus = number.starts_with('+');
    if (plus) number.remove_prefix(1);
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
    // The number must fill the whole text: "PT1H30M" leaves "1H30", stops at the H and keeps the
    // default 10.
    const bool whole = !number.empty() && ec == std::errc{} && end == number.data() + number.size() &&
                       !(plus && number.starts_with('-'));
    if (whole) {
      if (period.ends_with('M'))
        minutes = n;
      else if (n <= std::numeric_limits<std::int64_t>::max() / 60 &&
               n >= std::numeric_limits<std::int64_t>::min() / 60)
        minutes = n * 60;
    }
  }
  return std::max<std::int64_t>(minutes, 1);
}

std::vector<base::UtcTime> parse_satellite_domain(std::string_view body) {
  std::vector<base::UtcTime> times;
  const auto open = body.find("<Domain>");
  if (open == std::string_view::npos) return times;
  const auto from = open + std::string_view("<Domain>").size();
  const auto close = body.find("</Domain>", from);
  if (close == std::string_view::npos) return times;
  for (std::string_view entry : dezova::split_at(body.substr(from, close - from), ',')) {
    const auto parts = dezova::split_at(dezova::trim_whitespace(entry), '/');
    if (parts.size() != 1 && parts.size() != 3) continue;
    const auto start = base::parse_rfc3339_strict(parts[0]);
    // A single time becomes an interval that ends where it starts, which yields just that time.
    const auto end = base::parse_rfc3339_strict(parts.size() == 1 ? parts[0] : parts[1]);
    if (!start || !end) continue;
    walk_interval(*start, *end, satellite_step_minutes(parts.size() == 1 ? "PT10M" : parts[2]), times);
  }
  // Intervals may overlap or come in any order. unique drops only neighbours, and the cut from the
  // front removes the oldest, so both need the sort first.
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  if (times.size() > kMaxSatelliteTimes) times.erase(times.begin(), times.end() - kMaxSatelliteTimes);
  return times;
}

void fetch_satellite_times(std::shared_ptr<base::Channel<std::vector<base::UtcTime>>> result_tx,
                           const base::HttpClient& client, BasemapKind kind, base::UtcTime start,
                           base::UtcTime end) {
  std::vector<base::UtcTime> times;
  if (const auto layer = gibs_layer(kind)) {
    const std::string url = fmt::format(
        "{}/wmts/epsg3857/best/1.0.0/{}/default/GoogleMapsCompatible_Level{}/-180,-90,180,90/{}--{}.xml",
        gibs_host(), layer->layer, layer->level, format_window_time(start), format_window_time(end));
    // Like any error page, a failed status is read as a body: it holds no domain.
    if (auto response = client.get(url, {{"User-Agent", tile_user_agent()}}))
      times = parse_satellite_domain(response->body);
  }
  result_tx->send(std::move(times));
}

}  // namespace gustline
