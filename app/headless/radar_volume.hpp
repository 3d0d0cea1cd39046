#pragma once
// What the radar jobs share: the newest archived volume of a site within the
// last three days, and the reflectivity image of every tilt of a volume.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/colormap.hpp"
#include "base/clock.hpp"
#include "base/result.hpp"
#include "base/runtime.hpp"
#include "dezova/analysis/sweep_image.hpp"
#include "radar-archive/scan.hpp"

namespace gustline {

// A walk over archive days that found no volume: `summary` alone when every
// day was merely empty, else followed by the last failure of another kind (a
// listing that failed, with its host and cause), so the user can tell an
// empty archive from an unreachable one. When that failure is of a volume a
// day did list (its download or decode), `unreadable` stands instead of
// `summary`: the archive had volumes, and the text says which step failed;
// when it is of a listing, `unlisted` does: whether there were volumes is
// not known, so the text does not say there were none.
class VolumeWalkFailure {
 public:
  void failed(const std::string& error);
  std::string text(std::string summary, std::string unreadable = {}, std::string unlisted = {}) const;

 private:
  std::optional<std::string> cause_;
  bool volume_failed_ = false;
};

// What a failed fetch of `site`'s volume of `day` comes to, for a user who
// asked for a picture: "the radar bucket answered 500 for KLBB on
// 2016-05-31", "the radar bucket could not be reached for KLBB on ...",
// "the radar bucket has no volume of KLBB for ...", "the volume of KLBB of
// ... could not be read". `error` is the fetch's own text.
std::string volume_failure_cause(std::string_view error, std::string_view site, std::chrono::sys_days day);

// "partial volume: <the scan's warning>" on standard error for a scan that
// lost part of its volume; the job then ends with status 1 (`note_partial`).
void note_if_partial(const radar_archive::RadarScan& scan);

// The newest volume of today, else yesterday, else the day before (UTC days
// of `clock`). Failures of single days are dropped; when all three fail:
// "no volume for SITE", with the cause as `VolumeWalkFailure` gives it. A
// partial volume is noted (`note_if_partial`) by this and the next.
base::Result<radar_archive::RadarScan> fetch_recent_level2_volume(base::Runtime& runtime,
                                                                  std::string_view site,
                                                                  const base::Clock& clock = base::clock());

// The newest volume of today's listing (which reaches into yesterday when
// today has few volumes); one attempt, its error unchanged.
base::Result<radar_archive::RadarScan> fetch_todays_level2_volume(base::Runtime& runtime,
                                                                  std::string_view site,
                                                                  const base::Clock& clock = base::clock());

// One image of `moment` per tilt that yields one, lowest tilt first; tilts
// that do not (no such moment there) are left out.
std::vector<dezova::SweepImage> tilt_images(const radar_archive::RadarScan& scan, dezova::Moment moment);

// The built-in reflectivity table ("REF"): the radar jobs never colour with
// the user's palettes.
const ColorTable& builtin_reflectivity_table();

}  // namespace gustline
