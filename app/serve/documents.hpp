#pragma once
// The server's JSON documents and its metrics page: the status of the watched
// places and its two views, the health document, the storm cells of one radar
// site, and the Prometheus text page.

#include <string>
#include <string_view>
#include <vector>

#include "app/serve/server.hpp"
#include "base/json_value.hpp"
#include "base/result.hpp"
#include "dezova/products/level3/storm_cell.hpp"

namespace gustline {

// A status body is fresh for a minute. A request that finds it older than
// kDocumentRefresh starts a collection in the background and is answered at
// once from the body it found, and so is every request meanwhile, up to
// kStaleDocumentLimit; only a request with no body that young (the first of
// all, or after a long quiet) waits for a collection. A stale body is not
// answered once a collection after it failed: the failure is.
inline constexpr std::chrono::seconds kDocumentFreshness{60};
inline constexpr std::chrono::seconds kDocumentRefresh{45};
inline constexpr std::chrono::minutes kStaleDocumentLimit{10};

// A failed collection is remembered this long: while feeds are down, a
// burst of requests costs one collection, not one each.
inline constexpr std::chrono::seconds kFailedCollectionFreshness{10};

// The body for "/status.json", "/obs.json" or "/alerts.json", from the cache
// as above, else collected on the calling thread and stored; the error of
// a collection that failed less than kFailedCollectionFreshness ago, without
// collecting.
base::Result<std::string> build_status_document(ServerState& state, std::string_view key);

// What a request for a status document is answered with without waiting:
// the last body (its age), the failure of the collection after it, or
// neither (the request must collect). Starts the background collection
// when the body is due for one.
struct StatusStanding {
  enum Kind { document, failure, none } kind = none;
  std::chrono::steady_clock::duration age{};
  std::string error;
  // By the cache's clock: until when this holds at most, collections apart.
  std::chrono::steady_clock::time_point until{};
};
StatusStanding status_standing(ServerState& state, std::string_view key);
// That remembered error, while it is recent; none otherwise.
std::optional<std::string> recent_status_failure(ServerState& state);

// The two views, each object's members sorted by key and 32-bit values widened.
std::string obs_view(const std::vector<StatusReport>& reports);
std::string alerts_view(const std::vector<StatusReport>& reports);

// The health document; it never fails.
std::string health_document(ServerState& state);
// Without `may_collect`, none unless the status is fresh or a collection
// failed a moment ago: then nothing waits.
std::optional<std::string> health_document(ServerState& state, bool may_collect);
// A polled health document is built at most this often while nothing in the
// cache changes; its ages are then that much behind at most.
inline constexpr std::chrono::milliseconds kHealthReuse{100};
// The health answer, head included, shared while fresh; none unless the
// status is fresh or a collection failed a moment ago.
std::shared_ptr<const PreparedAnswer> prepared_health_answer(ServerState& state);

// The query's `site` in upper case (KTLX when none), or "bad site".
base::Result<std::string> cells_site(std::string_view query);
// The storm cells document of the query's `site` (KTLX when none), or "bad site".
base::Result<std::string> serve_cells_document(ServerState& state, std::string_view query);
std::string cells_document(const std::vector<dezova::StormCell>& cells, std::string_view site);

// The metrics page; it never fails.
std::string render_metrics_page(ServerState& state);
std::optional<std::string> render_metrics_page(ServerState& state, bool may_collect);
std::string escape_label_value(std::string_view text);

// Registration of the routes above in the route table.
void add_document_routes(RouteTable& table);

}  // namespace gustline
