/*
 * Turns ".pal" text into a sorted list of stops, writes such a list back as text, and finds the
 * colour of a value in it. Parsing cuts the text into lines and tokens as views, gathers scale and
 * offset on the way, and applies them to the stops only at the end, before sorting. The lookup
 * relies on that order for its binary search. The built-in tables go through the same parser once,
 * on first use, and are then shared.
 */
#include "app/render/colormap.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <limits>

#include "app/render/builtin_tables.hpp"
#include "base/debug_text.hpp"
#include "base/log.hpp"
#include "base/numeric.hpp"
#include "base/utf8.hpp"
#include "dezova/radar/moment.hpp"

namespace gustline {

namespace {

constexpr std::string_view kColormapLog = "gustline::colormap";

// One code point at `pos` with its length (U+FFFD over an ill-formed sequence).
std::pair<char32_t, std::size_t> decode_utf8(std::string_view s, std::size_t pos) {
  const base::Utf8Step step = base::utf8_step(s, pos);
  return {step.code_point, step.length};
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Returns a narrower view of the same text. An ill-formed sequence decodes to U+FFFD, which is no
// space, so trimming stops there and leaves the bytes in place.
std::string_view trim_unicode(std::string_view s) {
  while (!s.empty()) {
    auto [c, n] = decode_utf8(s, 0);
    if (!is_unicode_space(c)) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    // Step back to the start of the last code point (at most 4 bytes).
    std::size_t start = s.size() - 1;
    // Continuation bytes have the form 10xxxxxx. For a no-break space, C2 A0, this moves from A0
    // back to C2, so the whole character is decoded.
    while (start > 0 && s.size() - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
      --start;
    auto [c, n] = decode_utf8(s, start);
    // A code point that does not end exactly at the end of the text means stray bytes follow it,
    // so nothing is removed.
    if (start + n != s.size() || !is_unicode_space(c)) break;
    s.remove_suffix(n);
  }
  return s;
}

// The whole token must be a number: "5dBZ" gives nothing. from_chars takes no leading plus, so one
// is removed by hand, and a second sign after it is refused.
std::optional<float> parse_decimal(std::string_view token) {
  std::string_view body = token;
  if (!body.empty() && body.front() == '+') {
    body.remove_prefix(1);
    if (!body.empty() && (body.front() == '-' || body.front() == '+')) return std::nullopt;
  }
  // from_chars would also take "nan(payload)", which is no decimal number.
  if (body.empty() || body.find('(') != std::string_view::npos) return std::nullopt;
  const char* first = body.data();
  const char* last = first + body.size();
  float f = 0.0f;
  auto [p, ec] = std::from_chars(first, last, f);
  if (ec == std::errc() && p == last) return f;
  if (ec != std::errc::result_out_of_range || p != last) return std::nullopt;
  // Out of float range: overflow gives infinity, underflow (or subnormal) the
  // nearest float, as a correctly rounded parse would.
  double d = 0.0;
  auto [p2, ec2] = std::from_chars(first, last, d);
  const bool negative = body.front() == '-';
  if (ec2 == std::errc() && p2 == last) {
    if (std::fabs(d) > std::numeric_limits<float>::max())
      return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
  }
  // Too large or too small even for a double, so the sign of the exponent decides: "1e-999"
  // becomes 0 and "1e999" infinity.
  const auto e = body.find_first_of("eE");
  const bool tiny = e != std::string_view::npos && e + 1 < body.size() && body[e + 1] == '-';
  const float mag = tiny ? 0.0f : std::numeric_limits<float>::infinity();
  return negative ? -mag : mag;
}

std::uint8_t channel_from(float v) {
  // NaN would pass through clamp unchanged, and converting it, or a number outside 0..255, to an
  // integer is undefined; hence this test and the clamp before the cast.
  if (std::isnan(v)) return 0;
  return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
}

// Runs of spaces, tabs and commas count as one separator, so "10, 20" gives two tokens. The tokens
// point into `line`, whose text must outlive them.
std::vector<std::string_view> split_tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    const auto j = line.find_first_of(" \t,", i);
    const auto end = j == std::string_view::npos ? line.size() : j;
    if (end > i) tokens.push_back(line.substr(i, end - i));
    i = end + 1;
  }
  return tokens;
}

std::string join_tokens(std::span<const std::string_view> tokens) {
  std::string out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i) out += ' ';
    out.append(tokens[i]);
  }
  return out;
}

// IEEE total order: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
std::int32_t total_order_key(float v) {
  // Flipping the lower 31 bits of a negative number makes a larger magnitude sort lower: -0
  // becomes -1, just under +0 at 0. Plain < on floats is no valid sort order once a NaN is
  // present.
  const auto bits = std::bit_cast<std::int32_t>(v);
  return bits < 0 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(bits) ^ 0x7FFFFFFFu) : bits;
}

