/*
 * Fetches the nationwide alerts document, turns alerts that carry geometry straight into features,
 * then runs zone passes for those that only name zones. Each pass takes an outline from the
 * ZoneStore's memory, then a zone file, then the network, and an outline found further out is
 * copied into the nearer places. One ZonePassState is shared by the passes of a fetch, so an alert
 * handled once is not repeated and a zone that failed is not asked again. The ids of the directly
 * built features must be in that state before the first pass runs. Failure of the nationwide
 * request or its parse ends the fetch, while a failed zone or point only reduces or reroutes the
 * work.
 */
#include "dezova/feeds/alerts/active_alerts.hpp"

#include <memory>

#include <curl/curl.h>
#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/debug_text.hpp"
#include "base/fs.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"
#include "dezova/features/geojson.hpp"
#include "dezova/feeds/alerts/alert_properties.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/text/json_answer.hpp"

namespace dezova {
namespace {

constexpr std::string_view kActiveAlertsLog = "dezova::alerts";

// Every alerts request, the zone look-ups too, goes through the feed
// toolkit's one status check: an error page is the service's status, never a
// JSON parse error. Decoded lossily, so one bad byte in a description cannot
// stop a JSON read.
base::Result<std::string> fetch_alert_document(const base::HttpClient& client, std::string url,
                                               std::function<bool(std::string_view)> hop_allowed = {}) {
  FeedRequest r;
  r.url = std::move(url);
  r.headers = {{"Accept", std::string(kGeoJsonType)}};
  r.hop_allowed = std::move(hop_allowed);
  return fetch_feed_text(client, r);
}

// An address taken apart for comparison. The scheme is held in upper case, and the port is present
// only when the address spells one out.
struct ActiveAlertsUrlParts {
  std::string scheme, host, path;
  bool has_user = false;
  std::optional<std::string> port;
};

// Relies on curl's URL parser; nothing comes back when it rejects the text or when scheme or host
// is missing. The view is first copied into a string because curl needs a terminating zero.
std::optional<ActiveAlertsUrlParts> split_url(std::string_view address) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
  const std::string text(address);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  ActiveAlertsUrlParts parts;
  const auto get = [&](CURLUPart part) -> std::optional<std::string> {
    char* value = nullptr;
    // curl allocates the returned part, so it is copied and then released with curl_free. A part
    // the address lacks comes back as an error code and becomes an empty optional.
    if (curl_url_get(u.get(), part, &value, 0) != CURLUE_OK || !value) return std::nullopt;
    std::string out(value);
    curl_free(value);
    return out;
  };
  auto scheme = get(CURLUPART_SCHEME);
  auto host = get(CURLUPART_HOST);
  if (!scheme || !host) return std::nullopt;
  parts.scheme = base::ascii_uppercase(*scheme);
  parts.host = *host;
  parts.path = get(CURLUPART_PATH).value_or("/");
  // A password without a user name counts as well, so either form makes zone_address_allowed
  // refuse the address.
  parts.has_user = get(CURLUPART_USER).has_value() || get(CURLUPART_PASSWORD).has_value();
  parts.port = get(CURLUPART_PORT);
  return parts;
}

// Dropping everything but ASCII letters and digits keeps separators and dots out of the file name,
// so the name cannot step out of the zones folder.
std::string alnum_only(std::string_view s) {
  std::string out;
  for (char c : s)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out.push_back(c);
  return out;
}

// Empty when no cache folder is set or the address gives no usable name; lookup_zone_polygons then
// neither reads nor writes a zone file.
std::optional<std::filesystem::path> zone_file_path(const ZoneStore& store, std::string_view address) {
  const auto folder = store.cache_folder();
  if (!folder) return std::nullopt;
  const auto name = zone_file_name(address);
  if (!name) return std::nullopt;
  return *folder / "zones" / *name;
}

}  // namespace

