/*
 * Turns link text into a GotoRequest: parse_goto_link trims the text, drops the prefix if present,
 * percent-decodes the rest and only then splits it at commas. One piece is a site to look up; four
 * or more are a site, a view and extras recognised by their form. An unknown lone site or a bad
 * view ends in a usage warning and no request, while a bad extra is logged and the rest of the
 * link still counts.
 */
#include "app/links/deep_link.hpp"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/debug_text.hpp"
#include "base/log.hpp"
#include "base/number_text.hpp"
#include "base/rfc3339.hpp"
#include "base/utf8.hpp"
#include "dezova/radar/moment.hpp"

namespace gustline {
namespace {

constexpr std::string_view kDeepLinkLog = "gustline::app";
constexpr std::string_view kPrefix = "gustline://goto/";

// Gives -1 for anything but a hex digit, which is how percent_decode tells an escape from a stray
// percent sign.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A cut-off or malformed escape stays as written, so "50%" is kept; "%2C" gives 2 * 16 + 12 =
    // 44, a comma, which then separates fields like a typed one.
    if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return base::decode_utf8_lossy(out);
}

// Unicode white space at the start (or the end) of s: its byte length, or 0.
std::size_t space_at(std::string_view s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  static constexpr std::string_view kWide[] = {"\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80",
                                               "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
                                               "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
                                               "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9",
                                               "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  for (auto w : kWide)
    if (s.substr(i, w.size()) == w) return w.size();
  return 0;
}

std::string_view deep_link_trim(std::string_view s) {
  while (!s.empty()) {
    const std::size_t n = space_at(s, 0);
    if (!n) break;
    s.remove_prefix(n);
  }
  // From the end: find the last non-space character by scanning forward.
  std::size_t end = 0;
  // Stepping forward keeps multi-byte characters whole. The end moves only past non-spaces: for "a
  // b " it goes to 1, then 3, so the inner space stays and the last one is cut.
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = space_at(s, i);
    if (n) {
      i += n;
    } else {
      const std::size_t len = base::utf8_step(s, i).length;
      i += len;
      end = i;
    }
  }
  return s.substr(0, end);
}

// A view outside these bounds would put the pane nowhere on the map.
bool view_in_range(double lon, double lat, double zoom) {
  return std::isfinite(lon) && std::isfinite(lat) && std::isfinite(zoom) && lon >= -180 && lon <= 180 &&
         lat >= -90 && lat <= 90 && zoom >= 2 && zoom <= 20;
}

void usage_warning(std::string_view text) {
  base::log_warn(kDeepLinkLog, "GUSTLINE_GOTO: want SITE[,lon,lat,zoom[,RFC3339|product|tilt]], got {}",
                 base::debug_quoted(text));
}

}  // namespace

// Copied into a std::string because setenv needs a terminating null, which a string_view need not
// have; an earlier value is replaced.
void set_goto_env(std::string_view link) {
  ::setenv("GUSTLINE_GOTO", std::string(link).c_str(), 1);
}

std::optional<GotoRequest> parse_goto_link(std::string_view text, const SiteLookup& find_site) {
  std::string_view body = deep_link_trim(text);
  if (body.size() >= kPrefix.size() && body.starts_with(kPrefix)) body.remove_prefix(kPrefix.size());
  // The pieces below are views into this string, so it must outlive them; the request copies what
  // it keeps.
  const std::string decoded = percent_decode(body);

  std::vector<std::string_view> pieces;
  for (std::string_view rest = decoded;;) {
    const auto comma = rest.find(',');
    pieces.push_back(deep_link_trim(rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }

  GotoRequest req;
  // A lone site is shown at its own position; with no lookup function set it counts as unknown.
  if (pieces.size() == 1) {
    const auto site = find_site ? find_site(pieces[0]) : std::nullopt;
    if (!site) {
      usage_warning(text);
      return std::nullopt;
    }
    req.site = base::ascii_uppercase(pieces[0]);
    req.lon = site->lon;
    req.lat = site->lat;
    req.zoom = 8;
    return req;
  }
  if (pieces.size() < 4) {
    usage_warning(text);
    return std::nullopt;
  }
  const auto lon = base::parse_f64(pieces[1]);
  const auto lat = base::parse_f64(pieces[2]);
  const auto zoom = base::parse_f64(pieces[3]);
  if (!lon || !lat || !zoom || !view_in_range(*lon, *lat, *zoom)) {
    usage_warning(text);
    return std::nullopt;
  }
  // With a view given the site is not looked up, so an empty or unknown one passes through.
  req.site = std::string(pieces[0]);
  req.lon = *lon;
  req.lat = *lat;
  req.zoom = *zoom;

  // Extras may come in any order. The first test that accepts a field decides its meaning, and a
  // later field of the same kind replaces the earlier one.
  for (std::size_t i = 4; i < pieces.size(); ++i) {
    const std::string_view p = pieces[i];
    if (p.empty()) continue;
    if (auto t = base::parse_rfc3339(p)) {
      req.time = *t;
    } else if (auto moment = dezova::parse_radar_moment_name(p)) {
      req.product = *moment;
    } else if (auto tilt = base::parse_u64(p)) {
      req.tilt = *tilt;
    } else if (p.starts_with("bm:")) {
      req.basemap = std::string(p.substr(3));
    } else if (base::ascii_iequals(p, "srv")) {
      req.srv = true;
    } else if (p.starts_with("thr:")) {
      const std::string_view v = p.substr(4);
      if (base::ascii_iequals(v, "off")) {
        req.threshold = {ThresholdChange::Kind::off, 0};
      } else if (auto f = base::parse_f32(v); f && std::isfinite(*f)) {
        req.threshold = {ThresholdChange::Kind::on, *f};
      } else {
        base::log_warn(kDeepLinkLog, "goto: want thr:<number> or thr:off, got {}", base::debug_quoted(p));
        // Back to unchanged, which also drops a valid thr: field earlier in the link.
        req.threshold = {};
      }
    } else {
      base::log_warn(kDeepLinkLog, "goto: ignoring unrecognized field {}", base::debug_quoted(p));
    }
  }
  return req;
}

}  // namespace gustline
