/*
 * Obtains a site's newest archived volume, for today alone or by stepping back over days, and puts
 * failures into words. Each failed day goes through `VolumeWalkFailure`, which holds on to the
 * cause that the final message will carry. Failures are told apart by the wording of the error
 * text, so a change to those texts in the fetching code changes which message comes out here. The
 * remaining functions pass a fetched scan on to the image builders and supply the reflectivity
 * colours.
 */
#include "app/headless/radar_volume.hpp"

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <algorithm>
#include <chrono>

#include "app/alerts/scan_detections.hpp"
#include "app/headless/frame.hpp"
#include "dezova/radar/archive_fetch.hpp"
#include "dezova/radar/moment.hpp"

namespace gustline {

// An empty day returns early and leaves an earlier cause in place. Any other failure overwrites
// both fields together, so `volume_failed_` describes the error now held in `cause_`.
void VolumeWalkFailure::failed(const std::string& error) {
  // The archive's own text for a day without volumes.
  if (error.starts_with("no volumes for ")) return;
  cause_ = error;
  // Not the day's listing: the day listed a volume that then failed.
  volume_failed_ = !error.starts_with(dezova::level2::kListingFailedPrefix);
}

std::string VolumeWalkFailure::text(std::string summary, std::string unreadable, std::string unlisted) const {
  // At most one replacement applies, because the two conditions need opposite values of
  // `volume_failed_`. An empty replacement leaves the summary as it was. The cause is appended
  // last, so it follows whichever text won.
  if (volume_failed_ && !unreadable.empty()) summary = std::move(unreadable);
  if (cause_ && !volume_failed_ && !unlisted.empty()) summary = std::move(unlisted);
  if (cause_) summary += ": " + *cause_;
  return summary;
}

std::string volume_failure_cause(std::string_view error, std::string_view site, std::chrono::sys_days day) {
  const std::string on = fmt::format("{:%Y-%m-%d}", day);
  // The store's answer, when it gave one: "HTTP status server error (500
  // Internal Server Error) for url (...)", or "HTTP status 500 ...".
  constexpr std::string_view kStatus = "HTTP status ";
  if (const std::size_t at = error.find(kStatus); at != std::string_view::npos) {
    const std::string_view after = error.substr(at + kStatus.size());
    const std::size_t digit = after.find_first_of("0123456789");
    const std::string_view code = digit == std::string_view::npos ? std::string_view() : after.substr(digit, 3);
    // For "server error (500 Internal" the first digit is at index 14 and the code is "500". The
    // limit of 32 keeps a digit much further along, such as one in the address, from being read as
    // the status. Text that fails the test falls through to the checks below.
    if (digit < 32 && code.size() == 3 &&
        std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return fmt::format("the radar bucket answered {} for {} on {}", code, site, on);
  }
  if (error.starts_with("no volumes for "))
    return fmt::format("the radar bucket has no volume of {} for {}", site, on);
  // No answer at all: the client's own failure (refused, timed out, no name).
  if (error.find("error listing AWS S3 objects") != std::string_view::npos ||
      error.find("error requesting AWS S3 object") != std::string_view::npos)
    return fmt::format("the radar bucket could not be reached for {} on {}", site, on);
  return fmt::format("the volume of {} of {} could not be read", site, on);
}

void note_if_partial(const radar_archive::RadarScan& scan) {
  if (scan.partial) note_partial("volume", scan.warning);
}

base::Result<radar_archive::RadarScan> fetch_recent_level2_volume(base::Runtime& runtime,
                                                                  std::string_view site,
                                                                  const base::Clock& clock) {
  auto day = std::chrono::floor<std::chrono::days>(clock.now());
  VolumeWalkFailure why;
  // Tries today, yesterday and the day before, and returns at the first day that gives a volume.
  for (int n = 0; n < 3; ++n, day -= std::chrono::days{1}) {
    auto fetched = dezova::level2::fetch_latest_level2_volume(runtime, site, day, clock);
    if (fetched) {
      note_if_partial(*fetched);
      return fetched;
    }
    why.failed(fetched.error());
    // When nothing answered, asking for an earlier day would meet the same silence, so the walk
    // ends with the cause just recorded.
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
  return builtin_color_tables()[dezova::moment_index(dezova::Moment::Reflectivity)].table;
}

}  // namespace gustline
