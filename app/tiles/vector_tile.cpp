/*
 * Decodes one vector tile in stages: decode_vector_tile inflates it if needed, splits it into
 * layers, and decodes features one by one as each drawing pass asks for them. The Decoder collects
 * the output, tessellating each shape into a shared scratch path and appending it in world units.
 * Triangles are drawn in the order they are appended, so the order of the passes is the painting
 * order. Names, keys and text values are views into the tile's bytes or the inflated buffer, which
 * must outlive the layers. Damage inside a feature costs that feature alone, while damage to a
 * layer leaves only the background.
 */
#include "app/tiles/vector_tile.hpp"

#include <cmath>
#include <optional>
#include <span>

#include <fmt/core.h>
#include <protozero/pbf_reader.hpp>

#include "app/tiles/path_tessellator.hpp"
#include "base/decompress.hpp"
#include "base/numeric.hpp"

namespace gustline {
namespace {

// A tile's layers inflate to a few MiB at most; a stream claiming more is
// not a map tile.
constexpr std::size_t kVectorTileMaxInflatedTile = 64u << 20;
constexpr double kVectorTileArcTolerancePx = 0.1;
// Used when a layer states no extent, or states 0.
constexpr std::uint32_t kDefaultExtent = 4096;
// Counts labels kept per tile, not features looked at.
constexpr std::size_t kMaxPoiLabels = 12;

// Message and field numbers of the vector tile protobuf schema.
namespace pb {
constexpr protozero::pbf_tag_type tile_layers = 3;
constexpr protozero::pbf_tag_type layer_version = 15, layer_name = 1, layer_features = 2, layer_keys = 3,
                                  layer_values = 4, layer_extent = 5;
constexpr protozero::pbf_tag_type feature_tags = 2, feature_type = 3, feature_geometry = 4;
constexpr protozero::pbf_tag_type value_string = 1, value_float = 2, value_double = 3, value_int = 4,
                                  value_uint = 5, value_sint = 6, value_bool = 7;
}  // namespace pb

using VectorTileWire = protozero::pbf_wire_type;
// Packs field number and wire type into one constant usable as a case label: field 3,
// length-delimited (2), is 3 * 8 + 2 = 26.
constexpr std::uint32_t vector_tile_field(protozero::pbf_tag_type tag, VectorTileWire type) {
  return protozero::tag_and_type(tag, type);
}

std::string_view sv(protozero::data_view v) {
  return {v.data(), v.size()};
}
protozero::pbf_reader reader(std::string_view s) {
  return protozero::pbf_reader(s.data(), s.size());
}

// The fixed underlying type lets any number in the tile be cast to it. A number not listed here
// matches none of the type checks in fill, stroke and label_point, so such a feature draws
// nothing.
enum class GeomType : std::uint32_t { unknown = 0, point = 1, linestring = 2, polygon = 3 };

// Features stay encoded while the layer is read, because their tags are indices into `keys` and
// `values`, and protobuf allows those fields to come after the features. They can be resolved only
// once the whole layer has been seen.
struct Layer {
  std::string_view name;
  std::uint32_t version = 1;
  std::uint32_t extent = kDefaultExtent;
  std::vector<std::string_view> keys;
  std::vector<VtValue> values;
  std::vector<std::string_view> features;  // encoded Feature messages
};

// If several fields are set the last one wins, and a message with none that is known stays VtNull.
VtValue read_value(protozero::pbf_reader msg) {
  VtValue v = VtNull{};
  while (msg.next()) {
    // Field and wire type together: a field of the wrong type is skipped,
    // never read with the getter of another.
    switch (msg.tag_and_type()) {
      case vector_tile_field(pb::value_string, VectorTileWire::length_delimited):
        v = sv(msg.get_view());
        break;
      case vector_tile_field(pb::value_float, VectorTileWire::fixed32):
        v = msg.get_float();
        break;
      case vector_tile_field(pb::value_double, VectorTileWire::fixed64):
        v = msg.get_double();
        break;
      case vector_tile_field(pb::value_int, VectorTileWire::varint):
        v = VtInt{msg.get_int64()};
        break;
      case vector_tile_field(pb::value_uint, VectorTileWire::varint):
        v = msg.get_uint64();
        break;
      case vector_tile_field(pb::value_sint, VectorTileWire::varint):
        v = VtSint{msg.get_sint64()};
        break;
      case vector_tile_field(pb::value_bool, VectorTileWire::varint):
        // The bool getter reads its byte without looking for the end, unlike
        // the other varint getters: a tag as the message's last byte would
        // be read past.
        if (msg.length() == 0) throw protozero::end_of_buffer_exception{};
        v = msg.get_bool();
        break;
      default:
        msg.skip();
    }
  }
  return v;
}

Layer read_layer(protozero::pbf_reader msg) {
  Layer layer;
  while (msg.next()) {
    switch (msg.tag_and_type()) {
      case vector_tile_field(pb::layer_version, VectorTileWire::varint):
        layer.version = msg.get_uint32();
        break;
      case vector_tile_field(pb::layer_name, VectorTileWire::length_delimited):
        layer.name = sv(msg.get_view());
        break;
      case vector_tile_field(pb::layer_features, VectorTileWire::length_delimited):
        layer.features.emplace_back(sv(msg.get_view()));
        break;
      case vector_tile_field(pb::layer_keys, VectorTileWire::length_delimited):
        layer.keys.emplace_back(sv(msg.get_view()));
        break;
      case vector_tile_field(pb::layer_values, VectorTileWire::length_delimited):
        // An empty or unknown value is still added as VtNull, since skipping it would shift the
        // index of every value after it.
        layer.values.push_back(read_value(msg.get_message()));
        break;
      // An extent of 0 would put every point at infinity.
      case vector_tile_field(pb::layer_extent, VectorTileWire::varint):
        layer.extent = msg.get_uint32();
        if (layer.extent == 0) layer.extent = kDefaultExtent;
        break;
      default:
        msg.skip();
    }
  }
  return layer;
}

using Ring = std::vector<PathPoint>;

struct Feature {
  GeomType type = GeomType::unknown;
  std::vector<Ring> paths;  // each MoveTo begins one, in extent units
  FeatureProperties properties;
};

// Undoes zig-zag coding, where the lowest bit holds the sign: 0, 1, 2, 3 become 0, -1, 1, -2. Done
// unsigned, so that no step overflows.
std::int32_t zigzag(std::uint32_t v) {
  return static_cast<std::int32_t>((v >> 1) ^ (~(v & 1) + 1));
}

// The command stream: MoveTo (1) and LineTo (2) with zig-zag deltas, ClosePath
// (7) without parameters. Any other command, or parameters cut short, fails
// the whole geometry.
std::optional<std::vector<Ring>> decode_geometry(std::span<const std::uint32_t> cmds) {
  std::vector<Ring> paths;
  // The cursor runs on across commands and paths, since a MoveTo is relative to the last point
  // too. 64 bits leave room for the sum of many 32-bit deltas. Example: 9 4 4 18 0 16 16 0 is a
  // MoveTo to (2,2), then a LineTo with two points, (2,10) and (10,10).
  std::int64_t cx = 0, cy = 0;
  std::size_t i = 0;
  while (i < cmds.size()) {
    // The low three bits are the command and the rest its repeat count: 18 is 2 * 8 + 2, a LineTo
    // with two points.
    const std::uint32_t id = cmds[i] & 7, count = cmds[i] >> 3;
    ++i;
    if (id == 7) continue;  // rings are closed by the fill itself
    if (id != 1 && id != 2) return std::nullopt;
    // Each repeat takes two parameters, and this check is what keeps cmds[i + 1] below in range.
    // With three numbers left, 3 / 2 allows one point, so a count of 2 fails.
    if (count > (cmds.size() - i) / 2) return std::nullopt;
    // A LineTo before any MoveTo has no path to extend, and paths.back() would be undefined.
    if (id == 2 && paths.empty()) return std::nullopt;
    for (std::uint32_t k = 0; k < count; ++k, i += 2) {
      cx += zigzag(cmds[i]);
      cy += zigzag(cmds[i + 1]);
      // Inside the loop, so a MoveTo with a count of 3 gives three paths of one point each, the
      // form of a multipoint.
      if (id == 1) paths.emplace_back();
      paths.back().push_back({static_cast<double>(cx), static_cast<double>(cy)});
    }
  }
  return paths;
}

// Yields none for bad tags or geometry, and lets protozero's exceptions through for a broken
// encoding; for_each_feature treats both as "skip this feature". The properties borrow from the
// layer, so it must outlive the feature.
std::optional<Feature> read_feature(const Layer& layer, std::string_view bytes) {
  Feature f;
  std::vector<std::uint32_t> cmds;
  auto msg = reader(bytes);
  while (msg.next()) {
    switch (msg.tag_and_type()) {
      case vector_tile_field(pb::feature_tags, VectorTileWire::length_delimited): {
        auto range = msg.get_packed_uint32();
        auto it = range.begin();
        while (it != range.end()) {
          const std::uint32_t k = *it++;
          // Tags come as pairs of key and value index. An odd count, or an index beyond the
          // layer's lists, rejects the feature.
          if (it == range.end()) return std::nullopt;
          const std::uint32_t v = *it++;
          if (k >= layer.keys.size() || v >= layer.values.size()) return std::nullopt;
          f.properties.emplace_back(layer.keys[k], layer.values[v]);
        }
        break;
      }
      case vector_tile_field(pb::feature_type, VectorTileWire::varint):
        f.type = static_cast<GeomType>(msg.get_enum());
        break;
      case vector_tile_field(pb::feature_geometry, VectorTileWire::length_delimited): {
        auto range = msg.get_packed_uint32();
        // A repeated geometry field replaces the earlier one, whereas repeated tags add up.
        // Decoding waits until the loop is over, so the order of the fields does not matter.
        cmds.assign(range.begin(), range.end());
        break;
      }
      default:
        msg.skip();
    }
  }
  auto paths = decode_geometry(cmds);
  if (!paths) return std::nullopt;
  f.paths = std::move(*paths);
  return f;
}

// Searches from the back, so the last of several equal keys wins. The pointer holds only as long
// as `props` is left unchanged.
const VtValue* property(const FeatureProperties& props, std::string_view key) {
  for (auto it = props.rbegin(); it != props.rend(); ++it)
    if (it->first == key) return &it->second;
  return nullptr;
}

// The state of decoding one tile. `scratch` is shared by fills and strokes, so each must reset it,
// tessellate and append before the next begins.
struct Decoder {
  TileId tile;
  VectorStyle style;
  double display_zoom;
  DecodedVectorTile out;
  TessellatedPath scratch;
  std::vector<VectorVertex> scratch_vertices;

