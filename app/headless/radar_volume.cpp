#include "app/headless/radar_volume.hpp"

#include <fmt/core.h>

#include <chrono>

#include "app/alerts/scan_detections.hpp"
#include "app/headless/frame.hpp"
#include "dezova/radar/archive_fetch.hpp"

namespace gustline {

void VolumeWalkFailure::failed(const std::string& error) {
  // The archive's own text for a day without volumes.
  if (error.starts_with("no volumes for ")) return;
  cause_ = error;
  // Not the day's listing: the day listed a volume that then failed.
  volume_failed_ = !error.starts_with(dezova::level2::kListingFailedPrefix);
}

std::string VolumeWalkFailure::text(std::string summary, std::string unreadable, std::string unlisted) const {
  if (volume_failed_ && !unreadable.empty()) summary = std::move(unreadable);
  if (cause_ && !volume_failed_ && !unlisted.empty()) summary = std::move(unlisted);
  if (cause_) summary += ": " + *cause_;
  return summary;
}

void note_if_partial(const radar_archive::RadarScan& scan) {
  if (scan.partial) note_partial("volume", scan.warning);
}

base::Result<radar_archive::RadarScan> fetch_recent_level2_volume(base::Runtime& runtime,
                                                                  std::string_view site,
                                                                  const base::Clock& clock) {
  auto day = std::chrono::floor<std::chrono::days>(clock.now());
  VolumeWalkFailure why;
  for (int n = 0; n < 3; ++n, day -= std::chrono::days{1}) {
    auto fetched = dezova::level2::fetch_latest_level2_volume(runtime, site, day, clock);
    if (fetched) {
      note_if_partial(*fetched);
      return fetched;
    }
    why.failed(fetched.error());
    if (nothing_answered()) break;
  }
  return base::fail(why.text(fmt::format("no volume for {}", site),
                             fmt::format("no volume of {} in the last 3 days could be read", site),
                             fmt::format("could not list the volumes of {}", site)));
}

base::Result<radar_archive::RadarScan> fetch_todays_level2_volume(base::Runtime& runtime,
                                                                  std::string_view site,
                                                                  const base::Clock& clock) {
  auto fetched = dezova::level2::fetch_latest_level2_volume(
      runtime, site, std::chrono::floor<std::chrono::days>(clock.now()), clock);
  if (fetched) note_if_partial(*fetched);
  return fetched;
}

std::vector<dezova::SweepImage> tilt_images(const radar_archive::RadarScan& scan, dezova::Moment moment) {
  return build_tilt_images(scan, moment, 0, tilt_count(scan));
}

const ColorTable& builtin_reflectivity_table() {
  for (const auto& t : builtin_color_tables())
    if (t.name == "REF") return t.table;
  return builtin_color_tables().front().table;
}

}  // namespace gustline
