/*
 * Fetches a radar's newest volume ahead of need and, independently, pulls one number out of
 * attribute-style text. Warming lists the current day's volumes, downloads one and reports the
 * outcome to the debug log alone. Reading uses plain text search: it finds the key, steps over
 * white space and the equals sign, cuts out the quoted part, trims it and converts it.
 */
#include "app/alerts/chase.hpp"

#include <charconv>
#include <cstdint>

#include "app/platform/folders.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"
#include "dezova/radar/archive_fetch.hpp"

namespace gustline {
namespace {

constexpr std::string_view kChaseLog = "gustline::chase";

// The code point at the front of `s` and its length in bytes; an ill-formed
// sequence is U+FFFD, which is no white space.
std::pair<char32_t, std::size_t> front_char(std::string_view s) {
  // Callers pass a non-empty view.
  const base::Utf8Step step = base::utf8_step(s, 0);
  return {step.code_point, step.length};
}

// Unicode's White_Space property.
bool chase_is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_start(std::string_view s) {
  while (!s.empty()) {
    const auto [c, n] = front_char(s);
    if (!chase_is_space(c)) break;
    s.remove_prefix(n);
  }
  return s;
}

std::string_view trim_end(std::string_view s) {
  for (;;) {
    // Step back over continuation bytes to the last character's start.
    std::size_t start = s.size();
    while (start > 0 && (static_cast<unsigned char>(s[start - 1]) & 0xC0) == 0x80) --start;
    // Empty text, or nothing but continuation bytes: there is no character start to test.
    if (start == 0) return s;
    --start;
    const auto [c, n] = front_char(s.substr(start));
    // The decoded character must reach exactly to the end; stray bytes behind it count as text and
    // stop the trimming.
    if (start + n != s.size() || !chase_is_space(c)) return s;
    s.remove_suffix(n);
  }
}

std::optional<double> read_decimal(std::string_view s) {
  // from_chars takes a minus but no plus, so the plus is removed here. "+-5" is refused, as it
  // would otherwise read as -5.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text has to be a number: "12.5" is read, "12.5 mph" gives nothing.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<double> read_chase_log_field(std::string_view text, std::string_view key) {
  const auto at = text.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = trim_start(text.substr(at + key.size()));
  if (rest.empty() || rest.front() != '=') return std::nullopt;
  rest = trim_start(rest.substr(1));
  if (rest.empty()) return std::nullopt;
  const auto [quote, qlen] = front_char(rest);
  const std::string_view quote_bytes = rest.substr(0, qlen);
  rest.remove_prefix(qlen);
  const auto close = rest.find(quote_bytes);
  (void)quote;
  // Without a closing quote the value runs to the end of the text, so `spd="12` still gives 12.
  const std::string_view value = close == std::string_view::npos ? rest : rest.substr(0, close);
  return read_decimal(trim_end(trim_start(value)));
}

void warm_chase_site(base::Runtime& runtime, std::string site, const base::Clock& clock) {
  const auto today = std::chrono::floor<std::chrono::days>(clock.now());
  auto names = dezova::level2::list_level2_volumes(site, today, clock);
  if (!names) {
    base::log_debug(kChaseLog, "chase: warming {} failed: {}", site, names.error());
    return;
  }
  // A day without volumes yet is no failure and is not logged.
  if (names->empty()) return;
  // Taking the last name as the newest relies on the listing running from oldest to newest.
  auto scan = dezova::level2::download_level2_volume(runtime, names->back(), app_dir("cache"));
  if (scan)
    base::log_debug(kChaseLog, "chase: warmed {}", site);
  else
    base::log_debug(kChaseLog, "chase: warming {} failed: {}", site, scan.error());
}

}  // namespace gustline
