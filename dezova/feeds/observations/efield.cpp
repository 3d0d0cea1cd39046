/*
 * Reads electric-field values from two unlike sources: JSON from a field mill at a configured
 * address, and a web page holding a text table. Each fetch downloads the text and hands it to a
 * reader that can be called alone. The JSON path walks the candidates one at a time and keeps
 * those with both a value and a time. The page path strips some markup, then takes a line of
 * longitudes and the timed rows; the interpolation pairs the newest row with those longitudes by
 * position. No state is kept between calls.
 */
#include "dezova/feeds/observations/efield.hpp"

#include <cmath>
#include <limits>

#include "base/number_text.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/observations/station_json.hpp"
#include "dezova/feeds/reply_checks.hpp"
#include "dezova/text/tokens.hpp"

namespace dezova {
namespace {

using base::json::Value;
using station_json::member;

// Accepts whole seconds since 1970 or a date text. A number held as floating point gives no time.
std::optional<base::UtcTime> reading_time(const Value& t) {
  if (const auto* n = t.as_number(); n && n->kind != base::json::Number::Kind::F64) {
    const auto s = t.integer();
    // Largest count of seconds that still fits 64 bits as nanoseconds, 9223372036; beyond it a
    // finer clock type could overflow.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1'000'000'000;
    if (!s || *s > kLimit || *s < -kLimit) return std::nullopt;
    const std::chrono::sys_seconds at{std::chrono::seconds(*s)};
    const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(at)};
    if (!ymd.ok()) return std::nullopt;
    return base::UtcTime(at);
  }
  if (const std::string* s = t.as_string()) {
    const std::string& text = *s;
    if (auto strict = base::parse_rfc3339_strict(text)) return *strict;
    // A blank between date and time is allowed too.
    if (auto lenient = base::parse_rfc3339(text)) return base::UtcTime(*lenient);
    return std::nullopt;
  }
  return std::nullopt;
}

// Copies the stretches between hits and never searches the replacement again. The searched text
// must not be empty, or the position would not advance and the loop would not end.
std::string efield_replace_all(std::string text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (;;) {
    const auto hit = text.find(from, at);
    if (hit == std::string::npos) break;
    out.append(text, at, hit - at);
    out.append(to);
    at = hit + from.size();
  }
  out.append(text, at);
  return out;
}

// A signed or unsigned decimal integer: optional sign, then digits only.
std::optional<std::int64_t> integer_column(std::string_view s, bool allow_minus) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || (allow_minus && s[0] == '-'))) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // At most nine digits, so the sum below cannot overflow. A lone sign is empty by now and is
  // refused.
  if (s.empty() || s.size() > 9) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

// Five time columns and at least one value make a row. A bad time rejects the line, but a bad
// value only becomes NaN, so the later values keep their place under their longitudes.
std::optional<PpefRow> data_row(const std::vector<std::string_view>& cols) {
  if (cols.size() < 6) return std::nullopt;
  const auto year = integer_column(cols[0], true);
  const auto month = integer_column(cols[1], false), day = integer_column(cols[2], false);
  const auto hour = integer_column(cols[3], false), minute = integer_column(cols[4], false);
  if (!year || !month || !day || !hour || !minute) return std::nullopt;
  // The day and month limits come before the casts to calendar types, which hold only small
  // numbers; date.ok() then refuses zeros and days the month lacks.
  if (*year < -32767 || *year > 32767 || *month > 12 || *day > 31 || *hour > 23 || *minute > 59)
    return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*year)),
                                         std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  if (!date.ok()) return std::nullopt;
  PpefRow row;
  row.time = std::chrono::sys_days(date) + std::chrono::hours(*hour) + std::chrono::minutes(*minute);
  for (std::size_t i = 5; i < cols.size(); ++i)
    row.values.push_back(base::parse_f32(cols[i]).value_or(std::numeric_limits<float>::quiet_NaN()));
  return row;
}

// Brings an angle or a difference of angles into one positive turn: -10 gives 350 and 370 gives
// 10.
double positive_remainder(double a) {
  double r = std::fmod(a, 360.0);
  if (r < 0) r += 360.0;
  return r;
}

}  // namespace

std::optional<FieldMillReading> next_field_mill_reading(std::span<const Value> candidates,
                                                        std::size_t& next) {
  while (next < candidates.size()) {
    // Advances before the checks, so a rejected candidate is not looked at again and the walk
    // always ends.
    const Value& c = candidates[next++];
    if (!c.is_object()) continue;
    std::optional<double> value;
    for (const char* key : {"kv_per_m", "kvm", "field"})
      if ((value = c.number_at(key))) break;
    if (!value) continue;
    const Value* t = member(&c, "time");
    // The second name is tried only when the first is missing; a time that is present but
    // unreadable drops the candidate.
    if (!t) t = member(&c, "timestamp");
    if (!t) continue;
    const auto when = reading_time(*t);
    if (!when) continue;
    return FieldMillReading{*when, static_cast<float>(*value)};
  }
  return std::nullopt;
}