  double tiles_per_world() const { return std::exp2(static_cast<double>(tile.z)); }

  // Extent units of a layer to world units.
  PathPoint world(const Layer& layer, const PathPoint& p) const {
    // Example: at zoom 1, tile x 1, a point at 2048 of an extent of 4096 lands at (1 + 0.5) / 2 =
    // 0.75. Points beyond the extent simply map outside the tile's square.
    const double n = tiles_per_world(), e = layer.extent;
    return {(tile.x + p.x / e) / n, (tile.y + p.y / e) / n};
  }

  // Must run before anything else is added: its indices 0 to 3 are written without an offset and
  // count on an empty vertex list.
  void background() {
    const auto colors = vector_style_colors(style);
    if (!colors.has_background) return;
    const double n = tiles_per_world();
    const VectorVertex v{0,
                         0,
                         srgb_to_linear(colors.background[0]),
                         srgb_to_linear(colors.background[1]),
                         srgb_to_linear(colors.background[2]),
                         colors.background[3] / 255.0f};
    for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
      VectorVertex c = v;
      c.x = static_cast<float>((tile.x + dx) / n);
      c.y = static_cast<float>((tile.y + dy) / n);
      out.vertices.push_back(c);
    }
    out.indices.insert(out.indices.end(), {0, 1, 2, 0, 2, 3});
  }

