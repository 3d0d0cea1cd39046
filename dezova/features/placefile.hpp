#pragma once
// Placefiles: the line-oriented map overlays (lines, polygons, coloured
// triangles, labels and icons at latitude and longitude) that arrive from
// configured URLs, from plug-in output and from files named on the command
// line. Parsing never fails: an unreadable line is skipped.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/http.hpp"
#include "base/result.hpp"
#include "base/rfc3339.hpp"
#include "dezova/features/geo_feature.hpp"

namespace dezova {

// (x, y): longitude and latitude for a plain item; inside an object block an
// offset in screen pixels from the anchor, x east and y north.
using PlacefilePoint = std::pair<double, double>;

namespace placefile_shape {
struct Line {
  std::vector<PlacefilePoint> points;  // at least 2
  Rgba color{};
  float width = 1.0f;  // pixels
  bool operator==(const Line&) const = default;
};
struct Polygon {
  std::vector<std::vector<PlacefilePoint>> rings;  // each at least 3 points, not closed
  Rgba color{};
  bool operator==(const Polygon&) const = default;
};
struct Text {
  std::string label;  // never empty
  std::string hover;
  PlacefilePoint position;
  Rgba color{};
  bool operator==(const Text&) const = default;
};
struct TriangleVertex {
  PlacefilePoint position;
  Rgba color{};
  bool operator==(const TriangleVertex&) const = default;
};
struct Triangles {
  std::vector<TriangleVertex> vertices;  // a non-zero multiple of 3
  bool operator==(const Triangles&) const = default;
};
struct IconRef {
  std::uint32_t file = 0;
  std::uint32_t index = 0;
  bool operator==(const IconRef&) const = default;
};
// Made by both "icon" and "place".
struct Icon {
  std::string label;
  PlacefilePoint position;
  std::optional<IconRef> icon;
  Rgba color{};
  float angle = 0;
  bool operator==(const Icon&) const = default;
};
}  // namespace placefile_shape

using PlacefileShape = std::variant<placefile_shape::Line, placefile_shape::Polygon, placefile_shape::Text,
                                    placefile_shape::Triangles, placefile_shape::Icon>;

struct TimeRange {
  base::UtcTime start;
  base::UtcTime end;
  bool operator==(const TimeRange&) const = default;
};

struct PlacefileItem {
  std::optional<GeoPoint> anchor;  // the object block's (longitude, latitude)
  PlacefileShape shape;
  std::optional<TimeRange> time_range;
  float threshold = 999.0f;
  bool operator==(const PlacefileItem&) const = default;
};

struct IconFile {
  std::string file_name;  // a name or URL; the layer fetch makes relative names absolute
  std::uint32_t width = 0, height = 0;
  std::uint32_t hot_x = 0, hot_y = 0;
  bool operator==(const IconFile&) const = default;
};

struct Placefile {
  std::string title;
  std::vector<PlacefileItem> items;  // in the order they were completed
  std::map<std::uint32_t, IconFile> icon_files;
  std::uint32_t refresh_seconds = 0;
};

// Object blocks nest by re-parsing their own text; below this depth the
// inner blocks are dropped, so a hostile file cannot exhaust the stack.
inline constexpr int kMaxPlacefileObjectDepth = 8;
// The widest line a placefile draws, in pixels: a wider one would cover
// the map it is meant to mark.
inline constexpr float kMaxPlacefileLineWidth = 32.0f;

Placefile parse_placefile(std::string_view text);

// The line without its comment (from the first ';' outside double quotes),
// trimmed of white space at both ends.
std::string_view strip_placefile_comment(std::string_view line);
// "lat, lon" as (lon, lat); further pieces are ignored.
std::optional<PlacefilePoint> parse_placefile_point(std::string_view text);
// "r g b [a]" or "r, g, b, a": channels clamped to 0..255 and truncated,
// missing ones 255; no number at all is opaque white.
Rgba parse_placefile_color(std::string_view text);
// The trimmed pieces between the separators; an empty text is one empty piece.
std::vector<std::string_view> split_trimmed(std::string_view text, char separator);
// The text between the first two double quotes.
std::optional<std::string_view> first_quoted_text(std::string_view text);

// Placefile bodies are capped like plug-in output: a placefile larger than
// this is no overlay anyone meant to draw.
inline constexpr std::uint64_t kPlacefileBodyLimit = 10ull << 20;

// Downloads the placefile at `url` (http or https only), decodes it by the
// response's charset (UTF-8 when none is named; undecodable bytes replaced),
// parses it and makes relative icon-sheet names absolute against the URL.
base::Result<Placefile> fetch_placefile_layer(const base::HttpClient& client, std::string_view url);

// Relative icon-sheet names against the part of `url` before its last '/'.
void resolve_icon_file_names(Placefile& placefile, std::string_view url);

// The bytes of a body as text in `charset` (a label of the content type),
// through iconv; UTF-8 when the label is empty or unknown.
std::string decode_text_in_charset(std::string_view bytes, std::string_view charset);

// The charset parameter of a content type, unquoted; empty when none.
std::string content_type_charset(std::string_view content_type);

}  // namespace dezova