base::Result<std::vector<FieldMillReading>> read_field_mill_json(std::string_view text) {
  const Value root = station_json::parse_value_or_null(text);
  // An array's elements are the candidates, any other value is the one.
  std::span<const Value> candidates;
  if (const auto* list = root.as_array())
    candidates = *list;
  else if (!root.is_null())
    candidates = std::span<const Value>(&root, 1);
  std::vector<FieldMillReading> out;
  std::size_t next = 0;
  while (auto r = next_field_mill_reading(candidates, next)) out.push_back(*r);
  // A null root leaves the candidates empty and ends here as well, so bad input and a feed without
  // usable readings give the same error.
  if (out.empty()) return base::fail("no readings in the field-mill response");
  return out;
}

base::Result<std::vector<FieldMillReading>> fetch_field_mill_json(const base::HttpClient& client,
                                                                  std::string_view url) {
  // The address is the user's; only the two web schemes are fetched, so a
  // settings file cannot point the client at files or other protocols.
  if (!base::is_http_url(url)) return base::fail("field-mill address must be an http or https address");
  FeedRequest req;
  req.url = std::string(url);
  auto body = fetch_feed_text(client, req);
  if (!body) return base::fail(body.error());
  return read_field_mill_json(*body);
}

base::Result<PpefTable> read_ppef_page(std::string_view page) {
  // The entity with its semicolon first: replacing only "&nbsp" would leave
  // a ";" glued to the next column and lose the whole line.
  const std::string text = efield_replace_all(
      efield_replace_all(efield_replace_all(std::string(page), "</br>", "\n"), "&nbsp;", " "), "&nbsp", " ");
  PpefTable table;
  for (std::string_view raw : split_lines(text)) {
    const std::string_view line = trim_whitespace(raw);
    if (line.empty() || line.starts_with('#') || line.starts_with('<')) continue;
    const auto cols = split_whitespace_tokens(line);
    // Longitudes are looked for only until the first data row is stored. If several lines qualify
    // before it, the last one stands.
    if (table.rows.empty()) {
      if (cols.size() < 4) continue;
      std::vector<double> numbers;
      for (auto c : cols) {
        const auto v = base::parse_f64(c);
        if (!v) break;
        numbers.push_back(*v);
      }
      // Every column must be a number and the first below 1900. That tells longitudes such as 0 15
      // 30 45 from a data line, which starts with a year such as 2024.
      if (numbers.size() == cols.size() && numbers[0] < 1900) {
        table.longitudes = std::move(numbers);
        continue;
      }
    }
    if (auto row = data_row(cols)) table.rows.push_back(std::move(*row));
  }
  if (table.rows.empty()) return base::fail("PPEF page carried no data rows");
  return table;
}

base::Result<PpefTable> fetch_ppef_page_readings(const base::HttpClient& client) {
  FeedRequest req;
  req.url = std::string(service::kElectricField) + "/ppefmL";
  auto body = fetch_feed_text(client, req);
  if (!body) return base::fail(body.error());
  return read_ppef_page(*body);
}

std::optional<std::pair<PpefTime, float>> interpolate_latest_at_longitude(const PpefTable& table,
                                                                          double lon) {
  if (table.rows.empty()) return std::nullopt;
  const PpefRow* newest = &table.rows[0];
  for (const auto& r : table.rows)
    if (r.time >= newest->time) newest = &r;
  const auto& lons = table.longitudes;
  const std::size_t n = lons.size();
  // Values and longitudes are matched by index, so a row of another length, or a page without a
  // longitude line, gives no result.
  if (n < 2 || newest->values.size() != n) return std::nullopt;
  const double x = positive_remainder(lon);
  // Tries each pair of neighbouring columns, with the last paired to the first so that the circle
  // closes. The columns are expected to run eastwards.
  for (std::size_t i = 1; i <= n; ++i) {
    const double c = lons[i - 1], b = lons[i % n];
    // Both distances are measured eastwards from the left column. With columns 350 and 10 and a
    // longitude of 0, they are 10 and 20, so the fraction is 0.5.
    const double d = positive_remainder(x - c), s = positive_remainder(b - c);
    // A zero width means two equal longitudes; skipping it also avoids dividing by zero.
    if (!(s > 0 && d <= s)) continue;
    const float g = newest->values[i - 1], h = newest->values[i % n];
    // Exactly on the left column its value is enough, so NaN in the right one does no harm.
    if (d == 0) {
      if (std::isnan(g)) return std::nullopt;
      return std::pair{newest->time, g};
    }
    if (std::isnan(g) || std::isnan(h)) return std::nullopt;
    const float fraction = static_cast<float>(d / s);
    return std::pair{newest->time, g + fraction * (h - g)};
  }
  return std::nullopt;
}

}  // namespace dezova
