#pragma once
// One radar image without a window: one moment of one tilt of one Level II
// volume over an optional basemap, centred on the site (or GUSTLINE_CAM's
// view), written as a PNG. Serves --headless, --snapshot and the server's
// snapshot routes.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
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
  // The picture's edge and zoom for a caller that draws pictures of several
  // sizes at once (the server); none: the process-wide settings.
  struct Framing {
    std::uint32_t edge = 1000;
    std::optional<double> zoom;  // none: the automatic zoom
  };
  std::optional<Framing> framing;
  // Held only while the picture is drawn, not while its volume and tiles
  // are fetched: one picture waiting on a host holds no other.
  std::mutex* draw_lock = nullptr;
  // The basemap's fetches stop then (the plain background and the note for
  // what did not come); none: each tile client's own time-outs.
  std::optional<std::chrono::milliseconds> tile_deadline;
  // On a failure of the radar: what failed, for the user, in a few words
  // ("the radar bucket answered 500 for KLBB on 2016-05-31").
  std::string* failure_cause = nullptr;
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
// With `cause`, a failure also leaves there what failed for the user
// (`volume_failure_cause`), for the day asked.
base::Result<dezova::SweepImage> load_headless_sweep(base::Runtime& runtime, std::string_view site,
                                                     const std::optional<std::chrono::year_month_day>& date,
                                                     const std::optional<std::string>& time,
                                                     std::uint8_t moment, std::size_t tilt, bool dealias,
                                                     const base::Clock& clock = base::clock(),
                                                     std::string* cause = nullptr);

}  // namespace gustline
