/*
 * Reads a line-based text format of coloured lines, polygons, triangles, labels and icons into a
 * list of items. A Parser steps through the lines with one cursor: keyword_line handles settings
 * and single-line items, while block keywords take the following lines up to their end line.
 * Colour and threshold stay in force until changed, whereas a time range waits for an item to use
 * it. An object block is gathered as text and given to a second Parser one level deeper, whose
 * points are pixel offsets. Unreadable input is skipped or replaced by a default, so parsing has
 * no error result.
 */
#include "dezova/features/placefile.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/ascii.hpp"
#include "base/number_text.hpp"
#include "dezova/text/tokens.hpp"

namespace dezova {
namespace {

namespace ps = placefile_shape;

constexpr Rgba kWhite{255, 255, 255, 255};

// The views point into text, which has to outlive them. A final newline adds no empty line, but
// blank lines between others are kept: "a\r\n\nb" gives "a", "" and "b".
std::vector<std::string_view> placefile_split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto nl = text.find('\n', start);
    std::string_view line =
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::string placefile_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = base::ascii_lower(c);
  return out;
}

// Expects a stripped line; "END" and "End:" match, a line with anything after the colon does not.
bool is_block_end(std::string_view stripped) {
  return base::ascii_iequals(stripped, "end") || base::ascii_iequals(stripped, "end:");
}

// Empty pieces are dropped, so a run of separators counts as one: "255, 0 0" split at comma and
// space gives three pieces. Use split_trimmed where a field's position matters.
std::vector<std::string_view> split_any(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find_first_of(separators, start);
    const auto piece = text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
    if (!piece.empty()) pieces.push_back(piece);
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return pieces;
}

// 32-bit float fields that count as file and icon numbers: not negative, not
// NaN, truncated toward zero and saturated.
std::optional<std::uint32_t> icon_number(std::string_view text) {
  const auto v = base::parse_f32(text);
  if (!v || std::isnan(*v) || *v < 0) return std::nullopt;
  // As a float this constant rounds up to 4294967296, so values that pass below it fit in 32 bits;
  // casting a larger one would be undefined. 3.9 becomes 3.
  if (*v >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(*v);
}

// Inner items of an object block keep their "x, y" order: the point reader
// stored them exchanged.
void swap_points(PlacefileShape& shape) {
  // An inner point written "10, -5" was stored as (-5, 10), because the point reader puts the
  // second number first; the exchange restores (10, -5).
  auto swap = [](PlacefilePoint& p) { std::swap(p.first, p.second); };
  std::visit(
      [&](auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, ps::Line>) {
          for (auto& p : s.points) swap(p);
        } else if constexpr (std::is_same_v<S, ps::Polygon>) {
          for (auto& ring : s.rings)
            for (auto& p : ring) swap(p);
        } else if constexpr (std::is_same_v<S, ps::Triangles>) {
          for (auto& v : s.vertices) swap(v.position);
        } else {
          // Text and Icon end up here. A new shape needs a position member or a branch of its own,
          // or this does not compile.
          swap(s.position);
        }
      },
      shape);
}

// Good for one run, which moves the result out. The lines are views, so the text passed in has to
// stay alive until run returns. Depth 0 means map coordinates, and anything deeper means pixel
// offsets within an object.
class Parser {
 public:
  Parser(std::string_view text, int depth) : lines_(placefile_split_lines(text)), depth_(depth) {}

  Placefile run() {
    while (cursor_ < lines_.size()) keyword_line(lines_[cursor_++]);
    return std::move(out_);
  }

 private:
  std::vector<std::string_view> lines_;
  // Index of the next unread line. It has already passed the keyword line when a block reader
  // starts, so the block begins right there.
  std::size_t cursor_ = 0;
  int depth_;
  Placefile out_;
  Rgba color_ = kWhite;
  float threshold_ = 999.0f;
  // Time range waiting for an item; add attaches it and clears it, so it covers one item, or all
  // items of one object block.
  std::optional<TimeRange> pending_;

