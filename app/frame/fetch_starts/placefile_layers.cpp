/*
 * Keeps a list of layers in step with the plug-ins and placefiles of the settings, and returns the
 * requests that are due for them. sync_placefile_layers has to run first, since the starts look
 * only at the list it maintains. A layer's key ties it to its source and, with a prefix, to its
 * request slot. Icon sheets follow later, once a layer has a payload that names them, and one
 * shared map of icons keeps a sheet from being fetched twice.
 */
#include "app/frame/fetch_starts/placefile_layers.hpp"

#include <algorithm>

#include "app/frame/fetch_starts/start_rules.hpp"
#include "app/image/straight_alpha.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/view_bounds.hpp"
#include "app/tasks/archive_tasks.hpp"
#include "app/tasks/layer_tickets.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/ui/placefile_manager/placefile_manager_view.hpp"

namespace gustline {
namespace {

namespace rq = layer_request;

// Null means the key belongs to a placefile, which is how the starts tell the two kinds of source
// apart. The pointer refers into the settings and holds only while their plug-in list is
// unchanged.
const PluginConfig* plugin_of_key(const Settings& settings, std::string_view key) {
  for (const auto& p : settings.plugins)
    if (plugin_layer_key(p.name) == key) return &p;
  return nullptr;
}

}  // namespace

std::vector<std::string> placefile_icon_step(AppMapState& map, AppFeeds& feeds, AppServices& services) {
  auto& icons = map.placefile_icons;
  while (auto message = icons.results->try_recv())
    icons.icons[message->key] =
        services.ui_textures.load("pficon:" + message->key, straight_alpha(std::move(message->image)));
  std::vector<std::string> started;
  for (const auto& layer : feeds.feeds.placefile_layers) {
    if (!layer.enabled || !layer.payload) continue;
    auto cursor = layer.payload->icon_files.cbegin();
    while (auto url = next_pending_icon_file(icons.icons, cursor, layer.payload->icon_files.cend())) {
      if (url->empty()) continue;
      // The null entry marks the sheet as pending before the search goes on, so another row or
      // layer naming the same URL finds it and skips it. It has to come before the move below,
      // which empties the string.
      icons.icons.emplace(*url, nullptr);
      started.push_back(std::move(*url));
    }
  }
  if (services.runtime && services.http_client)
    for (const auto& url : started)
      spawn_task(*services.runtime, "Placefile icons",
                 [reply = ImageReply{icons.results, services.repaint}, client = services.http_client, url] {
                   run_placefile_icon_task(reply, *client, url);
                 });
  return started;
}

void sync_placefile_layers(AppSettings& settings, AppFeeds& feeds) {
  auto& layers = feeds.feeds.placefile_layers;
  const Settings& st = settings.settings;
  std::vector<std::pair<std::string, bool>> sources;
  for (const auto& p : st.plugins) sources.emplace_back(plugin_layer_key(p.name), p.enabled);
  for (const auto& p : st.placefiles) sources.emplace_back(p.url, p.enabled);
  // Layers that stay keep their payload and start time, so a placefile switched off and on again
  // is not treated as new.
  std::erase_if(layers, [&](const PlacefileLayer& layer) {
    return std::ranges::none_of(sources, [&](const auto& src) { return src.first == layer.key; });
  });
  // One key has one layer. If a URL is listed twice, enabled and then disabled, the first entry
  // creates the layer and the second switches it off: the last one wins.
  for (const auto& [key, enabled] : sources) {
    const auto it = std::ranges::find(layers, key, &PlacefileLayer::key);
    if (it == layers.end()) {
      PlacefileLayer layer;
      layer.key = key;
      layer.enabled = enabled;
      layers.push_back(std::move(layer));
    } else {
      it->enabled = enabled;
    }
  }
}

base::UtcTime plugin_run_time(const AppMapState& map, base::UtcTime now) {
  const Pane& pane = map.panes.at(map.active_pane);
  // A cursor past the last frame, or a frame name that does not parse, falls through to the given
  // time.
  if (pane.frame_cursor < pane.frame_keys.size())
    if (const auto t = parse_compact_timestamp(pane.frame_keys[pane.frame_cursor])) return *t;
  return now;
}

std::vector<LayerRequest> placefile_layer_starts(AppMapState& map, AppSettings& settings, AppFeeds& feeds,
                                                 Instant now, base::UtcTime wall_now) {
  std::vector<LayerRequest> out;
  if (map.panes.empty() || map.active_pane >= map.panes.size()) return out;
  using std::chrono::seconds;
  std::vector<std::string> due;
  for (const auto& layer : feeds.feeds.placefile_layers) {
    if (!layer.enabled) continue;
    const PluginConfig* plugin = plugin_of_key(settings.settings, layer.key);
    const LayerSlot slot = plugin ? "plugin/" + layer.key : "placefile/" + layer.key;
    if (feeds.layer_requests.in_flight(slot)) continue;
    bool is_due = false;
    if (plugin) {
      // The floor keeps a refresh of 0 from running the plug-in every frame: 0 becomes 5 s, while
      // 60 stays 60.
      is_due = interval_passed(layer.started_at, now, seconds(std::max<std::uint32_t>(plugin->refresh_secs, 5)));
    } else if (!layer.started_at) {
      is_due = true;
    } else if (feeds.layer_requests.failed(slot)) {
      // A failed fetch is asked again once its back-off has passed, loaded
      // before or not: one that never loaded would otherwise wait for ever.
      is_due = feeds.layer_requests.due(slot, now);
    } else if (layer.loaded && layer.payload && layer.payload->refresh_seconds != 0) {
      // With a refresh of 0 a loaded placefile is not fetched again, 10 becomes 15 s, and 300
      // stays as it is.
      is_due = interval_passed(layer.started_at, now, seconds(std::max<std::uint32_t>(layer.payload->refresh_seconds, 15)));
    }
    if (is_due) due.push_back(layer.key);
  }
  const Pane& pane = map.panes.at(map.active_pane);
  for (const auto& key : due) {
    // The lookup is used unchecked because the keys were gathered from this same list and nothing
    // has been removed since.
    auto layer = std::ranges::find(feeds.feeds.placefile_layers, key, &PlacefileLayer::key);
    layer->started_at = now;
    if (const PluginConfig* plugin = plugin_of_key(settings.settings, key)) {
      PluginInvocation run;
      run.name = key;
      run.command = plugin->command;
      run.args = plugin->args;
      run.view.site = pane.site.value_or("");
      run.view.product = std::string(dezova::moment_label(pane.product));
      const ViewBounds v = active_pane_view_bounds(map);
      // The order is west, south, east, north.
      run.view.bounds = {v.west, v.south, v.east, v.north};
      run.view.time = plugin_run_time(map, wall_now);
      out.push_back(rq::Plugin{std::move(run)});
    } else {
      out.push_back(rq::Placefile{key});
    }
  }
  return out;
}

}  // namespace gustline
