/*
 * Turns a pane's state into one snapshot of the frame it shows, then derives the badge, age, time
 * and error texts from that snapshot. Data runs one way: the pane's fields are copied into an
 * inputs struct, frame_on_screen resolves time, age, day and flags from it, and the text functions
 * read the result alone. Nothing is cached, and the wall time is passed in, so one frame's texts
 * agree as long as they share a snapshot. The badge comes first, because the time and detail
 * beside it are chosen by comparing its word.
 */
#include "app/pane/frame_on_screen.hpp"

#include <date/date.h>
#include <date/tz.h>
#include <fmt/format.h>

#include <algorithm>

#include "app/alerts/feature_time.hpp"
#include "app/pane/pane.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/time_labels.hpp"
#include "base/failure_words.hpp"

namespace gustline {

namespace {

// Exclusive limit: a scan 899 s old is fresh, one of 900 s is not.
constexpr std::chrono::seconds kFreshAge{900};

// The newest readable key's time: the newest frame of the listing.
std::optional<std::chrono::sys_seconds> newest_key_time(std::span<const std::string> keys) {
  // Walks back from the end, so an unreadable last key is skipped and the one before it gives the
  // time.
  for (auto k = keys.rbegin(); k != keys.rend(); ++k)
    if (const auto t = frame_key_time(*k)) return t;
  return std::nullopt;
}

}  // namespace

// Units are truncated, not rounded: 11100 s gives "3h5m". Hours run up to 48, so 172799 s is
// "47h59m" and 172800 s is "2d". Years start at 365 days but are divided by 365.25, so the first
// one still prints as "1.0y".
std::string scan_age_text(std::int64_t a) {
  a = std::max<std::int64_t>(a, 0);
  if (a < 60) return fmt::format("{}s", a);
  if (a < 3600) return fmt::format("{}m", a / 60);
  if (a < 172800) return fmt::format("{}h{}m", a / 3600, a % 3600 / 60);
  if (a < 31536000) return fmt::format("{}d", a / 86400);
  return fmt::format("{:.1f}y", static_cast<double>(a) / 31557600.0);
}

bool scan_is_fresh(std::chrono::sys_seconds scan, std::chrono::sys_seconds now) {
  return now - scan < kFreshAge && scan - now <= kAheadOfClockTolerance;
}

FrameOnScreen frame_on_screen(const FrameOnScreenInputs& in) {
  FrameOnScreen f;
  f.zone = in.zone;
  f.live = in.live;
  f.in_hand = in.scan_time.has_value();
  f.drawing = f.in_hand && !in.drawn;
  f.loading = in.loading;
  f.playing = in.playing;
  f.fetch_failed = in.fetch_failed;
  if (in.fetch_failed) {
    if (in.failed_time) f.failed_time = std::chrono::floor<std::chrono::seconds>(*in.failed_time);
    f.failed_reason = volume_failure_words(in.error);
  }
  // Floored to whole seconds like every other time here, so fractions can't make two equal volumes
  // compare as different.
  if (in.newer_fetching) f.newer_time = std::chrono::floor<std::chrono::seconds>(*in.newer_fetching);
  // The selected day is compared with the UTC date of the wall clock, not the date in the site's
  // zone.
  f.replay = !in.live && in.playing && in.looping &&
             in.selected_day == std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(in.wall)};
  // A start that isn't before the wall clock leaves the duration at zero, so a clock set back
  // never gives a negative wait.
  if (in.loading && in.loading_since && in.wall > *in.loading_since)
    f.loading_for = std::chrono::floor<std::chrono::seconds>(in.wall - *in.loading_since);
  const std::size_t n = in.frame_keys.size();
  // What is drawn wins over the slot the cursor stands on: until the volume
  // stepped to arrives, the old one is still what the user sees.
  if (in.scan_time)
    f.time = std::chrono::floor<std::chrono::seconds>(*in.scan_time);
  else if (n > 0)
    f.time = frame_key_time(in.frame_keys[std::min(in.cursor, n - 1)]);
  // Age is the difference of two floored times; frame_is_fresh relies on this when it adds the age
  // back to the time to recover the wall second.
  if (f.time) {
    f.age = std::chrono::floor<std::chrono::seconds>(in.wall) - *f.time;
    if (in.zone != nullptr) {
      // The zone's local day, counted from the same epoch as a system day.
      const auto local_day = date::floor<date::days>(in.zone->to_local(*f.time));
      f.day = std::chrono::year_month_day{
          std::chrono::sys_days{std::chrono::days{local_day.time_since_epoch().count()}}};
    } else {
      f.day = std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(*f.time)};
    }
  } else {
    f.day = in.selected_day;
  }
  // Written as cursor + 1 < n because n - 1 would wrap around for an empty listing.
  f.behind = n > 0 && in.cursor + 1 < n;
  const auto newest = newest_key_time(in.frame_keys);
  // With no readable key there is no time to compare, so the cursor's position decides. Otherwise
  // the time does: a drawn volume later than the whole listing still counts as newest.
  if (!newest)
    f.newest = n == 0 || in.cursor + 1 >= n;
  else
    f.newest = f.time && *f.time >= *newest;
  if (in.newer_fetching && f.time && *f.time < std::chrono::floor<std::chrono::seconds>(*in.newer_fetching))
    f.newest = false;
  return f;
}