  // A point of this block: a place on the earth at the top, an offset in
  // pixels inside an object. A place past a pole or the antimeridian, or a
  // number that is not one, is left out as an unreadable point is.
  std::optional<PlacefilePoint> point(std::string_view text) const {
    return depth_ == 0 ? place(text) : finite_point(text);
  }
  static std::optional<PlacefilePoint> finite_point(std::string_view text) {
    const auto p = parse_placefile_point(text);
    if (!p || !std::isfinite(p->first) || !std::isfinite(p->second)) return std::nullopt;
    return p;
  }
  static std::optional<PlacefilePoint> place(std::string_view text) {
    const auto p = finite_point(text);
    // The file gives latitude first but the point holds longitude first, hence second against 90
    // and first against 180. The limits themselves are accepted.
    if (!p || std::abs(p->second) > 90.0 || std::abs(p->first) > 180.0) return std::nullopt;  // (lon, lat)
    return p;
  }

  void add(PlacefileShape shape) {
    out_.items.push_back(PlacefileItem{std::nullopt, std::move(shape), pending_, threshold_});
    pending_.reset();
  }

  // The stripped lines of a Line, Polygon or Triangles block; the end line is consumed.
  std::vector<std::string_view> block_lines() {
    std::vector<std::string_view> block;
    // Blank lines are kept because polygon_block reads them as ring breaks. A block without an end
    // line runs to the end of the text.
    while (cursor_ < lines_.size()) {
      const auto line = strip_placefile_comment(lines_[cursor_++]);
      if (is_block_end(line)) break;
      block.push_back(line);
    }
    return block;
  }

