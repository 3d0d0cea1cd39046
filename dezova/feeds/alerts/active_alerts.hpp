#pragma once
// The active alerts of the National Weather Service as map features. Alerts
// with their own polygon become features directly; alerts that only name the
// zones they cover get each zone's outline from the zone store (memory, then
// the zone files of the cache folder, then the service), within a budget of
// look-ups per pass.

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/http.hpp"
#include "base/result.hpp"
#include "dezova/features/geo_feature.hpp"

namespace dezova {

// Outlines of the zones alerts name, by zone address exactly as the alert
// gives it. One lock, held only to look up or insert, never across a request
// or a file operation. Only outlines that were read are kept: a look-up that
// failed is asked again by a later fetch.
class ZoneStore {
 public:
  // Zone files go to `folder`/zones. Set at most once; a later call is ignored.
  void set_cache_folder(std::filesystem::path folder);
  std::optional<std::filesystem::path> cache_folder() const;

  std::optional<std::vector<Polygon>> find(const std::string& address) const;
  void insert(const std::string& address, std::vector<Polygon> polygons);

 private:
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> folder_;
  std::map<std::string, std::vector<Polygon>, std::less<>> zones_;
};

// The process's store; the application sets its cache folder at start.
ZoneStore& process_zone_store();
inline void set_zone_cache_folder(std::filesystem::path folder) {
  process_zone_store().set_cache_folder(std::move(folder));
}

// Points of interest: (latitude, longitude) in degrees; only the first eight count.
using AlertPoint = std::pair<double, double>;
inline constexpr std::size_t kMaxAlertPoints = 8;
inline constexpr std::size_t kNationwideZoneBudget = 250;
inline constexpr std::size_t kPointZoneBudget = 400;

// GET of `url` with the weather-data User-Agent and Accept
// "application/geo+json"; the body as text whatever the status.
base::Result<std::string> fetch_alert_text(const base::HttpClient& client, std::string url);

// /alerts/active, or /alerts/active?point=LAT,LON with four decimals each.
std::string active_alerts_url();
std::string point_alerts_url(const AlertPoint& point);

// The state one fetch shares between its passes.
struct ZonePassState {
  std::unordered_set<std::string> seen_alerts;   // ids already made into features
  std::unordered_set<std::string> failed_zones;  // not asked again during this fetch
};

// The zone pass over one alerts document: alerts without geometry, not yet
// seen, get one feature per polygon of each zone they name, while the budget
// lasts. Never fails; text that is not an object with a "features" array adds nothing.
void expand_zone_alerts(const base::HttpClient& client, std::string_view text, std::size_t budget,
                        ZonePassState& state, std::vector<GeoFeature>& out, ZoneStore& store);

// True for an address on the alerts service itself (http or https, its host,
// no user name, no other port); anything else is never fetched.
bool zone_address_allowed(std::string_view address);

// The zone file's name: "<type>-<id>.json" from the address's last two path
// segments (letters and digits only), so a forecast zone and a fire zone with
// one id keep separate outlines; nothing when the id has no letter or digit.
std::optional<std::string> zone_file_name(std::string_view address);

// A zone's polygons: from the store, else its zone file, else the service
// (the answer then kept in the store and the zone file). Nothing when the
// look-up failed (error status, unreadable body, refused address).
std::optional<std::vector<Polygon>> lookup_zone_polygons(const base::HttpClient& client,
                                                         const std::string& address, ZoneStore& store);

// Polygons of a zone document: of its geometry, its feature's geometry, or
// every feature's geometry in a collection, in document order.
base::Result<std::vector<Polygon>> parse_zone_document(std::string_view text);

// The whole fetch: the nationwide document, its alerts with polygons, then
// the zone passes (one nationwide pass without points, else one pass per
// point over that point's document).
base::Result<std::vector<GeoFeature>> fetch_nws_active_alerts(const base::HttpClient& client,
                                                              const std::vector<AlertPoint>& points,
                                                              ZoneStore& store = process_zone_store());

}  // namespace dezova
