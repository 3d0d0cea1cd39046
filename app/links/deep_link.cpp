#include "app/links/deep_link.hpp"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "app/main/options.hpp"
#include "app/main/run_mode.hpp"
#include "base/log.hpp"

namespace gustline {
namespace {

constexpr std::string_view kTarget = "gustline::app";
constexpr std::string_view kPrefix = "gustline://goto/";

// Length of the UTF-8 sequence at s[i] when it is valid, else 0.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t n;
  std::uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF)
    n = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF)
    n = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4)
    n = 4, cp = c & 0x07;
  else
    return 0;
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b(i + k) & 0x3F);
  }
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
      (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0;
  return n;
}

// Invalid sequences become U+FFFD, one per maximal bad prefix byte.
std::string lossy_utf8(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (const std::size_t n = utf8_length(s, i)) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return lossy_utf8(out);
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

std::string_view trim(std::string_view s) {
  while (!s.empty()) {
    const std::size_t n = space_at(s, 0);
    if (!n) break;
    s.remove_prefix(n);
  }
  // From the end: find the last non-space character by scanning forward.
  std::size_t end = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = space_at(s, i);
    if (n) {
      i += n;
    } else {
      const std::size_t len = std::max<std::size_t>(1, utf8_length(s, i));
      i += len;
      end = i;
    }
  }
  return s.substr(0, end);
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// A view outside these bounds would put the pane nowhere on the map.
bool view_in_range(double lon, double lat, double zoom) {
  return std::isfinite(lon) && std::isfinite(lat) && std::isfinite(zoom) && lon >= -180 && lon <= 180 &&
         lat >= -90 && lat <= 90 && zoom >= 2 && zoom <= 20;
}

void usage_warning(std::string_view text) {
  base::log_warn(kTarget, "GUSTLINE_GOTO: want SITE[,lon,lat,zoom[,RFC3339|product|tilt]], got {}",
                 quoted(text));
}

}  // namespace

void set_goto_env(std::string_view link) {
  ::setenv("GUSTLINE_GOTO", std::string(link).c_str(), 1);
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F)
          out += fmt::format("\\u{{{:x}}}", c);
        else
          out.push_back(static_cast<char>(c));
    }
    ++i;
  }
  out += "\"";
  return out;
}

std::optional<GotoRequest> parse_goto_link(std::string_view text, const SiteLookup& find_site) {
  std::string_view body = trim(text);
  if (body.size() >= kPrefix.size() && body.starts_with(kPrefix)) body.remove_prefix(kPrefix.size());
  const std::string decoded = percent_decode(body);

  std::vector<std::string_view> pieces;
  for (std::string_view rest = decoded;;) {
    const auto comma = rest.find(',');
    pieces.push_back(trim(rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }

  GotoRequest req;
  if (pieces.size() == 1) {
    const auto site = find_site ? find_site(pieces[0]) : std::nullopt;
    if (!site) {
      usage_warning(text);
      return std::nullopt;
    }
    req.site = upper(pieces[0]);
    req.lon = site->lon;
    req.lat = site->lat;
    req.zoom = 8;
    return req;
  }
  if (pieces.size() < 4) {
    usage_warning(text);
    return std::nullopt;
  }
  const auto lon = parse_f64(pieces[1]);
  const auto lat = parse_f64(pieces[2]);
  const auto zoom = parse_f64(pieces[3]);
  if (!lon || !lat || !zoom || !view_in_range(*lon, *lat, *zoom)) {
    usage_warning(text);
    return std::nullopt;
  }
  req.site = std::string(pieces[0]);
  req.lon = *lon;
  req.lat = *lat;
  req.zoom = *zoom;

  for (std::size_t i = 4; i < pieces.size(); ++i) {
    const std::string_view p = pieces[i];
    if (p.empty()) continue;
    if (auto t = base::parse_rfc3339(p)) {
      req.time = *t;
    } else if (auto code = radar_moment_code(p)) {
      req.product = *code;
    } else if (auto tilt = parse_u64(p)) {
      req.tilt = *tilt;
    } else if (p.starts_with("bm:")) {
      req.basemap = std::string(p.substr(3));
    } else if (ascii_iequals(p, "srv")) {
      req.srv = true;
    } else if (p.starts_with("thr:")) {
      const std::string_view v = p.substr(4);
      if (ascii_iequals(v, "off")) {
        req.threshold = {ThresholdChange::Kind::off, 0};
      } else if (auto f = parse_f32(v); f && std::isfinite(*f)) {
        req.threshold = {ThresholdChange::Kind::on, *f};
      } else {
        base::log_warn(kTarget, "goto: want thr:<number> or thr:off, got {}", quoted(p));
        req.threshold = {};
      }
    } else {
      base::log_warn(kTarget, "goto: ignoring unrecognized field {}", quoted(p));
    }
  }
  return req;
}

}  // namespace gustline