  void keyword_line(std::string_view raw) {
    const auto line = strip_placefile_comment(raw);
    if (line.empty()) return;
    // Only the first colon separates, so a value may contain more of them. Without a colon the
    // whole line is the keyword and the value is empty, which is how a bare "Polygon" still opens
    // a block.
    const auto colon = line.find(':');
    const auto key_text = trim_whitespace(line.substr(0, colon));
    const auto value =
        colon == std::string_view::npos ? std::string_view() : trim_whitespace(line.substr(colon + 1));
    if (key_text.empty()) return;
    const std::string key = placefile_lower(key_text);
    if (key == "title") {
      out_.title = std::string(value);
    } else if (key == "refresh") {
      const auto minutes = base::parse_u32(value);
      // Multiplied in 64 bits and then capped: 100000000 minutes would be 6000000000 seconds, too
      // much for 32 bits, and becomes 4294967295. An unreadable number gives 0.
      out_.refresh_seconds = minutes ? static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                           std::uint64_t{*minutes} * 60, 0xFFFFFFFFull))
                                     : 0;
    } else if (key == "refreshseconds") {
      out_.refresh_seconds = base::parse_u32(value).value_or(0);
    } else if (key == "threshold") {
      // An unreadable threshold leaves the previous one in force.
      const auto pieces = split_any(value, ", ");
      if (!pieces.empty())
        if (const auto t = base::parse_f32(pieces.front())) threshold_ = *t;
    } else if (key == "timerange") {
      time_range(value);
    } else if (key == "color") {
      color_ = parse_placefile_color(value);
    } else if (key == "line") {
      line_block(value);
    } else if (key == "polygon") {
      polygon_block();
    } else if (key == "triangles") {
      triangles_block();
    } else if (key == "object") {
      object_block(value);
    } else if (key == "text") {
      text_item(value);
    } else if (key == "icon" || key == "place") {
      icon_item(value);
    } else if (key == "iconfile") {
      icon_file(value);
    }
  }

  void time_range(std::string_view value) {
    // Cleared first, so a malformed range cancels an earlier one instead of letting it reach the
    // next item.
    pending_.reset();
    const auto pieces = split_whitespace_tokens(value);
    if (pieces.size() < 2) return;
    const auto start = base::parse_rfc3339_strict(pieces[0]);
    const auto end = base::parse_rfc3339_strict(pieces[1]);
    if (start && end) pending_ = TimeRange{*start, *end};
  }

  void line_block(std::string_view value) {
    // split_trimmed returns at least one piece even for empty text, so front() is valid. An
    // unreadable, NaN, zero or negative width becomes 1, and large ones are capped below.
    float width = base::parse_f32(split_trimmed(value, ',').front()).value_or(1.0f);
    if (std::isnan(width) || width <= 0.0f) width = 1.0f;
    ps::Line line{{}, color_, std::min(width, kMaxPlacefileLineWidth)};
    for (auto l : block_lines())
      if (auto p = point(l)) line.points.push_back(*p);
    // A line needs two points. A block that yields too few still uses up the waiting time range,
    // so the range does not pass to a later item; polygons and triangles do the same.
    if (line.points.size() >= 2)
      add(std::move(line));
    else
      pending_.reset();
  }

  void polygon_block() {
    // Starts with one empty ring so that back() is valid from the first line on.
    ps::Polygon polygon{{{}}, color_};
    for (auto l : block_lines()) {
      if (l.empty()) {
        // A new ring is opened only after a filled one, so several blank lines in a row act as a
        // single break.
        if (!polygon.rings.back().empty()) polygon.rings.emplace_back();
      } else if (auto p = point(l)) {
        polygon.rings.back().push_back(*p);
      }
    }
    // Also removes the empty ring left by a blank line before the end. Four points, a blank line
    // and two points give one ring.
    std::erase_if(polygon.rings, [](const auto& ring) { return ring.size() < 3; });
    if (!polygon.rings.empty())
      add(std::move(polygon));
    else
      pending_.reset();
  }

  void triangles_block() {
    ps::Triangles tri;
    for (auto l : block_lines()) {
      const auto p = point(l);
      if (!p) continue;
      Rgba color = color_;
      // Four commas mean the line has its own colour after the point: "35, -97, 255, 0, 0" is cut
      // after the second comma and gives opaque red. With fewer commas the current colour applies.
      if (std::count(l.begin(), l.end(), ',') >= 4) {
        const auto second = l.find(',', l.find(',') + 1);
        color = parse_placefile_color(l.substr(second + 1));
      }
      tri.vertices.push_back({*p, color});
    }
    // Integer division drops an unfinished last triangle: 7 vertices become 7 / 3 * 3 = 6.
    tri.vertices.resize(tri.vertices.size() / 3 * 3);
    if (!tri.vertices.empty())
      add(std::move(tri));
    else
      pending_.reset();
  }

  void object_block(std::string_view value) {
    const auto anchor = place(value);
    std::string block;
    // Counts open blocks so that an inner block's end does not close the object. For Line, End,
    // End inside an object the depth goes 2, 1, 0, and only the last one stops the loop.
    int depth = 1;
    while (cursor_ < lines_.size()) {
      const auto raw = lines_[cursor_++];
      const auto line = strip_placefile_comment(raw);
      const auto key = trim_whitespace(line.substr(0, line.find(':')));
      if (base::ascii_iequals(key, "end")) {
        if (--depth == 0) break;
      } else if (base::ascii_iequals(key, "line") || base::ascii_iequals(key, "object") ||
                 base::ascii_iequals(key, "polygon") || base::ascii_iequals(key, "triangles")) {
        ++depth;
      }
      // Raw lines are collected, inner ends included, since the nested Parser strips and
      // interprets them itself.
      block.append(raw);
      block.push_back('\n');
    }
    // Taken before the early return, so a dropped object uses up its time range too.
    const auto outer = std::exchange(pending_, std::nullopt);
    // Too deep: the block's lines are consumed and nothing of it is drawn.
    if (!anchor || depth_ + 1 >= kMaxPlacefileObjectDepth) return;
    Placefile inner = Parser(block, depth_ + 1).run();
    for (auto& item : inner.items) {
      swap_points(item.shape);
      item.anchor = *anchor;
      // A range set inside the object wins over the one set before it.
      if (!item.time_range) item.time_range = outer;
      out_.items.push_back(std::move(item));
    }
  }

  void text_item(std::string_view value) {
    const auto p = point(value);
    if (!p) return;
    const auto label = first_quoted_text(value);
    if (!label || label->empty()) return;
    std::string hover;
    // Two quoted texts need four quotes. The label is the first pair and the hover text the last,
    // so in "A", "B" the hover text is B; with one pair it stays empty.
    if (std::count(value.begin(), value.end(), '"') >= 4) {
      const auto last = value.rfind('"');
      const auto before = value.rfind('"', last - 1);
      hover = std::string(value.substr(before + 1, last - before - 1));
    }
    add(ps::Text{std::string(*label), std::move(hover), *p, color_});
  }

  void icon_item(std::string_view value) {
    const auto p = point(value);
    if (!p) return;
    const auto fields = split_trimmed(value, ',');
    ps::Icon icon;
    icon.position = *p;
    icon.color = color_;
    if (fields.size() >= 3) icon.angle = base::parse_f32(fields[2]).value_or(0.0f);
    if (fields.size() >= 5) {
      // The reference is set only when both numbers are readable, as neither is of use alone.
      const auto file = icon_number(fields[3]);
      const auto index = icon_number(fields[4]);
      if (file && index) icon.icon = ps::IconRef{*file, *index};
    }
    // Taken from the whole value rather than from fields, because a comma inside the quotes would
    // have split the label.
    icon.label = std::string(first_quoted_text(value).value_or(""));
    add(std::move(icon));
  }

  void icon_file(std::string_view value) {
    const auto fields = split_trimmed(value, ',');
    const auto number = base::parse_u32(fields[0]);
    if (!number || fields.size() < 6) return;
    std::string name(fields[5]);
    // A comma within the name was split as well, so the remaining pieces are joined again.
    for (std::size_t i = 6; i < fields.size(); ++i) {
      name.push_back(',');
      name.append(fields[i]);
    }
    std::string_view n = trim_whitespace(name);
    while (!n.empty() && n.front() == '"') n.remove_prefix(1);
    while (!n.empty() && n.back() == '"') n.remove_suffix(1);
    const auto width = base::parse_u32(fields[1]);
    const auto height = base::parse_u32(fields[2]);
    // Zero or unreadable sizes reject the file, while the two fields after them fall back to 0.
    if (!width || !height || *width == 0 || *height == 0 || n.empty()) return;
    out_.icon_files[*number] =
        IconFile{std::string(n), *width, *height, base::parse_u32(fields[3]).value_or(0),
                 base::parse_u32(fields[4]).value_or(0)};
  }
};

}  // namespace

