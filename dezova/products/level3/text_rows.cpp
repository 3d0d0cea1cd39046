/*
 * Turns the text pages of storm products into rows keyed by storm identifier and tells the caller
 * which rows or peaks did not read whole. The readers cut the text with text_lines, split lines
 * into tokens and hand figures to read_number and read_integer, which return nothing for a bad
 * token instead of throwing. A row can be both kept and reported: the table holds what could be
 * read, while the faults feed the partial notes of join_storm_cells. Three of the readers report
 * through a RowFaults, whose destructor writes the faults, so the list is complete once the reader
 * has returned.
 */
#include "dezova/products/level3/text_rows.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <fmt/ranges.h>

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

// One column of a track row: two figures around a slash, a column without data, or a new storm's
// movement. The figures stay 0 for the last two, so kind must be checked before they are used.
struct Item {
  enum Kind { Pair, Marker, New } kind = Marker;
  float first = 0, second = 0;
};

// The storm cells a table's heading gives ("NUMBER OF STORM CELLS  24").
std::optional<std::int32_t> heading_cells(std::string_view line) {
  constexpr std::string_view kHeading = "NUMBER OF STORM CELLS";
  const std::size_t at = line.find(kHeading);
  if (at == std::string_view::npos) return std::nullopt;
  const auto tokens = split_whitespace_tokens(line.substr(at + kHeading.size()));
  if (tokens.empty()) return std::nullopt;
  // A first word that is no whole number counts as no heading, so the row count is then not
  // checked.
  return read_integer(tokens[0]);
}

// The rows a reader met and the storms whose rows did not read whole, said
// into the caller's faults (if any) when the reader is done.
class RowFaults {
 public:
  explicit RowFaults(TableFaults* out) : out_(out) {}
  // A copy would write the same faults a second time from its own destructor.
  RowFaults(const RowFaults&) = delete;
  RowFaults& operator=(const RowFaults&) = delete;
  ~RowFaults() {
    if (!out_) return;
    if (!broken_.empty())
      out_->push_back(fmt::format("the {} of {} {} not read whole", broken_.size() == 1 ? "row" : "rows",
                                  fmt::join(broken_, ", "), broken_.size() == 1 ? "does" : "do"));
    // The clamp keeps a negative count from turning into a huge unsigned one in the cast.
    if (cells_ && rows_ < static_cast<std::size_t>(std::max(*cells_, 0)))
      out_->push_back(fmt::format("{} {} for the {} storm cells its heading gives", rows_, rows_ == 1 ? "row" : "rows",
                                  *cells_));
  }
  void line(std::string_view line) {
    // The heading may be met more than once; the largest count stands, and a line without it
    // changes nothing.
    if (const auto n = heading_cells(line)) cells_ = std::max(cells_.value_or(0), *n);
  }
  void row(std::string_view id, bool whole) {
    // Broken rows count too, so a row that is present but damaged is not also reported as missing
    // from the heading's count.
    ++rows_;
    if (!whole) broken_.emplace_back(id);
  }

 private:
  TableFaults* out_;
  std::size_t rows_ = 0;
  std::optional<std::int32_t> cells_;
  std::vector<std::string> broken_;
};

// A figure with the "<" that says the value lies below it ("<11.7", "<0.50").
std::string_view figure(std::string_view t) {
  while (t.starts_with('<')) t.remove_prefix(1);
  return t;
}

}  // namespace