  // The scratch path, mapped by `to_world`, appended in one colour.
  template <class ToWorld>
  void append(const Rgba8& rgba, float alpha, ToWorld to_world) {
    const float r = srgb_to_linear(rgba[0]), g = srgb_to_linear(rgba[1]), b = srgb_to_linear(rgba[2]);
    // Read before the points go in, as it shifts the path's own indices to where its vertices
    // land. After a background of four vertices, scratch index 0 becomes 4.
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    for (const PathPoint& p : scratch.points) {
      const PathPoint w = to_world(p);
      out.vertices.push_back({static_cast<float>(w.x), static_cast<float>(w.y), r, g, b, alpha});
    }
    for (std::uint32_t i : scratch.indices) out.indices.push_back(base + i);
  }

  // append copies all that the scratch path holds, so points left from an earlier shape would be
  // drawn again in the new colour.
  void reset_scratch() {
    scratch.points.clear();
    scratch.indices.clear();
  }

  // All rings go to the tessellator together: under the even-odd rule a ring inside another cuts a
  // hole whichever way it winds.
  void fill(const Layer& layer, const Feature& f, std::uint32_t colour) {
    if (f.type != GeomType::polygon) return;
    reset_scratch();
    // Extent units keep the tessellator on well-spaced integers.
    if (!tessellate_fill_even_odd(f.paths, scratch)) return;
    const Rgba8 rgba{static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                     static_cast<std::uint8_t>(colour), 255};
    append(rgba, 1.0f, [&](const PathPoint& p) { return world(layer, p); });
  }

