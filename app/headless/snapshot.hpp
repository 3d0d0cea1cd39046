#pragma once
// One radar image without a window: one moment of one tilt of one Level II
// volume over an optional basemap, centred on the site (or GUSTLINE_CAM's
// view), written as a PNG. Serves --headless, --snapshot and the server's
// snapshot routes.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/tiles/basemap.hpp"
#include "base/clock.hpp"
#include "base/result.hpp"
#include "base/runtime.hpp"
#include "dezova/analysis/sweep_image.hpp"

namespace gustline {

struct SnapshotRequest {
  std::filesystem::path out;
  std::string site;
  std::uint8_t moment = 0;  // 0 REF .. 6 CC
  std::size_t tilt = 0;
  bool smooth = false;
  std::optional<std::filesystem::path> palette;
  std::optional<std::array<float, 2>> storm_motion;  // east, north in m/s
  std::optional<std::chrono::year_month_day> date;   // archive day; none: the newest volume
  std::optional<std::string> time;                   // "H:M" on the archive day
  BasemapKind basemap = BasemapKind::none;
  bool dealias = false;
  // Off when the file is a temporary one that the caller renames and names itself.
  bool report_written = true;
};

// Renders and writes the PNG; prints the sweep, basemap, adapter and "wrote"
// lines on standard output. Nothing is written on a failure.
base::Status run_headless_snapshot(const SnapshotRequest& request);

// --- The volume choice, exposed for its tests ---

// "H:M" with two non-empty signed decimal integers: H x 60 + M.
std::optional<long long> archive_target_minute(std::string_view time);
// The minute of the day a volume name carries in characters 5..12 (YYYYMMDD)
// and 14..19 (HHMMSS); 0 when the name is short or they do not read.
long long volume_minute_of_day(std::string_view name);
// The name nearest the target minute (the first of equal distances), or the
// last name without a readable time. `names` is not empty.
const std::string& choose_archive_volume(const std::vector<std::string>& names,
                                         const std::optional<std::string>& time);

// The sweep image a headless image shows: with a date, the day's volume
// nearest the time (printing "archive frame: NAME" on standard error);
// without, the newest volume of today or of one of the 3 days before,
// printing "YYYY-MM-DD: error" on standard error for each day that failed.
base::Result<dezova::SweepImage> load_headless_sweep(base::Runtime& runtime, std::string_view site,
                                                     const std::optional<std::chrono::year_month_day>& date,
                                                     const std::optional<std::string>& time,
                                                     std::uint8_t moment, std::size_t tilt, bool dealias,
                                                     const base::Clock& clock = base::clock());

}  // namespace gustline