// The inputs only view the pane's keys and error text, which must stay unchanged during the call;
// the result keeps its own strings.
FrameOnScreen pane_frame_on_screen(const Pane& pane, TimeDisplay display, base::SysTime wall) {
  FrameOnScreenInputs in;
  // A newer volume's first sweep, drawn ahead of its volume, is what the
  // user sees: the times are its own, not the frame's before it.
  if (const PaneScan* first = first_sweep_on_screen(pane))
    in.scan_time = first->time;
  else if (pane.scan)
    in.scan_time = pane.scan->time;
  in.frame_keys = pane.frame_keys;
  in.cursor = pane.frame_cursor;
  in.live = pane.live;
  in.selected_day = pane.selected_day;
  in.wall = wall;
  in.zone = site_time_zone(pane.site, display);
  in.loading = pane.loading;
  in.loading_since = pane.loading_since;
  in.playing = pane.playing;
  in.looping = pane.looping;
  in.newer_fetching = pane.newer_fetching;
  in.fetch_failed = pane.fetch_failed;
  in.failed_time = pane.failed_volume_time;
  in.error = pane.error;
  // A hidden radar layer draws nothing on purpose: the volume counts as shown.
  in.drawn = pane.radar_on_map || !pane.radar_on;
  return frame_on_screen(in);
}

bool frame_is_fresh(const FrameOnScreen& f) {
  return f.time && scan_is_fresh(*f.time, *f.time + f.age);
}

// The order of the tests is the logic: each branch relies on those above having returned, so
// moving one changes what the later ones mean.
TimelineBadge frame_status_badge(const FrameOnScreen& f) {
  // Over an empty map nothing is live yet, however fresh the volume in hand.
  if (f.live && f.drawing && !f.fetch_failed)
    return {"LOADING", {120, 160, 220}, "Drawing the newest volume; nothing of this site is shown yet."};
  if (f.live && f.newest && f.in_hand && frame_is_fresh(f) && !f.fetch_failed)
    return {"LIVE", {61, 213, 107}, "Following the newest volume."};
  // An age of -601 s lands here, since the freshness test has just refused it; -600 s is still
  // LIVE.
  if (f.live && f.newest && f.in_hand && f.time && f.age < -kAheadOfClockTolerance)
    return {"AHEAD",
            {220, 120, 0},
            "The newest volume is dated " + scan_age_text((-f.age).count()) +
                " ahead of this computer's clock: the clock or the volume's date is wrong, so it is not shown "
                "as live."};
  // Loading doesn't count as waiting when the newest frame is already in hand, so fetching again
  // doesn't hide its state.
  const bool waiting = f.live && f.loading && !f.playing && !(f.newest && f.in_hand);
  if (waiting && f.loading_for >= kVolumeLoadStalledAfter)
    return {"STALLED",
            {220, 120, 0},
            "The newest volume has been downloading for " + scan_age_text(f.loading_for.count()) +
                " without arriving: the download is very slow or has hung. " +
                (f.in_hand ? "The frame shown is the one before it." : "Nothing of this site is shown yet.")};
  if (waiting)
    return {"LOADING",
            {120, 160, 220},
            f.in_hand ? "Fetching the newest volume; the frame shown is the one before it."
                      : "Fetching the newest volume; nothing of this site is shown yet."};
  // Tested after the waiting cases, so a retry in flight shows LOADING or STALLED first. While the
  // loop plays, the failure shows only on the newest frame.
  if (f.live && f.fetch_failed && (f.newest || !f.playing))
    return {"FAILED",
            {230, 80, 60},
            std::string("The newest volume could not be fetched") +
                (f.failed_reason.empty() ? "" : " (" + f.failed_reason + ")") +
                (f.in_hand ? "; the frame shown is the last one that came" : "; nothing of this site is shown yet") +
                ", and the error line says why. It is asked for again shortly."};
  if (f.live && !f.in_hand)
    return {"NO DATA",
            {150, 150, 150},
            "Following the newest volume, but none is drawn: the site's volumes could not be had. The error line "
            "says why."};
  // A volume is in hand here and no fetch has failed, so what kept it from LIVE is an age of 900 s
  // or more.
  if (f.live && f.newest)
    return {
        "STALE",
        {220, 180, 0},
        "Following the newest volume, but this site has not produced one recently — its feed has stopped. "
        "The age next to the clock is how far behind it is."};
  if (f.live && f.playing)
    return {"LOOP",
            {61, 160, 90},
            "Looping the newest volumes; the frame shown is an older one. Click to stop on the newest."};
  if (f.live && f.behind)
    return {"PAUSED",
            {150, 150, 150},
            "The loop is stopped on an older frame. Click to go back to the newest."};
  // Left over: the loop is stopped and the cursor is on the last slot, but the drawn volume is
  // older than the newest known one.
  if (f.live)
    return {"LOADING",
            {120, 160, 220},
            "The newest volume is not in hand yet; the frame shown is the one before it."};
  if (f.replay)
    return {"REPLAY", {61, 160, 90}, "Replaying today's volumes from memory. Click to jump back to live."};
  return {fmt::format("ARCHIVE {:02}/{:02}", static_cast<unsigned>(f.day.month()),
                      static_cast<unsigned>(f.day.day())),
          {150, 150, 150},
          "Scrubbed to an archive day. Click to jump back to live."};
}

