#include "base/rfc3339.hpp"

#include <cstdint>
#include <optional>

#include <date/date.h>
#include <fmt/core.h>

namespace base {
namespace {

bool digits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

// The reader behind both entries; `space_separator` lets ' ' stand for 'T'.
std::optional<UtcTime> read(std::string_view s, bool space_separator) {
  int y, mo, d, h, mi, sec;
  if (s.size() < 20 || !digits(s, 0, 4, y) || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
      !digits(s, 8, 2, d) || !(s[10] == 'T' || s[10] == 't' || (space_separator && s[10] == ' ')) ||
      !digits(s, 11, 2, h) || s[13] != ':' || !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, sec))
    return std::nullopt;
  const date::year_month_day ymd{date::year{y}, date::month{static_cast<unsigned>(mo)},
                                 date::day{static_cast<unsigned>(d)}};
  if (!ymd.ok() || h > 23 || mi > 59 || sec > 59) return std::nullopt;
  std::size_t pos = 19;
  std::int64_t frac_ns = 0;
  if (s[pos] == '.') {
    ++pos;
    const std::size_t start = pos;
    std::int64_t scale = 100'000'000;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      // Digits beyond nanoseconds are accepted and dropped.
      frac_ns += (s[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }
  if (pos >= s.size()) return std::nullopt;
  std::chrono::minutes offset{0};
  if (s[pos] == 'Z' || s[pos] == 'z') {
    ++pos;
  } else if (s[pos] == '+' || s[pos] == '-') {
    int oh, om;
    if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
        !digits(s, pos + 4, 2, om) || oh > 23 || om > 59)
      return std::nullopt;
    offset = std::chrono::hours(oh) + std::chrono::minutes(om);
    if (s[pos] == '-') offset = -offset;
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;
  // Calendar arithmetic in seconds first: years 0000 to 9999 fit there, but
  // only about 1678 to 2261 fit an instant in nanoseconds, and a time outside
  // that range does not read rather than wrap.
  const std::chrono::sys_seconds secs = date::sys_days(ymd) + std::chrono::hours(h) +
                                        std::chrono::minutes(mi) + std::chrono::seconds(sec) - offset;
  using Ns = std::chrono::nanoseconds;
  constexpr auto kFirst =
      std::chrono::duration_cast<std::chrono::seconds>(Ns::min()) + std::chrono::seconds(1);
  constexpr auto kLast =
      std::chrono::duration_cast<std::chrono::seconds>(Ns::max()) - std::chrono::seconds(1);
  if (secs.time_since_epoch() < kFirst || secs.time_since_epoch() > kLast) return std::nullopt;
  return UtcTime(secs) + Ns(frac_ns);
}

}  // namespace

Result<UtcTime> parse_rfc3339_strict(std::string_view text) {
  if (auto t = read(text, false)) return *t;
  return fail(fmt::format("invalid RFC 3339 date-time '{}'", text));
}

Result<std::chrono::sys_time<std::chrono::milliseconds>> parse_rfc3339(std::string_view text) {
  if (auto t = read(text, true)) return std::chrono::floor<std::chrono::milliseconds>(*t);
  return fail(fmt::format("invalid RFC 3339 time '{}'", text));
}

std::string format_rfc3339(std::chrono::sys_time<std::chrono::milliseconds> t) {
  return date::format("%Y-%m-%dT%H:%M:%SZ", std::chrono::floor<std::chrono::seconds>(t));
}

std::string format_rfc3339_precise(UtcTime t) {
  const auto secs = std::chrono::floor<std::chrono::seconds>(t);
  const auto ns = (t - secs).count();
  std::string out = date::format("%Y-%m-%dT%H:%M:%S", secs);
  if (ns != 0) {
    if (ns % 1'000'000 == 0)
      out += fmt::format(".{:03}", ns / 1'000'000);
    else if (ns % 1'000 == 0)
      out += fmt::format(".{:06}", ns / 1'000);
    else
      out += fmt::format(".{:09}", ns);
  }
  out.push_back('Z');
  return out;
}

}  // namespace base
