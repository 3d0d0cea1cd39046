/*
 * Works out what the enabled placefile and plug-in sources show at this moment and converts it for
 * drawing. The list of visible items is built first; the mesh entries, the symbols and the
 * fingerprint are all derived from it. Its entries hold pointers into the layers' payloads and
 * positions in the layer list, so it must be used while those layers stand unchanged, and the
 * symbols must be built from the same feeds.
 */
#include "app/frame/placefile_items.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <string>

#include "app/ui/map_pane/layer_strengths.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/ui/placefile_manager/placefile_manager_view.hpp"

namespace gustline {

// The world is taken as a Web Mercator square 256 * 2^zoom pixels wide, with center_y 0.5 at the
// equator. At 1024 px and zoom 8 the view spans 1/64 of it: about 338 nmi at center_y 0.5, about
// 135 nmi at 0.25, where the cosine is about 0.4.
float view_height_nmi(float height_px, double zoom, double center_y) {
  // 1/cosh gives the cosine of the latitude straight from the Mercator y. It is still about 0.086
  // at center_y 0 or 1, so the 0.05 floor acts only beyond the map's edges.
  const double cos_lat = std::max(1.0 / std::cosh((2 * center_y - 1) * std::numbers::pi), 0.05);
  return static_cast<float>(static_cast<double>(height_px) * (1.0 / (std::exp2(zoom) * 256.0)) * 40075.017 *
                            cos_lat / 1.852);
}

std::vector<VisiblePlacefileItem> collect_visible_placefile_items(const AppMapState& map,
                                                                  const AppSettings& settings,
                                                                  const AppFeeds& feeds,
                                                                  const AppServices& services,
                                                                  base::UtcTime now) {
  std::vector<VisiblePlacefileItem> out;
  if (map.panes.empty() || map.active_pane >= map.panes.size()) return out;
  const Pane& pane = map.panes[map.active_pane];
  const float height = view_height_nmi(map.map_viewport_size[1], pane.zoom, pane.center_y);
  struct Source {
    std::string key;
    float opacity;
  };
  // A layer of a stale feed is drawn weaker, as every stale layer is.
  const auto strength = [&](const LayerRequest& feed) { return feed_layer_strength(feeds, services, feed); };
  std::vector<Source> sources;
  // A source switched off draws nothing, whatever content its layer still holds.
  for (const auto& p : settings.settings.placefiles)
    if (p.enabled) sources.push_back({p.url, p.opacity * strength(layer_request::Placefile{p.url})});
  // A plug-in brings no opacity setting here, so the feed strength stands alone. The same key
  // names the request and finds the layer below.
  for (const auto& p : settings.settings.plugins) {
    if (!p.enabled) continue;
    PluginInvocation run;
    run.name = plugin_layer_key(p.name);
    sources.push_back({run.name, strength(layer_request::Plugin{run})});
  }
  const auto& layers = feeds.feeds.placefile_layers;
  // Walking the sources rather than the layers keeps the settings order, whatever order the layers
  // are stored in.
  for (const auto& source : sources) {
    const auto it = std::ranges::find(layers, source.key, &PlacefileLayer::key);
    if (it == layers.end() || !it->payload) continue;
    const auto index = static_cast<std::size_t>(it - layers.begin());
    for (const auto& item : it->payload->items) {
      // A threshold of 0 or less sets no limit. With 100, the item shows at a view height of 100
      // nmi and is gone at 101.
      if (item.threshold > 0 && height > item.threshold) continue;
      // Both ends of the range count as inside it.
      if (item.time_range && (now < item.time_range->start || now > item.time_range->end)) continue;
      out.push_back({&item, source.opacity, index});
    }
  }
  return out;
}

std::vector<PlacefileOverlayEntry> placefile_overlay_entries(const std::vector<VisiblePlacefileItem>& items) {
  std::vector<PlacefileOverlayEntry> out;
  out.reserve(items.size());
  for (const auto& v : items) out.push_back({v.item, v.opacity});
  return out;
}

namespace {

// With an anchor, the anchor is the map position and `at` is only an offset from it: anchor (-97,
// 35) with (10, 20) gives lon -97, lat 35, dx 10, dy -20. Without one, `at` is itself lon and lat.
void placefile_symbol_place(PlacefileSymbol& s, const dezova::PlacefileItem& item, const dezova::PlacefilePoint& at) {
  if (item.anchor) {
    s.lon = item.anchor->first;
    s.lat = item.anchor->second;
    s.dx = static_cast<float>(at.first);
    s.dy = static_cast<float>(-at.second);  // the offset's y grows north
  } else {
    s.lon = at.first;
    s.lat = at.second;
  }
}

// Only alpha is scaled: 200 at opacity 0.5 becomes 100. The clamp keeps the result within a byte.
dezova::Rgba placefile_symbol_colour(dezova::Rgba c, float opacity) {
  c[3] = static_cast<std::uint8_t>(std::lround(std::clamp(opacity, 0.0f, 1.0f) * c[3]));
  return c;
}

}  // namespace

std::vector<PlacefileSymbol> placefile_symbols(const AppMapState& map, const AppFeeds& feeds,
                                               const std::vector<VisiblePlacefileItem>& items) {
  namespace ps = dezova::placefile_shape;
  std::vector<PlacefileSymbol> out;
  const auto& layers = feeds.feeds.placefile_layers;
  for (const auto& v : items) {
    if (v.item == nullptr) continue;
    PlacefileSymbol s;
    if (const auto* text = std::get_if<ps::Text>(&v.item->shape)) {
      placefile_symbol_place(s, *v.item, text->position);
      s.text = text->label;
      s.colour = placefile_symbol_colour(text->color, v.opacity);
      out.push_back(std::move(s));
      continue;
    }
    const auto* icon = std::get_if<ps::Icon>(&v.item->shape);
    if (icon == nullptr) continue;
    placefile_symbol_place(s, *v.item, icon->position);
    if (!icon->icon) {
      // A place: its label is what shows.
      if (icon->label.empty()) continue;
      s.text = icon->label;
      s.colour = placefile_symbol_colour(icon->color, v.opacity);
      out.push_back(std::move(s));
      continue;
    }
    // The index is checked again because it was taken from the feeds when the items were
    // collected.
    if (v.layer >= layers.size() || !layers[v.layer].payload) continue;
    const auto& files = layers[v.layer].payload->icon_files;
    const auto file = files.find(icon->icon->file);
    // The cell size divides the sheet size below, so a zero width or height has to be turned away
    // here.
    if (file == files.end() || file->second.width == 0 || file->second.height == 0) continue;
    const auto loaded = map.placefile_icons.icons.find(file->second.file_name);
    if (loaded == map.placefile_icons.icons.end() || !loaded->second) continue;
    const UiTexture& sheet = *loaded->second;
    // Whole cells only: a 100 x 64 sheet of 32 x 32 cells has 3 columns and 2 rows. Index 5 is
    // then cell 4, in column 1 of row 1, with uv from (0.32, 0.5) to (0.64, 1).
    const std::uint32_t columns = sheet.width / file->second.width;
    const std::uint32_t rows = sheet.height / file->second.height;
    // Icons count from 1, left to right, then down the sheet.
    if (columns == 0 || rows == 0 || icon->icon->index == 0 || icon->icon->index > columns * rows) continue;
    const std::uint32_t cell = icon->icon->index - 1;
    const float w = static_cast<float>(file->second.width), h = static_cast<float>(file->second.height);
    const float u0 = static_cast<float>(cell % columns) * w / static_cast<float>(sheet.width);
    const float v0 = static_cast<float>(cell / columns) * h / static_cast<float>(sheet.height);
    s.texture = loaded->second;
    s.uv = {u0, v0, u0 + w / static_cast<float>(sheet.width), v0 + h / static_cast<float>(sheet.height)};
    s.width = w;
    s.height = h;
    s.hot_x = static_cast<float>(file->second.hot_x);
    s.hot_y = static_cast<float>(file->second.hot_y);
    s.angle = icon->angle;
    // White leaves the sheet's own colours as they are; only the opacity comes through.
    s.colour = placefile_symbol_colour({255, 255, 255, 255}, v.opacity);
    out.push_back(std::move(s));
  }
  return out;
}

std::uint64_t placefile_items_fingerprint(const std::vector<VisiblePlacefileItem>& items) {
  // FNV-1a over (layer, item address, opacity bits).
  std::uint64_t h = 1469598103934665603ull;
  // Takes the low byte first by shifting, so the machine's byte order plays no part.
  const auto mix = [&](std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  mix(items.size());
  for (const auto& v : items) {
    mix(v.layer);
    // The address stands for the item, so the fingerprint has meaning only within this run of the
    // program.
    mix(reinterpret_cast<std::uintptr_t>(v.item));
    mix(std::bit_cast<std::uint32_t>(v.opacity));
  }
  return h;
}

}  // namespace gustline