void ZoneStore::set_cache_folder(std::filesystem::path folder) {
  std::lock_guard lock(mutex_);
  if (!folder_) folder_ = std::move(folder);
}

std::optional<std::filesystem::path> ZoneStore::cache_folder() const {
  std::lock_guard lock(mutex_);
  return folder_;
}

std::optional<std::vector<Polygon>> ZoneStore::find(const std::string& address) const {
  std::lock_guard lock(mutex_);
  const auto it = zones_.find(address);
  if (it == zones_.end()) return std::nullopt;
  // Hands out a copy made under the lock, so the caller's polygons stay valid when another thread
  // replaces the entry.
  return it->second;
}

void ZoneStore::insert(const std::string& address, std::vector<Polygon> polygons) {
  std::lock_guard lock(mutex_);
  // Two threads can miss the same address and both fetch it, since no lock is held between find
  // and insert; the later result then replaces the earlier one.
  zones_.insert_or_assign(address, std::move(polygons));
}

ZoneStore& process_zone_store() {
  // A function-local static is built on first use, and the language makes that construction happen
  // once even when threads race.
  static ZoneStore store;
  return store;
}

base::Result<std::string> fetch_alert_text(const base::HttpClient& client, std::string url) {
  return fetch_alert_document(client, std::move(url));
}

std::string active_alerts_url() {
  return std::string(service::kNwsApi) + "/alerts/active";
}

std::string point_alerts_url(const AlertPoint& point) {
  // The pair (35.1, -97.25) gives "?point=35.1000,-97.2500".
  return fmt::format("{}?point={:.4f},{:.4f}", active_alerts_url(), point.first, point.second);
}

bool zone_address_allowed(std::string_view address) {
  // The service's own address is split once and reused by later calls; should that split fail,
  // every address is refused.
  static const std::optional<ActiveAlertsUrlParts> service = split_url(service::kNwsApi);
  const auto parts = split_url(address);
  if (!parts || !service) return false;
  if (parts->scheme != "HTTP" && parts->scheme != "HTTPS") return false;
  if (parts->has_user || !base::ascii_iequals(parts->host, service->host)) return false;
  // A spelled-out port passes only when it is the default of its own scheme: 443 with https is
  // accepted, 443 with http is not.
  if (parts->port && !((parts->scheme == "HTTP" && *parts->port == "80") ||
                       (parts->scheme == "HTTPS" && *parts->port == "443")))
    return false;
  return true;
}

std::optional<std::string> zone_file_name(std::string_view address) {
  const auto parts = split_url(address);
  // An address curl cannot split is treated as a bare path. The segments below are views into this
  // text, so parts must live until the name is built.
  std::string_view path = parts ? std::string_view(parts->path) : address;
  std::vector<std::string_view> segments;
  // Empty segments are skipped, so doubled or trailing slashes change nothing. Once the last
  // segment is taken, end equals the size and start moves one past it, which ends the loop.
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) segments.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (segments.empty()) return std::nullopt;
  const std::string id = alnum_only(segments.back());
  if (id.empty()) return std::nullopt;
  // For a path "/zones/forecast/OKZ025" the type is "forecast" and the result
  // "forecast-OKZ025.json"; with a single segment it is "OKZ025.json".
  const std::string type = segments.size() >= 2 ? alnum_only(segments[segments.size() - 2]) : std::string();
  return (type.empty() ? id : type + "-" + id) + ".json";
}

base::Result<std::vector<Polygon>> parse_zone_document(std::string_view text) {
  auto doc = parse_geojson(text);
  if (!doc) return base::fail(doc.error());
  return geojson_polygons(*doc);
}

