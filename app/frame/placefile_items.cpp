#include "app/frame/placefile_items.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <string>

#include "app/state/app.hpp"
#include "app/ui/placefile_manager.hpp"

namespace gustline {

float view_height_nmi(float height_px, double zoom, double center_y) {
  const double cos_lat = std::max(1.0 / std::cosh((2 * center_y - 1) * std::numbers::pi), 0.05);
  return static_cast<float>(static_cast<double>(height_px) * (1.0 / (std::exp2(zoom) * 256.0)) * 40075.017 *
                            cos_lat / 1.852);
}

std::vector<VisiblePlacefileItem> collect_visible_placefile_items(const App& app, base::UtcTime now) {
  std::vector<VisiblePlacefileItem> out;
  if (app.panes.empty() || app.active_pane >= app.panes.size()) return out;
  const Pane& pane = app.panes[app.active_pane];
  const float height = view_height_nmi(app.map_viewport_size[1], pane.zoom, pane.center_y);
  struct Source {
    std::string key;
    float opacity;
  };
  std::vector<Source> sources;
  // A source switched off draws nothing, whatever content its layer still holds.
  for (const auto& p : app.settings.placefiles)
    if (p.enabled) sources.push_back({p.url, p.opacity});
  for (const auto& p : app.settings.plugins)
    if (p.enabled) sources.push_back({plugin_layer_key(p.name), 1.0f});
  const auto& layers = app.feeds.placefile_layers;
  for (const auto& source : sources) {
    const auto it = std::ranges::find(layers, source.key, &PlacefileLayer::key);
    if (it == layers.end() || !it->payload) continue;
    const auto index = static_cast<std::size_t>(it - layers.begin());
    for (const auto& item : it->payload->items) {
      if (item.threshold > 0 && height > item.threshold) continue;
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

std::uint64_t placefile_items_fingerprint(const std::vector<VisiblePlacefileItem>& items) {
  // FNV-1a over (layer, item address, opacity bits).
  std::uint64_t h = 1469598103934665603ull;
  const auto mix = [&](std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  mix(items.size());
  for (const auto& v : items) {
    mix(v.layer);
    mix(reinterpret_cast<std::uintptr_t>(v.item));
    mix(std::bit_cast<std::uint32_t>(v.opacity));
  }
  return h;
}

}  // namespace gustline
