#pragma once
// Place searches in flight and their answers. The main panel's "Fly to" and
// the markers page's "Add by address" start the same search; each answer
// carries the search it belongs to, so two searches in flight at once never
// take each other's place.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/channel.hpp"
#include "base/result.hpp"
#include "dezova/feeds/geocode.hpp"

namespace gustline {

struct AppServices;

enum class PlaceSearchOrigin : std::uint8_t { Panel, Markers };

struct PlaceSearchAnswer {
  PlaceSearchOrigin origin = PlaceSearchOrigin::Panel;
  base::Result<dezova::PlaceMatch> place = base::fail(std::string("no answer"));
};

struct SearchPin {
  std::string label;
  double lat = 0, lon = 0;
  std::chrono::steady_clock::time_point at;
};

struct PlaceSearchState {
  std::shared_ptr<base::Channel<PlaceSearchAnswer>> place_results = base::make_channel<PlaceSearchAnswer>();
  bool search_pending = false;  // the panel's search is waiting
  std::optional<std::pair<std::string, std::chrono::steady_clock::time_point>> search_status;
  std::optional<SearchPin> search_pin;
  bool marker_search_busy = false;  // the markers page's search is waiting
  std::string marker_status;
  std::string marker_address;
};

// Starts one place search on the runtime; its answer carries `origin`.
void start_place_search(const PlaceSearchState& search, const AppServices& services, std::string query,
                        PlaceSearchOrigin origin);

}  // namespace gustline
