/*
 * Joins the configured sources with the state of their layers into rows ready to draw, and holds
 * the rules for what may be added. placefile_layer_statuses reduces the layers to status records,
 * placefile_manager_view finds each source's record by its key, and small functions turn that
 * record into texts and a load state. A null status pointer stands for "no status" and is accepted
 * by each of them.
 */
#include "app/ui/placefile_manager/placefile_manager_view.hpp"

#include <fmt/core.h>

#include "app/state/app_feeds.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/ui_state.hpp"
#include "base/failure_words.hpp"
#include "base/http.hpp"
#include "dezova/text/tokens.hpp"

namespace gustline {

// The prefix keeps a plug-in's key apart from placefile URLs: can_add_placefile accepts only texts
// that start with "http".
std::string plugin_layer_key(std::string_view name) {
  return "plugin:" + std::string(name);
}

// The result points into `statuses` and is valid only as long as those records are.
const PlacefileLayerStatus* find_layer_status(std::span<const PlacefileLayerStatus> statuses,
                                              std::string_view key) {
  for (const auto& s : statuses)
    if (s.source == key) return &s;
  return nullptr;
}

std::string layer_status_text(const PlacefileLayerStatus* status) {
  if (!status) return {};
  // The error is tested first, so a layer that has loaded 12 items and also carries an error reads
  // "failed". layer_load_state tests in the same order, which keeps the two in agreement.
  if (status->error) return "failed";
  if (status->loaded) return fmt::format("{} items", status->item_count);
  return "loading\xE2\x80\xA6";
}

std::string placefile_row_title(const PlacefileLayerStatus* status) {
  return status && !status->title.empty() ? status->title : "(untitled)";
}

std::string plugin_command_line(const PluginConfig& plugin) {
  std::string line = plugin.command + " ";
  for (std::size_t i = 0; i < plugin.args.size(); ++i) {
    if (i > 0) line += ' ';
    line += plugin.args[i];
  }
  return line;
}

bool can_add_placefile(std::string_view new_url, const std::vector<PlacefileConfig>& placefiles) {
  const auto url = dezova::trim_whitespace(new_url);
  if (!new_url.starts_with("http") || !base::is_http_url(url)) return false;
  // The comparison is exact: two addresses that differ only in a query or a trailing slash count
  // as two sources.
  for (const auto& p : placefiles)
    if (p.url == url) return false;
  return true;
}

bool can_add_plugin(std::string_view name, std::string_view command,
                    const std::vector<PluginConfig>& plugins) {
  const auto n = dezova::trim_whitespace(name);
  if (n.empty() || dezova::trim_whitespace(command).empty()) return false;
  // The name is also the layer key, so two plug-ins of one name would both be given the same
  // layer's status.
  for (const auto& p : plugins)
    if (p.name == n) return false;
  return true;
}

std::optional<LoadState> layer_load_state(const PlacefileLayerStatus* status) {
  if (!status) return std::nullopt;
  if (status->error) return LoadState{true, std::nullopt};
  if (status->loaded) return LoadState{false, status->item_count};
  return LoadState{};
}

PlacefileManagerView placefile_manager_view(const Settings& settings,
                                            std::span<const PlacefileLayerStatus> statuses,
                                            const PlacefileManagerBuffers& buffers) {
  PlacefileManagerView view;
  // Each entry gives exactly one row, in list order. Edit records carry the row's index back as an
  // index into the settings, so skipping or sorting rows here would make them change the wrong
  // entry.
  for (const auto& placefile : settings.placefiles) {
    const auto* status = find_layer_status(statuses, placefile.url);
    const std::string error = status && status->error ? *status->error : std::string();
    // The fields are filled by position and must keep the order of the row's struct. An error that
    // is present but empty still marks the row as failed; it only leaves the reason blank.
    view.placefiles.push_back({placefile_row_title(status), placefile.url, layer_status_text(status),
                               status && status->error, placefile.enabled,
                               error.empty() ? std::string() : base::failure_words(error), error});
  }
  for (const auto& plugin : settings.plugins) {
    const auto* status = find_layer_status(statuses, plugin_layer_key(plugin.name));
    view.plugins.push_back({plugin.name, plugin_command_line(plugin), layer_status_text(status),
                            status ? status->error : std::nullopt, plugin.enabled, plugin.refresh_secs,
                            layer_load_state(status)});
  }
  view.can_add_placefile = can_add_placefile(buffers.new_url, settings.placefiles);
  view.can_add_plugin = can_add_plugin(buffers.new_plugin_name, buffers.new_plugin_command, settings.plugins);
  return view;
}

std::vector<PlacefileLayerStatus> placefile_layer_statuses(const Settings& /*settings*/,
                                                           const std::vector<PlacefileLayer>& layers) {
  std::vector<PlacefileLayerStatus> out;
  for (const auto& layer : layers) {
    // A source whose fetch never started (switched off from the start) has
    // no load state yet: its row would say "loading…" for ever.
    if (!layer.started_at && !layer.loaded && !layer.error) continue;
    PlacefileLayerStatus status;
    status.source = layer.key;
    // Without a payload the title stays empty and the count 0, so the row reads "(untitled)". The
    // error is copied separately, so a failed layer that has a payload keeps its title.
    if (layer.payload) {
      status.title = layer.payload->title;
      status.item_count = layer.payload->items.size();
    }
    status.error = layer.error;
    status.loaded = layer.loaded;
    out.push_back(std::move(status));
  }
  return out;
}

PlacefileManagerView placefile_manager_view(const AppSettings& settings, const AppFeeds& feeds,
                                            const AppUi& app) {
  // The statuses live only for this call, so the view must hold copies and no pointers to them.
  // app.ui and its placefile_manager must be set by now.
  const auto statuses = placefile_layer_statuses(settings.settings, feeds.feeds.placefile_layers);
  return placefile_manager_view(settings.settings, statuses, app.ui->placefile_manager->buffers);
}

}  // namespace gustline