  void stroke(const Layer& layer, const Feature& f, const LineStyle& line) {
    if (f.type != GeomType::linestring) return;
    reset_scratch();
    // Stroked in pixels of the display zoom, so caps and joins are flattened
    // to a tenth of a pixel and the width is the style's pixel width there.
    const double world_px = 256.0 * std::exp2(display_zoom);
    // Example: a zoom 10 tile shown at zoom 10 with an extent of 4096 has 262144 / 1024 / 4096 =
    // 0.0625 pixels per unit, which makes the tile 256 pixels wide.
    const double px_per_unit = world_px / tiles_per_world() / layer.extent;
    std::vector<PathPoint> px;
    for (const Ring& path : f.paths) {
      px.clear();
      for (const PathPoint& p : path) px.push_back({p.x * px_per_unit, p.y * px_per_unit});
      // Takes half the width, so a line of 2.2 pixels reaches 1.1 to each side. The paths of one
      // feature gather in the scratch path and are appended together.
      tessellate_stroke(px, line.width / 2.0, kVectorTileArcTolerancePx, scratch);
    }
    // The pixel points are relative to the tile's corner, so the corner is added back here, in
    // world units.
    const double ox = tile.x / tiles_per_world(), oy = tile.y / tiles_per_world();
    append(line.color, line.color[3] / 255.0f, [&](const PathPoint& p) {
      return PathPoint{ox + p.x / world_px, oy + p.y / world_px};
    });
  }