// Takes the whole token or nothing: "5." and ".5" pass, while ".", "1e" and "12kt" do not.
// Requiring a digit also keeps out the words "inf" and "nan", which from_chars would accept.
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
  // from_chars takes a leading minus but no plus.
  if (t.front() == '+') t.remove_prefix(1);
  float value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Too large for single precision is infinite, too small is zero.
    double wide = 0;
    // The second reading in double tells the two cases apart: "1e-50" fits there and narrows to
    // zero. Past the range of double too, the exponent's sign decides, so "1e-400" gives 0 and
    // "1e400" infinity.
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
    // One more than the maximum is let through here so that "-2147483648" can be read; the
    // positive 2147483648 is turned away after the sign is applied. Checking at each digit also
    // keeps a long run of digits from overflowing v.
    if (v > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

// The lines are views into text, which must outlive them. Empty text gives one empty line, and
// text ending in a newline gives an empty last line.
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

RowTable<TrackRow> read_track_rows(std::string_view text, TableFaults* faults) {
  RowTable<TrackRow> rows;
  RowFaults check(faults);
  for (const std::string_view line : text_lines(text)) {
    check.line(line);
    std::string_view id;
    // The identifier may stand anywhere in the line, unlike in the structure and hail tables,
    // where it must come first.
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
    // Columns by place: 0 position, 1 movement, 2 to 5 the forecasts, 6 the errors. "NO DATA"
    // fills one place, since "DATA" adds an item and "NO" adds none. A pair that does not read
    // adds none either, so a seven-column row falls to six items and is dropped rather than read
    // shifted.
    std::vector<Item> items;
    // Every token of a whole row is its identifier, a pair, or a word the table writes.
    bool known = true;
    for (const auto t : split_whitespace_tokens(normal)) {
      if (const std::size_t slash = t.find('/'); slash != std::string_view::npos) {
        // A token holds no white space, so its two sides need no trimming.
        const auto a = read_number(t.substr(0, slash));
        const auto b = read_number(t.substr(slash + 1));
        if (a && b)
          items.push_back({Item::Pair, *a, *b});
        else
          known = false;
      } else if (t == "NEW") {
        items.push_back({Item::New});
      } else if (t == "DATA") {
        items.push_back({Item::Marker});
      } else if (t != "NO" && t != id) {
        known = false;
      }
    }
    // A new storm's movement reads "NEW": the rest of its row still holds.
    const bool is_new = items.size() > 1 && items[1].kind == Item::New;
    const bool usable = items.size() >= 7 && items[0].kind == Item::Pair && items[6].kind == Item::Pair &&
                        (items[1].kind == Item::Pair || is_new);
    // Stricter than usable: a row with an unknown word or an eighth item is kept but still
    // reported.
    check.row(id, usable && known && items.size() == 7);
    if (!usable) continue;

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
    // The minutes follow from the column, so a row without its second forecast still gives 15, 45
    // and 60.
    for (std::size_t k = 0; k < 4; ++k)
      if (items[2 + k].kind == Item::Pair)
        row.forecast.push_back(
            {items[2 + k].first, static_cast<std::uint16_t>(15 * (k + 1)), items[2 + k].second});
    row.forecast_error_nm = items[6].first;
    row.mean_error_nm = items[6].second;
    // A later row for the same storm replaces the earlier one.
    rows.insert_or_assign(std::string(id), std::move(row));
  }
  return rows;
}

RowTable<Peak> read_peak_rows(std::string_view text, TableFaults* faults) {
  RowTable<Peak> rows;
  // The identifiers of the last "STORM ID" line, a damaged one kept as an
  // empty place so that the peaks after it stay with their own storms.
  std::vector<std::string_view> current;
  std::vector<std::string> broken;
  for (const std::string_view line : text_lines(text)) {
    if (const std::size_t at = line.find("STORM ID"); at != std::string_view::npos) {
      current.clear();
      for (const auto t : split_whitespace_tokens(line.substr(at + 8)))
        if (is_storm_id(t))
          current.push_back(t);
        else
          current.emplace_back();
    } else if (const std::size_t dbzm = line.find("DBZM"); dbzm != std::string_view::npos) {
      std::string_view figures = line.substr(dbzm + 4);
      if (const std::size_t hgt = figures.find("HGT"); hgt != std::string_view::npos) figures.remove_prefix(hgt + 3);
      // Unreadable figures stay as empty places, since storm k owns values 2k and 2k + 1: the
      // second storm named takes the third and fourth figures.
      std::vector<std::optional<float>> values;
      for (const auto t : split_whitespace_tokens(figures)) values.push_back(read_number(t));
      for (std::size_t k = 0; k < current.size(); ++k) {
        const bool whole = !current[k].empty() && 2 * k + 1 < values.size() && values[2 * k] && values[2 * k + 1];
        if (whole) {
          rows.insert_or_assign(std::string(current[k]), Peak{*values[2 * k], *values[2 * k + 1]});
        } else {
          broken.push_back(current[k].empty() ? std::string("an unreadable storm") : std::string(current[k]));
        }
      }
      if (values.size() > 2 * current.size()) broken.emplace_back("a storm not named");
      // The identifiers serve one line of peaks; another such line before new identifiers is
      // reported as a storm not named.
      current.clear();
    }
  }
  if (faults && !broken.empty())
    faults->push_back(fmt::format("the {} of {} {} not read whole", broken.size() == 1 ? "peak" : "peaks",
                                  fmt::join(broken, ", "), broken.size() == 1 ? "does" : "do"));
  return rows;
}

RowTable<StructureRow> read_structure_rows(std::string_view text, TableFaults* faults) {
  RowTable<StructureRow> rows;
  RowFaults check(faults);
  // Base, top, VIL, peak reflectivity and its height.
  constexpr std::size_t kColumns = 5;
  for (const std::string_view line : text_lines(text)) {
    check.line(line);
    const auto tokens = split_whitespace_tokens(line);
    if (!table_row(tokens)) continue;
    // The column after the identifier is read below, so a lone identifier has to stop here.
    if (tokens.size() == 1) {
      check.row(tokens[0], false);
      continue;
    }
    // Skip the azimuth/range column, written "316/73" or "316/ 73".
    std::size_t first = 1;
    bool whole = true;
    if (const std::size_t slash = tokens[1].find('/'); slash != std::string_view::npos) {
      // "316/ 73" is two tokens, so the figures start at index 3; "316/73" is one, so they start
      // at 2. With no slash the column is taken as absent and the figures start at 1, with the row
      // reported.
      first = tokens[1].ends_with('/') ? 3 : 2;
      const std::string_view range = tokens[1].ends_with('/') ? (tokens.size() > 2 ? tokens[2] : "") : tokens[1].substr(slash + 1);
      whole = read_number(tokens[1].substr(0, slash)) && read_number(range);
    } else {
      whole = false;
    }
    bool below = false;
    std::vector<std::optional<float>> values;
    for (std::size_t k = first; k < tokens.size(); ++k) {
      std::string_view t = tokens[k];
      // "<" before a figure: the value lies below it (said of the base); ">": above it.
      if (t == "<" || t == ">") {
        // No value read yet means the sign belongs to the base, the first figure. "< 11.7" and
        // "<11.7" both give 11.7 with below set.
        if (values.empty() && t == "<") below = true;
        continue;
      }
      if (t.starts_with('<') || t.starts_with('>')) {
        if (values.empty() && t.starts_with('<')) below = true;
        t.remove_prefix(1);
      }
      // An unreadable figure keeps its place, so the later ones do not slide into the wrong
      // column.
      values.push_back(read_number(t));
      whole = whole && values.back();
    }
    check.row(tokens[0], whole && values.size() == kColumns);
    if (std::none_of(values.begin(), values.end(), [](const auto& v) { return v.has_value(); })) continue;
    // Pads a short row so that the fixed indexes below exist; it never shortens a longer one. The
    // fifth figure, the peak's height, counts toward a whole row but is not stored.
    values.resize(std::max(values.size(), kColumns));
    StructureRow row;
    row.base_kft = values[0];
    row.top_kft = values[1];
    row.vil = values[2];
    row.max_dbz = values[3];
    row.base_below = below;
    rows.insert_or_assign(std::string(tokens[0]), row);
  }
  return rows;
}

RowTable<HailRow> read_hail_rows(std::string_view text, TableFaults* faults) {
  RowTable<HailRow> rows;
  RowFaults check(faults);
  for (const std::string_view line : text_lines(text)) {
    check.line(line);
    const auto tokens = split_whitespace_tokens(line);
    if (!table_row(tokens)) continue;
    if (tokens.size() < 4) {
      check.row(tokens[0], false);
      continue;
    }
    // The size loses its "<", so "<0.50" is stored as 0.5 with no sign that it is an upper bound.
    const std::string_view size = figure(tokens[3]);
    HailRow row{read_integer(tokens[1]), read_integer(tokens[2]), read_number(size)};
    // A whole row gives each figure, or writes that it is not known.
    const auto given = [](const auto& value, std::string_view token) { return value || token == "UNKNOWN"; };
    check.row(tokens[0], tokens.size() == 4 && given(row.posh, tokens[1]) && given(row.poh, tokens[2]) &&
                             given(row.hail_in, size));
    // A row of three "UNKNOWN" is whole and raises no fault, yet has nothing to store.
    if (!row.posh && !row.poh && !row.hail_in) continue;
    rows.insert_or_assign(std::string(tokens[0]), row);
  }
  return rows;
}

}  // namespace dezova::level3
