#pragma once
// The map pane record: one radar view of the window, with its site, product,
// tilt, camera, time and loading state. The map pane draws it; the frame, the
// deep links and the workspaces move it.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/settings/grid_overlay_kind.hpp"
#include "app/tiles/basemap.hpp"
#include "base/clock.hpp"
#include "dezova/radar/moment.hpp"

namespace gustline {

struct PaneScan;  // app/pane/pane_scan.hpp

using dezova::kMomentCount;

struct Pane {
  std::optional<std::string> site;  // upper case
  // View centre in normalised Web-Mercator (x east, y south, both 0..1) and zoom.
  double center_x = 0.5, center_y = 0.5, zoom = 8;
  bool smooth = false;
  dezova::Moment product = dezova::Moment::Reflectivity;
  std::uint64_t tilt = 0;
  BasemapKind basemap = BasemapKind{};
  bool srv = false;
  std::array<std::optional<float>, kMomentCount> thresholds{};
  std::array<bool, kMomentCount> threshold_on{};
  // Site or time changed: the pane's data starter fetches anew and clears it.
  bool reload = false;
  bool live = true;
  bool playing = false;
  // Playback wraps to the first frame at the end (instant replay).
  bool looping = false;
  // The user's loop range is in force.
  bool loop_range_on = false;
  // Slots expected after the loaded frames (a live volume being built).
  std::uint8_t pending_frames = 0;
  double loop_clock = 0;
  std::vector<std::string> frame_keys;  // oldest first
  std::size_t frame_cursor = 0;
  std::chrono::year_month_day selected_day{};
  std::optional<base::SysTime> selected_time;
  // Minutes looped around `selected_time` once its frames are listed (0: none).
  std::uint16_t span_min = 0;
  std::optional<std::chrono::steady_clock::time_point> live_polled_at;
  // The archive key of the volume last shown from the archive: a live update
  // names the scan after its chunk, so the newest-volume poll compares the
  // listing with this, and an unchanged newest volume is not fetched again.
  std::optional<std::string> shown_archive_key;
  // The site the pane's data tasks were last started for; the day and site
  // its frames were listed for; after a failed listing, when to ask again.
  std::optional<std::string> task_site;
  std::optional<std::pair<std::string, std::chrono::year_month_day>> frame_list_for;
  std::optional<std::chrono::steady_clock::time_point> frame_list_retry_at;
  // Animation: frames per second, when it last stepped, the user's range.
  float frame_rate = 5.0f;
  std::optional<std::chrono::steady_clock::time_point> anim_clock;
  std::size_t loop_start = 0, loop_end = 0;
  // The next load of the site keeps this view instead of centring on the
  // radar (a workspace's saved view), and clears the flag.
  bool keep_view_once = false;

  // The radar layer: the scan shown (shared by copies of the pane), the layer
  // switch, the storm motion subtracted for storm-relative velocity
  // (direction the storm moves toward in degrees, speed in knots) and the
  // last radar error.
  std::shared_ptr<PaneScan> scan;
  // The newest volume, as the live stream grows it, while the live loop
  // shows an older frame: it comes back at the loop's newest slot.
  std::shared_ptr<PaneScan> live_frame;
  // The first sweep of the volume the pane waits for (its key is the entry's
  // name), drawn by the radar layer alone until a volume is installed, and the
  // pane's tilt its one tilt stands for. Nothing else reads it, so readouts,
  // detectors and the tilt list never take one tilt for a volume.
  std::shared_ptr<PaneScan> first_sweep;
  std::uint64_t first_sweep_tilt = 0;
  bool radar_on = true;
  // A picture of the pane's radar has gone to the map since it last had no
  // volume: until then the strip must not call an empty map live.
  bool radar_on_map = false;
  // The pane's legends: the radar colour bar and the field legend box.
  bool legend_on = true;
  float storm_motion_dir_deg = 0, storm_motion_kt = 0;
  std::string error;
  // While a radar fetch of the pane is failing (its text in `error`, or none
  // for a volume still being written): when its back-off asks it again, on
  // the record's clock as the screen tells it. Cleared by the next answer, a
  // new site or the user's reload.
  std::optional<base::SysTime> next_try;
  // The user asked to reload: the day is listed afresh, not from the
  // listing's short memory, and the newest-volume poll waits for that
  // listing's answer. Cleared by the answer.
  bool relist_fresh = false;
  // Raised whenever the pane asks for other data (a new site): answers to an
  // older request are stale and never replace what the pane shows.
  std::uint64_t data_generation = 0;

  // Radar-data intake: a volume load or the day's frame list is in flight;
  // the moments any volume of the pane has carried (REF..CC); the coverage
  // pattern of the live volume ("VCP 212 (...)"); when the live volume last grew.
  bool loading = false;
  std::optional<base::SysTime> loading_since;  // when the load in flight started (the record's clock)
  // The newest-volume poll is fetching a volume newer than the one held, of
  // this time; the frame before stays on screen meanwhile.
  std::optional<base::SysTime> newer_fetching;
  // The pane's last volume fetch failed (its text in `error`); cleared by the
  // next volume or the poll finding nothing newer.
  bool fetch_failed = false;
  // The time of the newest volume whose fetch failed, when the poll named
  // one; cleared with `fetch_failed`.
  std::optional<base::SysTime> failed_volume_time;
  bool frame_list_loading = false;
  std::array<bool, kMomentCount> available_moments{};
  std::string coverage_label;
  std::optional<std::chrono::steady_clock::time_point> updated_at;
  // The gridded fields the pane draws over its basemap.
  std::unordered_set<GridOverlayKind> fields_on;
};

// The live loop plays an older frame than the newest listed.
bool pane_behind_newest(const Pane& pane);

// The user's tilt, whatever chose it (the panel's row, the keys, a link, a
// workspace, "all tilts"): as asked, which the radar layer then holds to the
// tilts of the volume it draws; a step goes up only to the loaded volume's
// highest tilt and down to the lowest.
void choose_pane_tilt(Pane& pane, std::uint64_t tilt);
void step_pane_tilt(Pane& pane, int step);
// A tilt above a volume's highest (of `tilt_count`, none: any) becomes its highest.
void hold_pane_tilt(Pane& pane, std::size_t tilt_count);

// A pane on `site` centred at (x, y) with `zoom`, live, on today's UTC date.
Pane new_pane(std::optional<std::string> site, double x, double y, double zoom);

}  // namespace gustline
