/*
 * Runs a geocoding request on a background task and sends its result, success or error, to the
 * shared answer channel.
 */
#include "app/state/place_search.hpp"

#include <utility>

#include "app/state/app_services.hpp"
#include "app/tasks/task_errors.hpp"

namespace gustline {

void start_place_search(const PlaceSearchState& search, const AppServices& app, std::string query,
                        PlaceSearchOrigin origin) {
  if (!app.runtime || !app.http_client) return;
  spawn_task(*app.runtime, "Place search",
             [query = std::move(query), origin, client = std::shared_ptr<const base::HttpClient>(app.http_client),
              results = search.place_results, repaint = app.repaint] {
               // The answer is queued before the repaint call, so a frame started by that call can
               // find it.
               results->send(PlaceSearchAnswer{origin, dezova::geocode_place_search(*client, query)});
               if (repaint) repaint();
             });
}

}  // namespace gustline
