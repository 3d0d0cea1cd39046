#include "dezova/products/level3/text_rows.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "dezova/products/level3/storm_cell.hpp"
#include "dezova/text/tokens.hpp"

namespace dezova::level3 {
namespace {

bool digit(char c) {
  return c >= '0' && c <= '9';
}

// A storm identifier first: a row of a tabular page.
bool table_row(const std::vector<std::string_view>& tokens) {
  return !tokens.empty() && is_storm_id(tokens[0]);
}

struct Item {
  enum Kind { Pair, Marker, New } kind = Marker;
  float first = 0, second = 0;
};

}  // namespace

std::optional<float> read_number(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t mantissa_digits = 0;
  while (i < t.size() && digit(t[i])) ++i, ++mantissa_digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && digit(t[i])) ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < t.size() && digit(t[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  // The syntax is checked; from_chars rounds correctly and ignores the locale.
  const bool negative = t.front() == '-';
  if (t.front() == '+') t.remove_prefix(1);
  float value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Too large for single precision is infinite, too small is zero.
    double wide = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), wide);
    if (r.ec == std::errc{}) return static_cast<float>(wide);
    const bool tiny = t.find("e-") != std::string_view::npos || t.find("E-") != std::string_view::npos;
    const float magnitude = tiny ? 0.0f : std::numeric_limits<float>::infinity();
    return negative ? -magnitude : magnitude;
  }
  if (ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
  return value;
}

std::optional<std::int32_t> read_integer(std::string_view t) {
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (const char c : t) {
    if (!digit(c)) return std::nullopt;
    v = v * 10 + (c - '0');
    if (v > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (true) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

RowTable<TrackRow> read_track_rows(std::string_view text) {
  RowTable<TrackRow> rows;
  for (const std::string_view line : text_lines(text)) {
    std::string_view id;
    for (const auto t : split_whitespace_tokens(line))
      if (is_storm_id(t)) {
        id = t;
        break;
      }
    if (id.empty()) continue;

    // "120/ 63" and "120/63" read alike.
    std::string normal;
    normal.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
      normal.push_back(line[i]);
      if (line[i] == '/')
        while (i + 1 < line.size() && line[i + 1] == ' ') ++i;
    }
    std::vector<Item> items;
    for (const auto t : split_whitespace_tokens(normal)) {
      if (const std::size_t slash = t.find('/'); slash != std::string_view::npos) {
        // A token holds no white space, so its two sides need no trimming.
        const auto a = read_number(t.substr(0, slash));
        const auto b = read_number(t.substr(slash + 1));
        if (a && b) items.push_back({Item::Pair, *a, *b});
      } else if (t == "NEW") {
        items.push_back({Item::New});
      } else if (t == "DATA") {
        items.push_back({Item::Marker});
      }
    }
    if (items.size() < 7 || items[0].kind != Item::Pair || items[6].kind != Item::Pair) continue;
    // A new storm's movement reads "NEW": the rest of its row still holds.
    const bool is_new = items[1].kind == Item::New;
    if (items[1].kind != Item::Pair && !is_new) continue;

    TrackRow row;
    row.azimuth_deg = items[0].first;
    row.range_nm = items[0].second;
    if (!is_new) {
      // The table gives the direction the storm comes from.
      float toward = std::fmod(items[1].first + 180.0f, 360.0f);
      if (toward < 0) toward += 360.0f;
      row.movement_deg = toward;
      row.movement_kt = items[1].second;
    }
    for (std::size_t k = 0; k < 4; ++k)
      if (items[2 + k].kind == Item::Pair)
        row.forecast.push_back(
            {items[2 + k].first, static_cast<std::uint16_t>(15 * (k + 1)), items[2 + k].second});
    row.forecast_error_nm = items[6].first;
    row.mean_error_nm = items[6].second;
    rows.insert_or_assign(std::string(id), std::move(row));
  }
  return rows;
}

RowTable<Peak> read_peak_rows(std::string_view text) {
  RowTable<Peak> rows;
  std::vector<std::string_view> current;
  for (const std::string_view line : text_lines(text)) {
    const auto tokens = split_whitespace_tokens(line);
    if (line.find("STORM ID") != std::string_view::npos) {
      current.clear();
      for (const auto t : tokens)
        if (is_storm_id(t)) current.push_back(t);
    } else if (line.find("DBZM") != std::string_view::npos) {
      std::vector<float> values;
      for (const auto t : tokens)
        if (const auto v = read_number(t)) values.push_back(*v);
      for (std::size_t k = 0; k < current.size() && 2 * k + 1 < values.size(); ++k)
        rows.insert_or_assign(std::string(current[k]), Peak{values[2 * k], values[2 * k + 1]});
      current.clear();
    }
  }
  return rows;
}

RowTable<StructureRow> read_structure_rows(std::string_view text) {
  RowTable<StructureRow> rows;
  for (const std::string_view line : text_lines(text)) {
    const auto tokens = split_whitespace_tokens(line);
    if (!table_row(tokens) || tokens.size() == 1) continue;
    // Skip the azimuth/range column, written "316/73" or "316/ 73".
    std::size_t first = 1;
    if (tokens[1].find('/') != std::string_view::npos) first = tokens[1].ends_with('/') ? 3 : 2;
    bool below = false;
    std::vector<float> values;
    for (std::size_t k = first; k < tokens.size(); ++k) {
      std::string_view t = tokens[k];
      if (t == "<") {
        if (values.empty()) below = true;
        continue;
      }
      if (t.starts_with('<')) {
        if (values.empty()) below = true;
        t.remove_prefix(1);
      }
      if (const auto v = read_number(t)) values.push_back(*v);
    }
    if (values.empty()) continue;
    StructureRow row;
    row.base_kft = values[0];
    if (values.size() > 1) row.top_kft = values[1];
    if (values.size() > 2) row.vil = values[2];
    if (values.size() > 3) row.max_dbz = values[3];
    row.base_below = below;
    rows.insert_or_assign(std::string(tokens[0]), row);
  }
  return rows;
}

RowTable<HailRow> read_hail_rows(std::string_view text) {
  RowTable<HailRow> rows;
  for (const std::string_view line : text_lines(text)) {
    const auto tokens = split_whitespace_tokens(line);
    if (!table_row(tokens) || tokens.size() < 4) continue;
    std::string_view size = tokens[3];
    while (size.starts_with('<')) size.remove_prefix(1);
    HailRow row{read_integer(tokens[1]), read_integer(tokens[2]), read_number(size)};
    if (!row.posh && !row.poh && !row.hail_in) continue;
    rows.insert_or_assign(std::string(tokens[0]), row);
  }
  return rows;
}

}  // namespace dezova::level3
