#include "app/tiles/vector_source.hpp"

#include <sys/stat.h>

#include <chrono>

#include <nlohmann/json.hpp>
#include <protozero/pbf_reader.hpp>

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

namespace gustline {
namespace {

constexpr std::string_view kVectorSourceLog = "gustline::vector_tiles";
constexpr std::chrono::seconds kTemplateLifetime{43'200};
constexpr std::size_t kVectorSourceMaxInflatedTile = 64u << 20;

std::optional<std::string> cached_template(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  const auto modified =
      std::chrono::sys_seconds(std::chrono::seconds(st.st_mtim.tv_sec)) +
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(st.st_mtim.tv_nsec));
  const auto age = base::clock().now() - modified;
  if (age < std::chrono::milliseconds(0) || age >= kTemplateLifetime) return std::nullopt;
  auto text = base::read_file(file);
  if (!text || !base::is_valid_utf8(*text)) return std::nullopt;
  return std::string(dezova::trim_whitespace(*text));
}

}  // namespace

std::string_view vector_tile_host() {
  return "https://tiles.openfreemap.org";
}

std::optional<std::string> resolve_vector_tile_template(
    const base::HttpClient& client, const std::optional<std::filesystem::path>& cache_folder) {
  if (cache_folder)
    if (auto t = cached_template(*cache_folder / kTemplateCacheFile)) return t;
  auto response = client.get(std::string(vector_tile_host()) + "/planet");
  if (!response || (response->status >= 400 && response->status <= 599)) return std::nullopt;
  const auto doc = nlohmann::json::parse(response->body, nullptr, false);
  if (!doc.is_object()) return std::nullopt;
  const auto tiles = doc.find("tiles");
  if (tiles == doc.end() || !tiles->is_array() || tiles->empty() || !(*tiles)[0].is_string())
    return std::nullopt;
  std::string tmpl = (*tiles)[0].get<std::string>();
  if (cache_folder) {
    std::error_code ec;
    std::filesystem::create_directories(*cache_folder, ec);
    // Through a temporary file: a reader must never take half a template.
    (void)base::write_file_atomic(*cache_folder / kTemplateCacheFile, tmpl);
  }
  return tmpl;
}

base::Status check_vector_tile_body(std::string_view body) {
  std::vector<std::uint8_t> inflated;
  if (body.size() >= 2 && static_cast<unsigned char>(body[0]) == 0x1F &&
      static_cast<unsigned char>(body[1]) == 0x8B) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(body.data());
    if (!base::decompress(base::Compression::gzip, {p, body.size()}, inflated, kVectorSourceMaxInflatedTile)
             .ok())
      return base::fail("not a vector tile: broken gzip stream");
    body = {reinterpret_cast<const char*>(inflated.data()), inflated.size()};
  }
  try {
    protozero::pbf_reader msg(body.data(), body.size());
    while (msg.next()) {
      if (msg.tag() == 3 && msg.wire_type() == protozero::pbf_wire_type::length_delimited) {
        protozero::pbf_reader layer = msg.get_message();
        while (layer.next()) layer.skip();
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
  auto fetched = fetch_tiles_side_by_side(client, urls);
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const VisibleTile& t = tiles[i];
    if (!fetched[i]) {
      base::log_warn(kVectorSourceLog, "vector tile {}: {}", loggable_tile_url(urls[i]), fetched[i].error());
      continue;
    }
    const TileId id{t.x, t.y, t.z};
    DecodedVectorTile decoded = decode_vector_tile(fetched[i]->body, id, style, display_zoom);
    batch.labels.insert(batch.labels.end(), std::make_move_iterator(decoded.labels.begin()),
                        std::make_move_iterator(decoded.labels.end()));
    batch.geometries.push_back({id, std::move(decoded.vertices), std::move(decoded.indices)});
  }
  return batch;
}

}  // namespace gustline