// to_chars without a precision gives the shortest text that reads back as the same float, which
// the write and parse round trip needs.
std::string number_text(float v) {
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, p);
}

}  // namespace

// Tokens that are no numbers leave no gap: "10 x 30" gives 10 and 30, so later numbers move up a
// place.
std::vector<float> parse_number_tokens(std::span<const std::string_view> tokens) {
  std::vector<float> out;
  out.reserve(tokens.size());
  for (auto t : tokens)
    if (auto v = parse_decimal(t)) out.push_back(*v);
  return out;
}

std::optional<Rgba> color_from_values(std::span<const float> values, std::size_t start, std::size_t width) {
  // `start` is compared first because the unsigned subtraction after it would wrap if it were past
  // the end.
  if (width < 3 || width > 4 || start > values.size() || values.size() - start < width) return std::nullopt;
  Rgba c{channel_from(values[start]), channel_from(values[start + 1]), channel_from(values[start + 2]), 255};
  if (width == 4) c[3] = channel_from(values[start + 3]);
  return c;
}

base::Result<ColorTable> parse_pal_color_table(std::string_view text) {
  ColorTable table;
  float scale = 1.0f;
  float offset = 0.0f;

  std::size_t line_no = 0;
  std::size_t pos = 0;
  // `pos` is set to size + 1 after the last line, which ends the loop. Text that ends in a newline
  // leaves one empty last line, dropped below.
  while (pos <= text.size()) {
    const auto nl = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    const bool last_line = nl == std::string_view::npos;
    pos = last_line ? text.size() + 1 : nl + 1;
    ++line_no;
    if (last_line && line.empty()) break;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (const auto semi = line.find(';'); semi != std::string_view::npos) line = line.substr(0, semi);
    line = trim_unicode(line);
    if (line.empty()) continue;

    const auto tokens = split_tokens(line);
    // A line of nothing but commas survives the trim yet has no tokens.
    if (tokens.empty()) continue;
    // The key is the first token without its trailing colons, in ASCII lower case, so "Color:",
    // "COLOR" and "color::" are the same. Unknown keys match no branch and are ignored.
    std::string key(tokens.front());
    while (!key.empty() && key.back() == ':') key.pop_back();
    for (auto& ch : key)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    const auto values = std::span(tokens).subspan(1);

    if (key == "product") {
      table.product = join_tokens(values);
    } else if (key == "units") {
      table.units = join_tokens(values);
    } else if (key == "scale" || key == "offset" || key == "step") {
      // Each of these moves every stop: a NaN or an infinity would carry them
      // all off the scale and the table would colour nothing, so such a
      // value is passed over as one that is no number.
      auto n = parse_number_tokens(values);
      // Only the first number counts. An unusable scale or offset leaves the earlier value
      // standing, while an unusable step clears it.
      const bool finite = !n.empty() && std::isfinite(n.front());
      if (!n.empty() && !finite)
        base::log_warn(kColormapLog, ".pal line {}: {} is not a finite number — {}", line_no, key,
                       base::debug_quoted(line));
      if (key == "step")
        table.step = finite ? std::optional<float>(n.front()) : std::nullopt;
      else if (finite)
        (key == "scale" ? scale : offset) = n.front();
    } else if (key == "rf") {
      auto n = parse_number_tokens(values);
      if (auto c = color_from_values(n, 0, 3)) {
        table.range_fold_color = {(*c)[0], (*c)[1], (*c)[2]};
      } else {
        base::log_warn(kColormapLog, ".pal line {}: malformed RF — {}", line_no, base::debug_quoted(line));
      }
    } else if (key == "color" || key == "color4" || key == "solidcolor" || key == "solidcolor4") {
      const std::size_t width = key.back() == '4' ? 4 : 3;
      const bool solid = key.starts_with("solid");
      auto n = parse_number_tokens(values);
      // One value and one whole colour are the minimum; this check is what lets the colour below
      // be dereferenced without a test.
      if (n.size() < width + 1) {
        base::log_warn(kColormapLog, ".pal line {}: malformed color — {}", line_no, base::debug_quoted(line));
        continue;
      }
      ColorStop stop;
      stop.value = n[0];
      stop.color = *color_from_values(n, 1, width);
      stop.solid = solid;
      // A second colour needs all its numbers: seven in the three-number form, nine with alpha.
      // Fewer are ignored, and solid stops never take one.
      if (!solid && n.size() >= 2 * width + 1) stop.end_color = color_from_values(n, 1 + width, width);
      table.stops.push_back(stop);
    }
  }

  if (table.stops.empty()) return base::fail(std::string(kNoColorStopsError));

  // Done after the loop, so Scale and Offset apply to every stop wherever they stand in the file.
  // With offset 20 and scale 2, a stop at 100 becomes 40. A zero scale counts as 1 to avoid
  // dividing by it.
  const float effective = scale == 0.0f ? 1.0f : scale;
  for (auto& s : table.stops) s.value = (s.value - offset) / effective;
  if (table.step) table.step = std::fabs(*table.step / effective);
  // Sorting must follow the scaling, as a negative scale reverses the order. Among equal values
  // the last in the file ends up last, and that is the one the lookup picks.
  std::stable_sort(table.stops.begin(), table.stops.end(), [](const ColorStop& a, const ColorStop& b) {
    return total_order_key(a.value) < total_order_key(b.value);
  });
  return table;
}