Placefile parse_placefile(std::string_view text) {
  return Parser(text, 0).run();
}

std::string_view strip_placefile_comment(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      // A semicolon inside quotes is text: "a;b" ; note keeps "a;b". After an unclosed quote
      // nothing counts as a comment.
      quoted = !quoted;
    } else if (line[i] == ';' && !quoted) {
      line = line.substr(0, i);
      break;
    }
  }
  return trim_whitespace(line);
}

std::optional<PlacefilePoint> parse_placefile_point(std::string_view text) {
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto rest = text.substr(comma + 1);
  const auto lat = base::parse_f64(trim_whitespace(text.substr(0, comma)));
  const auto lon = base::parse_f64(trim_whitespace(rest.substr(0, rest.find(','))));
  if (!lat || !lon) return std::nullopt;
  // Text order is latitude, longitude, and the result is the reverse: "35.2, -97.4, 1" gives
  // (-97.4, 35.2). Ranges are left to the caller.
  return PlacefilePoint{*lon, *lat};
}

Rgba parse_placefile_color(std::string_view text) {
  Rgba c{255, 255, 255, 255};
  std::size_t n = 0;
  for (auto piece : split_any(text, ", ")) {
    if (n == 4) break;
    const auto v = base::parse_f32(trim_whitespace(piece));
    // An unreadable piece takes no channel, so "10 x 20" sets the first two. Channels not given
    // stay 255, which makes a three-number colour opaque.
    if (!v) continue;
    // NaN is handled apart because clamp would let it through to the integer cast.
    const float clamped = std::isnan(*v) ? 0.0f : std::clamp(*v, 0.0f, 255.0f);
    c[n++] = static_cast<std::uint8_t>(clamped);
  }
  return c;
}

std::vector<std::string_view> split_trimmed(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find(separator, start);
    // Empty pieces are kept so that field numbers hold: "1,,3" gives "1", "" and "3".
    pieces.push_back(trim_whitespace(
        text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return pieces;
}

std::optional<std::string_view> first_quoted_text(std::string_view text) {
  const auto open = text.find('"');
  if (open == std::string_view::npos) return std::nullopt;
  const auto close = text.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  // An empty pair of quotes gives an empty view, not nullopt, so callers that need text check for
  // both.
  return text.substr(open + 1, close - open - 1);
}

}  // namespace dezova
