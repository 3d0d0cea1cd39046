#pragma once
// alerts-last.json: the alert features the window last held, read back at the
// next start so the warnings show before the first fetch has finished.
// The folder is the caller's (the per-user cache folder).

#include <chrono>
#include <filesystem>
#include <vector>

#include "base/rfc3339.hpp"
#include "dezova/features/geo_feature.hpp"

namespace dezova {

inline constexpr std::string_view kAlertSnapshotName = "alerts-last.json";

// An alert without an expiry is shown again only while the snapshot is this
// young: the file is rewritten on every poll, so an older one means the
// program was not watching, and such an alert may long have ended.
inline constexpr std::chrono::hours kNoExpiryAlertLifetime{3};

// The features still current at `now`, in file order: features without an
// alert, alerts whose expiry is after `now`, and alerts without expiry while
// the file was written less than kNoExpiryAlertLifetime before `now`.
// A missing file gives an empty list; a file that does not read whole gives an
// empty list and the debug record "alert snapshot unreadable: <error>".
std::vector<GeoFeature> read_alert_snapshot(const std::filesystem::path& cache_folder, base::UtcTime now);

// The compact JSON text of the list. Text that is not valid UTF-8 is written
// with U+FFFD in place of the bad bytes, and points that are not numbers are
// left out of their rings, so the file always reads back.
std::string alert_snapshot_text(const std::vector<GeoFeature>& features);

// Creates the folder when missing and replaces the file whole (atomically), so
// a crash mid-write leaves the previous snapshot. Failures are ignored.
void write_alert_snapshot(const std::filesystem::path& cache_folder, const std::vector<GeoFeature>& features);

}  // namespace dezova