std::optional<std::string> frame_age_text(const FrameOnScreen& f) {
  if (!f.time) return std::nullopt;
  if (f.age < std::chrono::seconds::zero())
    return "· " + scan_age_text((-f.age).count()) + " ahead of the clock";
  return "· " + scan_age_text(f.age.count()) + " ago";
}

// Matches the exact phrases of base::failure_words; a phrase reworded there falls through to the
// last line.
std::string volume_failure_words(std::string_view error) {
  // The shared words, shortened to fit beside the strip's time: what the
  // pane's red line says in full, the strip says short, never otherwise.
  const std::string words = base::failure_words(error);
  if (words == "a web page came back, not data") return "an HTML page, not a volume";
  // Skips the leading space: "the service answered 500" becomes "answered 500".
  if (const auto at = words.rfind(" answered "); at != std::string::npos) return words.substr(at + 1);
  if (error.find("not found") != std::string_view::npos) return "not found";
  if (words == "no answer in time") return "timed out";
  if (words == "the service could not be reached") return "could not be reached";
  if (words == "the answer broke off") return "broke off";
  return "could not be read";
}

std::string pane_error_words(std::string_view error) {
  std::string words = base::failure_words(error);
  // The message's first part says what failed ("downloading
  // KLOT20240317_001342_V06", "listing KLOT volumes of 2024-03-17"); the
  // rest is the library's, which the words stand for.
  const auto colon = error.find(": ");
  if (colon == std::string_view::npos) return words;
  const std::string_view what = error.substr(0, colon);
  // An empty first part also ends here, because an empty string is found in any text.
  if (what.size() > 48 || what.find("://") != std::string_view::npos || words.find(what) != std::string::npos)
    return words;
  return std::string(what) + ": " + words;
}

// Only the copy's time is replaced; its age still belongs to the frame on screen, which is why the
// detail text handles these two badges separately.
std::string frame_badge_time_text(const FrameOnScreen& f, const TimelineBadge& badge, float room) {
  FrameOnScreen about = f;
  if (badge.text == "FAILED" && f.failed_time)
    about.time = f.failed_time;
  else if (badge.text == "STALLED" && f.newer_time)
    about.time = f.newer_time;
  return frame_strip_time_text(about, room);
}

std::optional<std::string> frame_badge_detail_text(const FrameOnScreen& f, const TimelineBadge& badge) {
  if (badge.text == "FAILED" && !f.failed_reason.empty()) return "· " + f.failed_reason;
  // The time beside the badge is the fetched volume's, so the drawn frame's age would describe
  // another one.
  if (badge.text == "STALLED" && f.newer_time) return std::nullopt;
  return frame_age_text(f);
}

std::string frame_pill_time_text(const FrameOnScreen& f) {
  return f.time ? format_local_time_label(*f.time, f.zone) : std::string();
}

std::string frame_strip_time_text(const FrameOnScreen& f, float room) {
  if (!f.time) return {};
  // Only zoned times are shortened; without a zone the width is ignored.
  if (f.zone && room < 190.0f) return format_zone_clock(*f.time, *f.zone);
  return format_feature_time_and_gpx(*f.time, f.zone, true);
}

}  // namespace gustline