// No Scale or Offset is written: the stops and step already have them applied, and applying them
// again on reading would move every stop.
std::string write_pal_color_table(const ColorTable& table) {
  std::string out;
  if (table.product) out += fmt::format("Product: {}\n", *table.product);
  if (table.units) out += fmt::format("Units: {}\n", *table.units);
  if (table.step) out += fmt::format("Step: {}\n", number_text(*table.step));
  const auto& rf = table.range_fold_color;
  out += fmt::format("RF: {} {} {}\n", rf[0], rf[1], rf[2]);
  for (const auto& s : table.stops) {
    // The four-number form only where a colour is translucent, so ordinary
    // tables stay in the common three-number dialect.
    const bool alpha = s.color[3] != 255 || (s.end_color && (*s.end_color)[3] != 255);
    const std::size_t width = alpha ? 4 : 3;
    out += s.solid ? "SolidColor" : "Color";
    if (alpha) out += '4';
    out += ": ";
    out += number_text(s.value);
    for (std::size_t i = 0; i < width; ++i) out += fmt::format(" {}", s.color[i]);
    // Both colours use the same width, as the parser counts on it to find the second. The end
    // colour of a solid stop is left out because the parser would not read it.
    if (!s.solid && s.end_color)
      for (std::size_t i = 0; i < width; ++i) out += fmt::format(" {}", (*s.end_color)[i]);
    out += '\n';
  }
  return out;
}

std::optional<std::string_view> builtin_color_table_text(std::string_view name) {
  for (std::size_t i = 0; i < dezova::kMomentCount; ++i)
    if (dezova::kMoments[i].table_slug == name) return kBuiltinTableTexts[i];
  return std::nullopt;
}

const std::vector<BuiltinColorTable>& builtin_color_tables() {
  // Built on the first call, with other threads waiting until it is done. If building throws,
  // nothing is kept and the next call tries again.
  static const std::vector<BuiltinColorTable> tables = [] {
    // One per moment, in moment order.
    std::vector<BuiltinColorTable> out;
    for (const auto& moment : dezova::kMoments) {
      const auto text = builtin_color_table_text(moment.table_slug);
      // A missing or unreadable built-in table is a programming error, not a user's.
      if (!text) throw std::logic_error(fmt::format("no built-in {}.pal", moment.table_slug));
      auto t = parse_pal_color_table(*text);
      if (!t) throw std::logic_error(fmt::format("built-in {}.pal: {}", moment.table_slug, t.error()));
      out.push_back({moment.table_slug, std::move(*t)});
    }
    return out;
  }();
  return tables;
}

// The stops must be in the order the parser leaves them in; the search below depends on it.
std::optional<Rgba> color_table_lookup(std::span<const ColorStop> stops, float value) {
  if (stops.empty() || std::isnan(value)) return std::nullopt;
  // Stops with a negative NaN value sort before everything and are never at or
  // below a number; skip them so the rest is partitioned by "value <= x".
  auto first =
      std::find_if(stops.begin(), stops.end(), [](const ColorStop& s) { return !std::isnan(s.value); });
  if (first == stops.end() || value < first->value) return std::nullopt;
  auto above = std::partition_point(first, stops.end(), [&](const ColorStop& s) { return s.value <= value; });
  if (above == first) return std::nullopt;
  // The last stop at or below the value governs, even where several share one value.
  const ColorStop& gov = *(above - 1);
  if (gov.solid) return gov.color;
  // Above the last stop its colour goes on without limit.
  if (above == stops.end()) return gov.end_color ? *gov.end_color : gov.color;

  const Rgba to = gov.end_color ? *gov.end_color : above->color;
  const float d = std::max(std::fabs(above->value - gov.value), 0x1p-23f);
  float t = (value - gov.value) / d;
  // The NaN arises when the next stop's value is NaN or the governing one is -infinity; the result
  // is then the governing stop's own colour.
  t = (t >= 0.0f) ? std::min(t, 1.0f) : 0.0f;  // also maps NaN to 0
  Rgba out;
  for (std::size_t i = 0; i < 4; ++i) {
    const float from = gov.color[i];
    // Between a stop at 10 with 30 50 90 and one at 35 with 20 180 60, the value 22.5 gives t =
    // 0.5 and the colour 25 115 75. Alpha is blended the same way.
    out[i] = channel_from(from + (static_cast<float>(to[i]) - from) * t);
  }
  return out;
}

}  // namespace gustline
