#pragma once
// The frame a pane has on screen, as every text about its time reads it: the
// pill, the scrubber's frame label, its LIVE / STALE / ARCHIVE badge and the
// age beside it. One source, so they never name two different volumes.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/render/timeline.hpp"
#include "app/settings/enums.hpp"
#include "base/clock.hpp"

namespace date {
class time_zone;
}

namespace gustline {

struct Pane;

struct FrameOnScreenInputs {
  std::optional<base::SysTime> scan_time;     // the volume drawn; none before one arrives
  std::span<const std::string> frame_keys{};  // oldest first
  std::size_t cursor = 0;
  bool live = false;  // the pane follows its newest volume
  std::chrono::year_month_day selected_day{};
  base::SysTime wall{};                   // the frame clock
  const date::time_zone* zone = nullptr;  // none: UTC
  // A volume load is in flight, since then (the frame clock); the loop plays.
  bool loading = false;
  std::optional<base::SysTime> loading_since;
  bool playing = false;
  bool looping = false;  // playback wraps (instant replay)
  // The time of a newer volume than any listed that is being fetched.
  std::optional<base::SysTime> newer_fetching;
  // The last fetch of the newest volume failed: the time of the volume that
  // failed when known, and the error's text.
  bool fetch_failed = false;
  std::optional<base::SysTime> failed_time;
  std::string_view error;
  // The pane's radar picture is on the map. A volume that has arrived but
  // whose first picture is still being built shows nothing yet.
  bool drawn = true;
};

struct FrameOnScreen {
  // The scan time: the drawn volume's, else the selected frame key's.
  std::optional<std::chrono::sys_seconds> time;
  // Wall clock minus `time`; below zero the volume is dated ahead of the clock.
  std::chrono::seconds age{};
  // The date of `time` in the zone (UTC without one); the chosen day without a time.
  std::chrono::year_month_day day{};
  // Nothing in the listing, nor a volume being fetched, is newer than the frame shown.
  bool newest = false;
  bool live = false;
  const date::time_zone* zone = nullptr;
  // A volume is drawn (not only a listed slot dated).
  bool in_hand = false;
  // In hand, but the map has no picture of the site yet.
  bool drawing = false;
  bool loading = false;
  std::chrono::seconds loading_for{};
  bool playing = false;
  bool fetch_failed = false;
  // The newest volume that failed, and what came back in its words.
  std::optional<std::chrono::sys_seconds> failed_time;
  std::string failed_reason;
  // The volume being fetched, newer than the frame shown.
  std::optional<std::chrono::sys_seconds> newer_time;
  // The cursor stands before the newest slot of the listing.
  bool behind = false;
  // Today's volumes replayed from memory (instant replay): no archive day.
  bool replay = false;
};

// What came back for a volume that failed, in a forecaster's words:
// "answered 500", "an HTML page, not a volume", "timed out", "not found",
// "could not be reached", "broke off"; "could not be read" for anything else.
std::string volume_failure_words(std::string_view error);

// The pane's error as its line under the map and its chip read it: what
// failed, as the message's first part names it, and what came back in a
// reader's words ("downloading KLOT20240317_001342_V06: the service
// answered 500"). The library's own text stays for the log, the hover and
// the copy.
std::string pane_error_words(std::string_view error);

// A load of the newest volume that runs this long has hung: a volume is a few
// megabytes, and the transfer itself gives up after 30 s without progress,
// so the hang is named while it lasts.
inline constexpr std::chrono::seconds kVolumeLoadStalledAfter{20};
// A volume dated further ahead of the clock than this is not current: the
// clock or the volume's date is wrong.
inline constexpr std::chrono::seconds kAheadOfClockTolerance{600};

// "59s", "1m", "3h5m", "3d", "1.1y" for an age in whole seconds (negative: 0).
std::string scan_age_text(std::int64_t seconds);
// Less than 900 s old, and not more than kAheadOfClockTolerance ahead.
bool scan_is_fresh(std::chrono::sys_seconds scan, std::chrono::sys_seconds now);

FrameOnScreen frame_on_screen(const FrameOnScreenInputs& in);
// The same for a pane, its times in the site's zone unless times are shown in UTC.
FrameOnScreen pane_frame_on_screen(const Pane& pane, TimeDisplay display, base::SysTime wall);

// Younger than 15 minutes, and not far ahead of the clock.
bool frame_is_fresh(const FrameOnScreen& f);

// One word for what the pane does now. "LIVE" only while following live
// with the newest frame drawn and current; "AHEAD" for a newest volume dated
// far ahead of the clock; while the newest volume is fetched and the loop
// does not play, "LOADING" (the frame before stays drawn), "STALLED" once
// the fetch has hung; "FAILED" from the first failure of the newest volume,
// over the frame kept on screen; "NO DATA" following live with nothing drawn
// and nothing coming; "STALE" for the newest frame of a feed that stopped;
// "LOOP" only while the live loop plays; "PAUSED" for a live loop stopped on
// an older frame; "REPLAY" while today's volumes are replayed from memory;
// otherwise "ARCHIVE mm/dd" of the frame's own day.
TimelineBadge frame_status_badge(const FrameOnScreen& f);

// "· 3m ago", "· 2m ahead of the clock"; nothing without a time.
std::optional<std::string> frame_age_text(const FrameOnScreen& f);

// What stands beside the badge: the time of the volume the word is about
// (the one that failed for FAILED, the one whose download hangs for
// STALLED, else the frame on screen, LOADING's included: the frame before
// is what the user looks at while the next one comes), and after it what
// came back ("· answered 500") or the frame's age.
std::string frame_badge_time_text(const FrameOnScreen& f, const TimelineBadge& badge, float room);
std::optional<std::string> frame_badge_detail_text(const FrameOnScreen& f, const TimelineBadge& badge);

// The pill's "May 20, 4:35 PM CDT" ("2024-05-20 21:35Z" in UTC); empty without a time.
std::string frame_pill_time_text(const FrameOnScreen& f);

// The scrubber's "7:08:42 PM CDT" ("7:08 PM" with under 190 points of room,
// "00:08:42Z" in UTC); empty without a time.
std::string frame_strip_time_text(const FrameOnScreen& f, float room);

}  // namespace gustline
