/*
 * Downloads the buoy table, turns its lines into METAR-style reports and keeps the last result for
 * the whole process. The cached call looks in the shared slot first and fetches and parses again
 * only when the slot is empty or too old. Units are converted while parsing, so callers get knots
 * and feet. The box filter works on a list already obtained and touches no shared state.
 */
#include "dezova/feeds/observations/buoys.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

#include "base/number_text.hpp"
#include "base/numeric.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/reply_checks.hpp"
#include "dezova/text/tokens.hpp"

namespace dezova {
namespace {

constexpr float kMetresToFeet = 3.28084f;
// The parser reads up to index 19, so a line with fewer columns than this must be dropped before
// any lookup.
constexpr std::size_t kColumns = 20;

// "MM" marks a value the station did not report.
std::optional<float> column(const std::vector<std::string_view>& cols, std::size_t i) {
  // Does no bounds check of its own; the caller must have compared the line with kColumns.
  return base::parse_f32(cols[i]);
}

std::optional<float> scaled(std::optional<float> v, float factor) {
  if (!v) return std::nullopt;
  return *v * factor;
}

// Drops the fraction and clamps: negative values and NaN give 0, too large ones the maximum, so
// the cast stays defined.
std::uint32_t to_u32(float v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

// Joins columns 3 to 7 (year, month, day, hour, minute) into seconds since 1970: 1970 1 2 0 1
// gives 86400 + 60 = 86460. One unreadable part leaves the whole time empty.
std::optional<std::int64_t> observation_time(const std::vector<std::string_view>& cols) {
  float parts[5];
  for (std::size_t i = 0; i < 5; ++i) {
    const auto v = column(cols, 3 + i);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    parts[i] = *v;
  }
  if (!(std::fabs(parts[0]) < 2147483648.0f)) return std::nullopt;
  const int year = static_cast<int>(parts[0]);
  const std::uint32_t month = to_u32(parts[1]), day = to_u32(parts[2]), hour = to_u32(parts[3]),
                      minute = to_u32(parts[4]);
  // Checked before the calendar types are built, because they store small integers and a month of
  // 257 could wrap to 1.
  if (year < -32767 || year > 32767 || month > 12 || day > 31) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                         std::chrono::day(day)};
  // Catches what the ranges let through, such as month 0 or 30 February.
  if (!date.ok() || hour >= 24 || minute >= 60) return std::nullopt;
  const auto t = std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute);
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// The mutex guards the list. The time beside it is when the download began, not when it ended.
struct BuoySlot {
  std::mutex mutex;
  std::optional<std::pair<base::SysTime, std::vector<MetarObs>>> list;
};

BuoySlot& buoy_slot() {
  static BuoySlot slot;
  return slot;
}

}  // namespace

std::vector<MetarObs> parse_ndbc_latest_obs(std::string_view text) {
  std::vector<MetarObs> out;
  for (std::string_view line : split_lines(text)) {
    if (line.starts_with('#')) continue;
    const auto cols = split_whitespace_tokens(line);
    if (cols.size() < kColumns) continue;
    const auto lat = column(cols, 1), lon = column(cols, 2);
    if (!lat || !lon) continue;
    const auto wind = column(cols, 9), air = column(cols, 17);
    // A report with neither wind nor air temperature is left out, even if it gives waves or
    // pressure.
    if (!wind && !air) continue;
    MetarObs m;
    // May stay empty; the report is kept without a time.
    m.obs_time = observation_time(cols);
    m.station = std::string(cols[0]);
    m.name = "NDBC " + m.station;
    m.raw_text = std::string(trim_whitespace(line));
    m.temperature = air;
    m.dewpoint = column(cols, 19);
    m.wind_dir = column(cols, 8);
    m.wind_gust = scaled(column(cols, 10), base::kKnotsPerMetrePerSecondF);
    m.altimeter = column(cols, 15);
    m.elevation = 0.0f;
    m.wave_height_ft = scaled(column(cols, 11), kMetresToFeet);
    m.wave_period_s = column(cols, 12);
    m.lat = *lat;
    // Brings longitudes into the -180 to 180 form: 200 becomes -160.
    m.lon = *lon > 180.0f ? *lon - 360.0f : *lon;
    // The field is not optional, so missing wind becomes 0, while a missing gust stays empty.
    m.wind_speed = wind ? *wind * base::kKnotsPerMetrePerSecondF : 0.0f;
    out.push_back(std::move(m));
  }
  return out;
}

base::Result<std::vector<MetarObs>> fetch_ndbc_latest_obs(const base::HttpClient& client) {
  FeedRequest req;
  req.url = std::string(service::kBuoyCenter) + "/data/latest_obs/latest_obs.txt";
  auto body = fetch_feed_text(client, req);
  if (!body) return base::fail(body.error());
  if (auto html = refuse_html_page(*body, "the buoy centre"); !html) return base::fail(html.error());
  return parse_ndbc_latest_obs(*body);
}

std::vector<MetarObs> buoys_in_box(const std::vector<MetarObs>& reports, const LatLonBox& box) {
  const double lat_lo = std::min(box.south, box.north), lat_hi = std::max(box.south, box.north);
  const double lon_lo = std::min(box.west, box.east), lon_hi = std::max(box.west, box.east);
  std::vector<MetarObs> out;
  for (const auto& m : reports)
    if (m.lat >= lat_lo && m.lat <= lat_hi && m.lon >= lon_lo && m.lon <= lon_hi) out.push_back(m);
  return out;
}

base::Result<std::vector<MetarObs>> cached_ndbc_latest_obs(const base::HttpClient& client,
                                                           const base::Clock& clock) {
  auto& slot = buoy_slot();
  const auto now = clock.now();
  {
    std::lock_guard lock(slot.mutex);
    // The copy is made under the lock, so another thread cannot replace the list halfway through.
    if (slot.list && now - slot.list->first < kBuoyListLifetime) return clone_metar_obs(slot.list->second);
  }
  auto fresh = fetch_ndbc_latest_obs(client);
  // A failed download leaves the slot as it was, and the next call tries again.
  if (!fresh) return fresh;
  // Locked anew after the download. Two callers may have fetched at the same time; the one that
  // stores last wins.
  std::lock_guard lock(slot.mutex);
  slot.list.emplace(now, clone_metar_obs(*fresh));
  return fresh;
}

void forget_cached_buoys() {
  auto& slot = buoy_slot();
  std::lock_guard lock(slot.mutex);
  slot.list.reset();
}

}  // namespace dezova