std::optional<std::vector<Polygon>> lookup_zone_polygons(const base::HttpClient& client,
                                                         const std::string& address, ZoneStore& store) {
  // An outline in memory is returned before the address check and without touching disk or
  // network.
  if (auto known = store.find(address)) return known;
  if (!zone_address_allowed(address)) {
    base::log_warn(kActiveAlertsLog, "zone address outside the alerts service not fetched: {}",
                   base::debug_quoted(address));
    return std::nullopt;
  }
  const auto file = zone_file_path(store, address);
  if (file) {
    // A file that cannot be read or parsed is no failure: control falls through to the request,
    // whose answer is then written over it.
    if (auto text = base::read_regular_file(*file, kFeedTextCap)) {
      if (auto polygons = parse_zone_document(*text)) {
        store.insert(address, *polygons);
        return std::move(*polygons);
      }
    }
  }
  // A redirect must stay on the alerts service as the first address did.
  auto answer =
      fetch_alert_document(client, address, [](std::string_view hop) { return zone_address_allowed(hop); });
  if (!answer) {
    base::log_debug(kActiveAlertsLog, "zone {} not fetched: {}", address, answer.error());
    return std::nullopt;
  }
  auto polygons = parse_zone_document(*answer);
  if (!polygons) {
    base::log_debug(kActiveAlertsLog, "zone {} unreadable: {}", address, polygons.error());
    return std::nullopt;
  }
  if (file) {
    // The error_code form keeps a folder problem from throwing. A failed write is ignored too,
    // because the outline is already in hand and only the copy on disk is lost.
    std::error_code ec;
    std::filesystem::create_directories(file->parent_path(), ec);
    if (!ec) (void)base::write_file_atomic(*file, *answer);
  }
  // The store receives a copy first; moving the polygons out before this line would store an
  // emptied list.
  store.insert(address, *polygons);
  return std::move(*polygons);
}

namespace {

// One zone pass: the alerts without an outline of their own, each with the
// outlines of the zones it names while the budget lasts.
class ZonePass {
 public:
  ZonePass(const base::HttpClient& client, std::size_t budget, ZonePassState& state,
           std::vector<GeoFeature>& out, ZoneStore& store)
      : client_(client), budget_(budget), full_budget_(budget), state_(state), out_(out), store_(store) {}

  // Meant to be called once after the last alert, giving one warning per pass instead of one per
  // skipped zone.
  void log_skipped_zones() const {
    if (skipped_zones_ > 0)
      base::log_warn(kActiveAlertsLog, "zone look-up budget of {} spent; {} zones left without outline",
                     full_budget_, skipped_zones_);
  }

  // The properties of a feature without geometry.
  void alert(const base::json::Value& props) {
    // An alert already made into features is passed over before its texts are read.
    if (state_.seen_alerts.contains(std::string(props.string_at("id").value_or(std::string_view())))) return;
    const auto alert = read_alert_properties(&props);
    if (!alert) return;
    // The id is marked before the zones are read, so a later pass whose document repeats this
    // alert adds no second set of features.
    if (!state_.seen_alerts.insert(alert->info.id).second) return;

    const base::json::Value::Array* zones = props.array_at("affectedZones");
    if (!zones) return;
    for (const base::json::Value& zone : *zones) {
      const std::string* address = zone.as_string();
      if (!address) continue;
      // The loop keeps going once the budget is spent, so that the warning can give the number of
      // zones left out.
      if (budget_ == 0) {
        ++skipped_zones_;
        continue;
      }
      // Tested before the budget is lowered, so a zone known to fail costs nothing the second
      // time.
      if (state_.failed_zones.contains(*address)) continue;
      // Each look-up costs one, even when memory answers it: an alert naming three untried zones
      // takes a budget of 250 to 247.
      --budget_;
      auto polygons = lookup_zone_polygons(client_, *address, store_);
      if (!polygons) {
        state_.failed_zones.insert(*address);
        continue;
      }
      for (auto& polygon : *polygons) out_.push_back(alert_feature(*alert, std::move(polygon)));
    }
  }

