// The placefile manager over the whole application record, as the frame
// calls it: kept apart from the body, whose unit so parses no feed payload.

#include <algorithm>

#include "app/state/app.hpp"
#include "app/ui/placefile_manager.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

std::vector<PlacefileLayerStatus> placefile_layer_statuses(const Settings& /*settings*/,
                                                           const std::vector<PlacefileLayer>& layers) {
  std::vector<PlacefileLayerStatus> out;
  for (const auto& layer : layers) {
    // A source whose fetch never started (switched off from the start) has
    // no load state yet: its row would say "loading…" for ever.
    if (!layer.started_at && !layer.loaded && !layer.error) continue;
    PlacefileLayerStatus status;
    status.source = layer.key;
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

PlacefileManagerView placefile_manager_view(const App& app) {
  const auto statuses = placefile_layer_statuses(app.settings, app.feeds.placefile_layers);
  return placefile_manager_view(app.settings, statuses, app.ui->placefile_manager.buffers);
}

void apply_placefile_manager_outcome(App& app, const PlacefileManagerOutcome& outcome) {
  apply_placefile_manager_outcome(app.settings, app.ui->placefile_manager.buffers, outcome);
}

}  // namespace gustline
