#pragma once
// How strongly the layers drawn as shapes over the map, or by the wind
// renderer, are drawn: each at kStaleLayerStrength while the feed that
// fills it is stale, by the one freshness rule every feed follows. The
// polygon sources, point layers, gridded fields and placefiles take their
// strengths the same way where they are gathered.

#include <initializer_list>

#include "app/tasks/layer_request.hpp"

namespace gustline {

struct AppFeeds;
struct AppServices;

// The strength of what the feed of `request` filled: its slot's freshness
// at the record's clock.
float feed_layer_strength(const AppFeeds& feeds, const AppServices& services, const LayerRequest& request);

// One row of a table of strengths: a member of `Strengths` and the feed
// that fills what it is the strength of.
template <class Strengths>
struct StrengthRow {
  float Strengths::*strength;
  LayerRequest feed;
};
// Every row's strength by `feed_layer_strength`; the members of no row stay 1.
template <class Strengths>
Strengths layer_strengths_of(const AppFeeds& feeds, const AppServices& services,
                             std::initializer_list<StrengthRow<Strengths>> rows) {
  Strengths s;
  for (const StrengthRow<Strengths>& row : rows) s.*row.strength = feed_layer_strength(feeds, services, row.feed);
  return s;
}

struct MapLayerStrengths {
  float spotters = 1, gauges = 1, tropical_storms = 1, station_plots = 1, fronts = 1, contours = 1, wind = 1,
        storm_cells = 1;
  bool operator==(const MapLayerStrengths&) const = default;
};
MapLayerStrengths map_layer_strengths(const AppFeeds& feeds, const AppServices& services);

}  // namespace gustline
