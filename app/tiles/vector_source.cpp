/*
 * Finds the URL template of the vector tiles and judges whether a body is a well-formed vector
 * tile. A template comes from its cache file while that is fresh and whole, else from the host's
 * index over HTTP, and is then written back for the next lookup. The body check inflates gzip,
 * then goes down from tile to layer to feature geometry, and the first fault found ends it with an
 * error. A separate path turns a list of visible tiles into one batch of meshes and labels.
 */
#include "app/tiles/vector_source.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include <protozero/pbf_reader.hpp>

#include <fmt/core.h>

#include "app/tasks/url_template.hpp"
#include "app/tiles/basemap.hpp"
#include "app/tiles/cache.hpp"
#include "base/clock.hpp"
#include "base/decompress.hpp"
#include "base/fs.hpp"
#include "base/http.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"
#include "dezova/text/tokens.hpp"
#include "dezova/text/json_text.hpp"

namespace gustline {
namespace {

constexpr std::string_view kVectorSourceLog = "gustline::vector_tiles";
constexpr std::chrono::seconds kTemplateLifetime{43'200};
constexpr std::size_t kVectorSourceMaxInflatedTile = 64u << 20;
constexpr std::uint64_t kMaxTemplateFileBytes = 64u << 10;

std::optional<std::string> cached_template(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  const auto modified =
      std::chrono::sys_seconds(std::chrono::seconds(st.st_mtim.tv_sec)) +
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(st.st_mtim.tv_nsec));
  const auto age = base::clock().now() - modified;
  // A negative age means a file dated in the future, as after the clock was set back. It counts as
  // stale, or it would stay in use until the clock caught up and the lifetime passed on top.
  if (age < std::chrono::milliseconds(0) || age >= kTemplateLifetime) return std::nullopt;
  auto text = base::read_regular_file(file, kMaxTemplateFileBytes);
  if (!text || !base::is_valid_utf8(*text)) return std::nullopt;
  // Trimmed before the test for control characters, so that a line end after the template does not
  // reject the file.
  std::string tmpl(dezova::trim_whitespace(*text));
  // A damaged file would otherwise be trusted for half a day: a template
  // holds all three places and no control characters.
  const bool whole = tmpl.find("{z}") != std::string::npos && tmpl.find("{x}") != std::string::npos &&
                     tmpl.find("{y}") != std::string::npos &&
                     std::none_of(tmpl.begin(), tmpl.end(),
                                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  if (!whole) return std::nullopt;
  return tmpl;
}

// The packed commands of one feature's geometry: MoveTo (1) and LineTo (2)
// with their pairs of deltas, ClosePath (7) alone, and every point within a
// tile's width of the tile. A flipped byte in a cached tile mostly breaks
// this (a command out of step, a point far outside) and would otherwise be
// drawn as stray triangles.
base::Status check_vector_geometry(protozero::pbf_reader& feature, std::int64_t extent) {
  auto range = feature.get_packed_uint32();
  // The point runs on through all commands of the feature, since each delta is relative to the
  // point before. In 64 bits a 32-bit delta added to a point within bounds cannot overflow.
  std::int64_t x = 0, y = 0;
  bool moved = false;
  for (auto it = range.begin(); it != range.end();) {
    // The low three bits are the command, the rest its count: 9 is one MoveTo, 26 is three LineTo,
    // 15 is one ClosePath.
    const std::uint32_t id = *it & 7, count = *it >> 3;
    ++it;
    if (id == 7) {
      if (count != 1) return base::fail("not a vector tile: bad ClosePath");
      continue;
    }
    if ((id != 1 && id != 2) || count == 0) return base::fail("not a vector tile: bad geometry command");
    if (id == 2 && !moved) return base::fail("not a vector tile: LineTo before MoveTo");
    moved = true;
    for (std::uint32_t k = 0; k < count; ++k) {
      for (std::int64_t* c : {&x, &y}) {
        if (it == range.end()) return base::fail("not a vector tile: geometry cut short");
        // Zigzag coding keeps small negative deltas short: 4 gives 2, and 3 gives 1 with all bits
        // flipped, which is -2.
        const std::uint32_t v = *it++;
        *c += static_cast<std::int32_t>((v >> 1) ^ (~(v & 1) + 1));
      }
      // Tested once both coordinates have moved. With an extent of 4096, each may lie from -4096
      // to 8192 inclusive.
      if (x < -extent || x > 2 * extent || y < -extent || y > 2 * extent)
        return base::fail("not a vector tile: point far outside the tile");
    }
  }
  return {};
}

// One layer: its fields of the types the schema gives them, and each
// feature's tags (pairs of key and value indices) and geometry.
base::Status check_vector_layer(std::string_view bytes) {
  using protozero::pbf_wire_type;
  std::int64_t extent = 4096;
  std::uint64_t keys = 0, values = 0;
  // Two passes over the same bytes: protobuf fields may come in any order, so a feature can stand
  // before the keys, values or extent it is checked against.
  protozero::pbf_reader fields(bytes.data(), bytes.size());
  while (fields.next()) {
    const auto type = fields.wire_type();
    const bool varint = type == pbf_wire_type::varint, delimited = type == pbf_wire_type::length_delimited;
    switch (fields.tag()) {
      case 1:  // name
        if (!delimited) return base::fail("not a vector tile: layer name of the wrong type");
        // A field must be read or skipped before the reader can go on to the next one.
        fields.skip();
        break;
      case 3:  // keys
      case 4:  // values
        if (!delimited) return base::fail("not a vector tile: layer key or value of the wrong type");
        ++(fields.tag() == 3 ? keys : values);
        fields.skip();
        break;
      case 5:  // extent
        if (!varint) return base::fail("not a vector tile: layer extent of the wrong type");
        extent = fields.get_uint32();
        // An extent of zero would allow no point but the origin, so it is taken as the default.
        if (extent == 0) extent = 4096;
        break;
      case 15:  // version
        if (!varint) return base::fail("not a vector tile: layer version of the wrong type");
        fields.skip();
        break;
      case 2:  // features, checked below once the extent and counts are known
        if (!delimited) return base::fail("not a vector tile: feature of the wrong type");
        fields.skip();
        break;
      default:
        fields.skip();
    }
  }
  protozero::pbf_reader layer(bytes.data(), bytes.size());
  // The first pass has shown that each field 2 is length-delimited, so it can be opened as a
  // message here.
  while (layer.next(2)) {
    protozero::pbf_reader feature = layer.get_message();
    while (feature.next()) {
      if (feature.tag() == 3) {  // the geometry type
        if (feature.wire_type() != pbf_wire_type::varint)
          return base::fail("not a vector tile: feature type of the wrong type");
        feature.skip();
      } else if (feature.tag() == 2 || feature.tag() == 4) {
        // Tested before the read: a varint here would otherwise be taken for the length of a
        // packed array.
        if (feature.wire_type() != pbf_wire_type::length_delimited)
          return base::fail("not a vector tile: feature field of the wrong type");
        if (feature.tag() == 4) {
          if (auto g = check_vector_geometry(feature, extent); !g) return g;
          continue;
        }
        auto tags = feature.get_packed_uint32();
        std::size_t n = 0;
        // Even positions index the keys, odd ones the values. With 2 keys and 5 values the pair 1,
        // 4 passes, while 4, 1 fails at its first number.
        for (auto it = tags.begin(); it != tags.end(); ++it, ++n)
          if (*it >= (n % 2 == 0 ? keys : values)) return base::fail("not a vector tile: tag out of range");
        if (n % 2 != 0) return base::fail("not a vector tile: tag without a value");
      } else {
        feature.skip();
      }
    }
  }
  return {};
}

}  // namespace

// Holds the scheme as well as the host; the pipeline passes it through url_host where it needs the
// bare name.
std::string_view vector_tile_host() {
  return "https://tiles.openfreemap.org";
}

// For callers that need no reason: a failure of the fetch becomes an empty result and its error is
// dropped.
std::optional<std::string> resolve_vector_tile_template(
    const base::HttpClient& client, const std::optional<std::filesystem::path>& cache_folder) {
  auto t = fetch_vector_tile_template(client, cache_folder);
  if (!t) return std::nullopt;
  return std::move(*t);
}

base::Result<std::string> fetch_vector_tile_template(
    const base::HttpClient& client, const std::optional<std::filesystem::path>& cache_folder) {
  if (cache_folder)
    if (auto t = cached_template(*cache_folder / kTemplateCacheFile)) return *t;
  const std::string index = std::string(vector_tile_host()) + "/planet";
  auto response = client.get(index);
  if (!response) return base::fail(response.error());
  if (response->status >= 400 && response->status <= 599)
    return base::fail(fmt::format("{} answered HTTP {}", index, response->status));
  // Each step may come up empty (no JSON, no "tiles" array, an empty array, a first entry that is
  // no string), and all of them end in the one error below. Entries after the first are not used.
  const auto doc = dezova::parse_json_value(response->body);
  const base::json::Value::Array* tiles = doc ? doc->array_at("tiles") : nullptr;
  const auto first = tiles && !tiles->empty() ? tiles->front().string() : std::nullopt;
  // The body is as the server sent it: one that is no UTF-8 is no index either.
  if (!first || !base::is_valid_utf8(response->body)) return base::fail(fmt::format("{} is no tile index", index));
  std::string tmpl(*first);
  // Storing is best effort: when the folder or file cannot be written, the template is still
  // returned and a later call asks the index again.
  if (cache_folder) {
    std::error_code ec;
    std::filesystem::create_directories(*cache_folder, ec);
    // Through a temporary file: a reader must never take half a template.
    (void)base::write_file_atomic(*cache_folder / kTemplateCacheFile, tmpl);
  }
  return tmpl;
}

// An empty body passes, as a tile without layers: the loop finds nothing to reject.
base::Status check_vector_tile_body(std::string_view body) {
  // Declared out here because `body` is pointed at these bytes after inflating and is read until
  // the end of the function.
  std::vector<std::uint8_t> inflated;
  // The two bytes that open a gzip stream. A plain tile cannot start with 0x1F, which would be
  // field 3 with wire type 7, and protobuf has no such type.
  if (body.size() >= 2 && static_cast<unsigned char>(body[0]) == 0x1F &&
      static_cast<unsigned char>(body[1]) == 0x8B) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(body.data());
    if (!base::decompress(base::Compression::gzip, {p, body.size()}, inflated, kVectorSourceMaxInflatedTile)
             .ok())
      return base::fail("not a vector tile: broken gzip stream");
    body = {reinterpret_cast<const char*>(inflated.data()), inflated.size()};
  }
  // Covers the layer and geometry checks too: a length or varint that runs past the end throws
  // from the reader there and becomes an error here.
  try {
    protozero::pbf_reader msg(body.data(), body.size());
    while (msg.next()) {
      if (msg.tag() == 3 && msg.wire_type() == protozero::pbf_wire_type::length_delimited) {
        const protozero::data_view layer = msg.get_view();
        if (auto checked = check_vector_layer({layer.data(), layer.size()}); !checked) return checked;
      } else {
        msg.skip();
      }
    }
  } catch (const protozero::exception&) {
    return base::fail("not a vector tile");
  }
  return {};
}

VectorTileBatch fetch_vector_tiles(const base::HttpClient& client, std::string_view tmpl,
                                   std::span<const VisibleTile> tiles, VectorStyle style,
                                   double display_zoom) {
  VectorTileBatch batch;
  std::vector<std::string> urls;
  for (const VisibleTile& t : tiles) urls.push_back(expand_tile_url_template(tmpl, t.z, t.x, t.y));
  // Results are matched to tiles by index, so `urls`, `tiles` and `fetched` must keep the same
  // order.
  auto fetched = fetch_tiles_side_by_side(client, urls);
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const VisibleTile& t = tiles[i];
    if (!fetched[i]) {
      base::log_warn(kVectorSourceLog, "vector tile {}: {}", loggable_tile_url(urls[i]), fetched[i].error());
      // A tile that failed is left out, so the batch may hold fewer geometries than `tiles`; each
      // carries its id for that reason.
      continue;
    }
    const TileId id{t.x, t.y, t.z};
    DecodedVectorTile decoded = decode_vector_tile(fetched[i]->body, id, style, display_zoom);
    // Labels of all tiles go into one list in tile order, without the tile's id.
    batch.labels.insert(batch.labels.end(), std::make_move_iterator(decoded.labels.begin()),
                        std::make_move_iterator(decoded.labels.end()));
    batch.geometries.push_back({id, std::move(decoded.vertices), std::move(decoded.indices)});
  }
  return batch;
}

}  // namespace gustline