  // A multipoint is labelled at its first point only.
  std::optional<PathPoint> label_point(const Layer& layer, const Feature& f) const {
    if (f.type != GeomType::point || f.paths.empty() || f.paths.front().empty()) return std::nullopt;
    return world(layer, f.paths.front().front());
  }
};

bool is_integer(const VtValue& v) {
  return std::holds_alternative<VtInt>(v) || std::holds_alternative<VtSint>(v) ||
         std::holds_alternative<std::uint64_t>(v);
}

// Call only when is_integer holds: for any other type std::get throws. An unsigned value above the
// signed 64-bit maximum becomes that maximum.
std::int64_t integer_of(const VtValue& v) {
  if (const auto* i = std::get_if<VtInt>(&v)) return i->v;
  if (const auto* s = std::get_if<VtSint>(&v)) return s->v;
  return base::sat_cast<std::int64_t>(std::get<std::uint64_t>(v));
}

// An English name that is missing or empty falls back to the plain one.
std::string label_text(const FeatureProperties& props) {
  std::string text = feature_property_text(&props, "name:en");
  if (text.empty()) text = feature_property_text(&props, "name");
  return text;
}

// The first layer of a name is used and later ones of the same name are ignored. The pointer goes
// into the vector, so `layers` must not change while it is held.
const Layer* find_layer(const std::vector<Layer>& layers, std::string_view name) {
  for (const Layer& l : layers)
    if (l.name == name) return &l;
  return nullptr;
}

// The callback returns false to stop early. It runs outside the try block, so only decoding errors
// are swallowed. Nothing is cached: a layer visited twice is decoded twice.
template <class F>
void for_each_feature(const Layer& layer, F&& f) {
  for (std::string_view bytes : layer.features) {
    std::optional<Feature> feature;
    try {
      feature = read_feature(layer, bytes);
    } catch (const protozero::exception&) {
      continue;
    }
    if (!feature) continue;
    if (!f(*feature)) return;
  }
}

}  // namespace

std::string feature_property_text(const FeatureProperties* properties, std::string_view key) {
  if (!properties) return {};
  const VtValue* v = property(*properties, key);
  if (!v) return {};
  // Gives numbers and strings one textual form, which is what the style rules compare: an admin
  // level stored as the integer 2, the double 2.0 or the string "2" reads "2" each time.
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::string_view>)
          return std::string(x);
        else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
          return std::to_string(base::sat_cast<std::int64_t>(x));
        else if constexpr (std::is_same_v<T, VtInt> || std::is_same_v<T, VtSint>)
          return std::to_string(x.v);
        else if constexpr (std::is_same_v<T, std::uint64_t>)
          return std::to_string(x);
        else
          return {};
      },
      *v);
}

