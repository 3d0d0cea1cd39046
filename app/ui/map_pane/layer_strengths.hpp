#pragma once
// How strongly the layers drawn as shapes over the map, or by the wind
// renderer, are drawn: each at kStaleLayerStrength while the feed that
// fills it is stale, by the one freshness rule every feed follows. The
// polygon sources, point layers, gridded fields and placefiles take their
// strengths the same way where they are gathered.

#include "app/tasks/layer_request.hpp"

namespace gustline {

struct AppFeeds;
struct AppServices;

// The strength of what the feed of `request` filled: its slot's freshness
// at the record's clock.
float feed_layer_strength(const AppFeeds& feeds, const AppServices& services, const LayerRequest& request);

struct MapLayerStrengths {
  float spotters = 1, gauges = 1, tropical_storms = 1, station_plots = 1, fronts = 1, contours = 1, wind = 1,
        storm_cells = 1;
  bool operator==(const MapLayerStrengths&) const = default;
};
MapLayerStrengths map_layer_strengths(const AppFeeds& feeds, const AppServices& services);

}  // namespace gustline
