#include "dezova/feeds/alerts/snapshot.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "base/fs.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"
#include "dezova/features/geo_feature_json.hpp"
#include "dezova/feeds/feed.hpp"

namespace dezova {

std::vector<GeoFeature> read_alert_snapshot(const std::filesystem::path& cache_folder, base::UtcTime now) {
  const auto file = cache_folder / kAlertSnapshotName;
  // Written from one answer of the alerts feed, so never larger than its cap.
  const auto text = base::read_regular_file_if_present(file, kFeedTextCap);
  if (!text) {
    base::log_warn("gustline::alert_snapshot", "{}; starting without the last alerts", text.error());
    return {};
  }
  if (!*text) return {};
  auto features = geo_features_from_json(**text);
  if (!features) {
    base::log_debug("gustline::alert_snapshot", "alert snapshot unreadable: {}", features.error());
    return {};
  }
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(file, ec);
  const bool young = !ec && now - std::chrono::file_clock::to_sys(written) < kNoExpiryAlertLifetime;
  std::erase_if(*features, [&](const GeoFeature& f) {
    if (!f.alert) return false;
    if (f.alert->expires) return *f.alert->expires <= now;
    return !young;
  });
  return std::move(*features);
}

namespace {

bool finite_point(const GeoPoint& p) {
  return std::isfinite(p.first) && std::isfinite(p.second);
}

bool all_points_finite(const GeoFeature& f) {
  for (const auto& ring : f.rings)
    if (!std::ranges::all_of(ring, finite_point)) return false;
  return !f.alert || !f.alert->motion || std::ranges::all_of(f.alert->motion->points, finite_point);
}

// A point that is not a number would be written as null, which no reader of
// the file takes back: one such point would cost every alert at the next start.
std::vector<GeoFeature> without_unreadable_points(std::vector<GeoFeature> features) {
  for (auto& f : features) {
    for (auto& ring : f.rings) std::erase_if(ring, [](const GeoPoint& p) { return !finite_point(p); });
    if (f.alert && f.alert->motion)
      std::erase_if(f.alert->motion->points, [](const GeoPoint& p) { return !finite_point(p); });
  }
  return features;
}

}  // namespace

std::string alert_snapshot_text(const std::vector<GeoFeature>& features) {
  std::string text = std::ranges::all_of(features, all_points_finite)
                         ? geo_features_to_json(features)
                         : geo_features_to_json(without_unreadable_points(features));
  // The JSON syntax itself is ASCII, so mending the whole text mends only strings.
  if (!base::is_valid_utf8(text)) text = base::decode_utf8_lossy(text);
  return text;
}

void write_alert_snapshot(const std::filesystem::path& cache_folder,
                          const std::vector<GeoFeature>& features) {
  std::error_code ec;
  std::filesystem::create_directories(cache_folder, ec);
  (void)base::write_file_atomic(cache_folder / kAlertSnapshotName, alert_snapshot_text(features));
}

}  // namespace dezova