 private:
  const base::HttpClient& client_;
  std::size_t budget_;
  const std::size_t full_budget_;
  std::size_t skipped_zones_ = 0;
  ZonePassState& state_;
  std::vector<GeoFeature>& out_;
  ZoneStore& store_;
};

// The zone pass over the nationwide document already read as GeoJSON, which
// holds the same features with their properties: the text is not read twice.
// Only a collection has them; any other document is passed over as the text.
void expand_zone_alerts(const base::HttpClient& client, const GeoJsonDocument& doc, std::string_view text,
                        std::size_t budget, ZonePassState& state, std::vector<GeoFeature>& out,
                        ZoneStore& store) {
  const auto* collection = std::get_if<GeoJsonFeatureCollection>(&doc);
  if (!collection) return expand_zone_alerts(client, text, budget, state, out, store);
  ZonePass pass(client, budget, state, out, store);
  // Features with geometry are passed over because fetch_nws_active_alerts has already built them
  // from their own outline.
  for (const auto& feature : collection->features)
    if (!feature.geometry && feature.properties.is_object()) pass.alert(feature.properties);
  pass.log_skipped_zones();
}

}  // namespace

void expand_zone_alerts(const base::HttpClient& client, std::string_view text, std::size_t budget,
                        ZonePassState& state, std::vector<GeoFeature>& out, ZoneStore& store) {
  const auto doc = dezova::read_json_answer(text);
  const base::json::Value::Array* features = doc ? doc->array_at("features") : nullptr;
  if (!features) return;
  ZonePass pass(client, budget, state, out, store);
  for (const base::json::Value& feature : *features) {
    if (!feature.is_object()) continue;
    // A missing geometry and a null one are treated alike; both leave the alert to its zones.
    if (const auto* g = feature.find("geometry"); g && !g->is_null()) continue;
    if (const base::json::Value* props = feature.object_at("properties")) pass.alert(*props);
  }
  pass.log_skipped_zones();
}

base::Result<std::vector<GeoFeature>> fetch_nws_active_alerts(const base::HttpClient& client,
                                                              const std::vector<AlertPoint>& points,
                                                              ZoneStore& store) {
  auto nationwide = fetch_alert_text(client, active_alerts_url());
  if (!nationwide) return base::fail(nationwide.error());
  auto doc = parse_geojson(*nationwide);
  if (!doc) return base::fail("the answer is no GeoJSON document: " + doc.error());

  std::vector<GeoFeature> out;
  if (const auto* f = std::get_if<GeoJsonFeature>(&*doc)) {
    if (f->geometry) build_alert_features(out, *f->geometry, &f->properties);
  } else if (const auto* fc = std::get_if<GeoJsonFeatureCollection>(&*doc)) {
    for (const auto& feat : fc->features)
      if (feat.geometry) build_alert_features(out, *feat.geometry, &feat.properties);
  }

  ZonePassState state;
  // Every feature here came from alert_feature, which sets alert, so the dereference holds.
  // Marking the ids keeps the zone passes from drawing these alerts again.
  for (const auto& f : out) state.seen_alerts.insert(f.alert->id);

  if (points.empty()) {
    expand_zone_alerts(client, *doc, *nationwide, kNationwideZoneBudget, state, out, store);
    return out;
  }
  const std::size_t n = std::min(points.size(), kMaxAlertPoints);
  for (std::size_t i = 0; i < n; ++i) {
    auto scoped = fetch_alert_text(client, point_alerts_url(points[i]));
    if (scoped) {
      // Each point starts with its own full budget, but the state is shared, so an alert covering
      // two points is drawn once.
      expand_zone_alerts(client, *scoped, kPointZoneBudget, state, out, store);
    } else {
      base::log_warn(kActiveAlertsLog, "scoped alert fetch failed ({}); using nationwide zone pass",
                     scoped.error());
      // If a second point fails as well, this pass runs again but finds its readable alerts
      // already marked and adds nothing.
      expand_zone_alerts(client, *doc, *nationwide, kNationwideZoneBudget, state, out, store);
    }
  }
  return out;
}

}  // namespace dezova