DecodedVectorTile decode_vector_tile(std::string_view bytes, TileId tile, VectorStyle style,
                                     double display_zoom) {
  Decoder d{tile, style, display_zoom, {}, {}, {}};
  d.scratch.points.reserve(512);
  d.scratch.indices.reserve(1024);
  // Drawn before any byte is looked at, so that an unreadable tile still covers its square in
  // styles with a background.
  d.background();

  // Declared outside the branch because `bytes`, and through it every layer view, may point into
  // it until the function returns. The labels own their text, so the result keeps no view of it.
  std::vector<std::uint8_t> inflated;
  // The two bytes that open a gzip stream. A plain tile cannot start with 0x1F, which would be
  // wire type 7, and protobuf has none. For the same reason a stream that fails to inflate is
  // rejected by the reader below, leaving the background.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
      static_cast<unsigned char>(bytes[1]) == 0x8B) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (base::decompress(base::Compression::gzip, {p, bytes.size()}, inflated, kVectorTileMaxInflatedTile)
            .ok())
      bytes = {reinterpret_cast<const char*>(inflated.data()), inflated.size()};
  }

  std::vector<Layer> layers;
  try {
    // Splits the tile into layers before reading any of them; an error at this outer level returns
    // at once with the background.
    std::vector<std::string_view> raw;
    auto msg = reader(bytes);
    while (msg.next()) {
      if (msg.tag() == pb::tile_layers && msg.wire_type() == protozero::pbf_wire_type::length_delimited)
        raw.emplace_back(sv(msg.get_view()));
      else
        msg.skip();
    }
    try {
      for (std::string_view l : raw) {
        layers.push_back(read_layer(reader(l)));
        // An unknown version in one layer drops all layers, not just that one, so the tile is
        // never drawn in part.
        if (layers.back().version != 1 && layers.back().version != 2) {
          layers.clear();
          break;
        }
      }
    } catch (const protozero::exception&) {
      layers.clear();  // an unreadable layer list draws nothing but the background
    }
  } catch (const protozero::exception&) {
    // `out` is a member, not a local of its own, so without the move the return would copy all its
    // lists.
    return std::move(d.out);
  }

  // Bottom to top: water covers the land layers and buildings cover water. Tile order is
  // irrelevant, as each layer is looked up by name.
  for (std::string_view name : {"landcover", "landuse", "park", "water", "building"}) {
    const Layer* layer = find_layer(layers, name);
    if (!layer) continue;
    for_each_feature(*layer, [&](const Feature& f) {
      const auto colour = vector_fill_color(style, name, feature_property_text(&f.properties, "class"));
      if (colour) d.fill(*layer, f, *colour);
      return true;
    });
  }

  // One pass over a layer. `property` names the feature property handed to the style rules, and an
  // empty one hands them empty text, enough for waterways, whose style ignores it.
  struct LineStep {
    std::string_view layer;
    std::string_view property;
    bool casing;
  };
  // "transportation" is walked twice so that all casings lie under all roads; done in one pass,
  // the casing of a later road would cut across an earlier one at a crossing. Boundaries come
  // last, on top.
  constexpr LineStep kLineSteps[] = {{"waterway", "", false},
                                     {"aeroway", "class", false},
                                     {"transportation", "class", true},
                                     {"transportation", "class", false},
                                     {"boundary", "admin_level", false}};
  for (const LineStep& step : kLineSteps) {
    const Layer* layer = find_layer(layers, step.layer);
    if (!layer) continue;
    const bool boundary = step.layer == "boundary";
    for_each_feature(*layer, [&](const Feature& f) {
      // A boundary marked as maritime is left out at all zooms and in all styles.
      if (boundary && feature_property_text(&f.properties, "maritime") == "1") return true;
      const std::string text =
          step.property.empty() ? std::string() : feature_property_text(&f.properties, step.property);
      // County lines crowd low-zoom tiles.
      if (boundary && text == "6" && tile.z <= 6) return true;
      const auto line =
          step.casing ? vector_casing_style(style, text) : vector_line_style(style, step.layer, text);
      if (line) d.stroke(*layer, f, *line);
      return true;
    });
  }

  const Layer* place = find_layer(layers, "place");
  if (!place) return std::move(d.out);
  for_each_feature(*place, [&](const Feature& f) {
    const std::string cls = feature_property_text(&f.properties, "class");
    if (cls != "city" && cls != "town") return true;
    std::string text = label_text(f.properties);
    if (text.empty()) return true;
    const auto at = d.label_point(*place, f);
    if (!at) return true;
    const VtValue* rank = property(f.properties, "rank");
    const bool city = cls == "city";
    // A rank that is missing, or stored as text or a float, counts as 100. Cities show from zoom 0
    // and towns from 9.
    d.out.labels.push_back({std::move(text), static_cast<float>(at->x), static_cast<float>(at->y),
                            rank && is_integer(*rank) ? integer_of(*rank) : 100, city ? 0.0f : 9.0f, city});
    return true;
  });

  // These labels get the fixed rank 500, less important than the default 100 of a place, and show
  // from zoom 14.
  if (const Layer* poi = find_layer(layers, "poi")) {
    std::size_t count = 0;
    for_each_feature(*poi, [&](const Feature& f) {
      const std::string cls = feature_property_text(&f.properties, "class");
      static constexpr std::string_view kClasses[] = {"police",    "college",   "stadium",
                                                      "airport",   "railway",   "hospital",
                                                      "town_hall", "aerodrome", "fire_station"};
      bool wanted = false;
      for (std::string_view c : kClasses) wanted = wanted || cls == c;
      if (!wanted) return true;
      std::string text = label_text(f.properties);
      if (text.empty()) return true;
      const auto at = d.label_point(*poi, f);
      if (!at) return true;
      d.out.labels.push_back(
          {std::move(text), static_cast<float>(at->x), static_cast<float>(at->y), 500, 14.0f, false});
      // Only labels really added are counted, since the features passed over return earlier. The
      // twelfth is still kept: the count reaches 12, the comparison fails and the walk ends.
      return ++count < kMaxPoiLabels;
    });
  }
  return std::move(d.out);
}

}  // namespace gustline
