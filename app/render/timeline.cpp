/*
 * Moves a pane's current frame when a new list arrives, a button is pressed or a jump is pending,
 * and words the badge and label from the same state. A refresh answers a pending jump first;
 * otherwise it keeps an archive position within the list, or holds a live one among the newest
 * frames. Times are parsed from the frame keys, so an unreadable key is passed over in searches
 * and labelled with empty text.
 */
#include "app/render/timeline.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app/alerts/feature_time.hpp"

namespace gustline {

namespace {

// Unlike a general parser this refuses signs and spaces, and it turns empty text into 0. There is
// no overflow check: the callers pass at most four digits.
std::optional<int> timeline_digits(std::string_view s) {
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Index arithmetic of the step buttons, done signed so that 0 − 1 stays in range.
void step(Timeline& t, long delta) {
  // A manual step ends playback and drops the loop even when there are no frames to step through.
  t.playing = false;
  t.loop_range.reset();
  if (t.frames.empty()) return;
  const long n = static_cast<long>(t.frames.size());
  // Extrapolated frames follow the real ones: 10 frames and 3 future ones give the range 0 to 12.
  // Only index 9, the newest real frame, turns live on; stepping to 10 turns it off.
  const long last_reachable = n + t.future_frames - 1;
  const long next = std::clamp(static_cast<long>(t.current) + delta, 0L, last_reachable);
  t.current = static_cast<std::size_t>(next);
  t.live = next == n - 1;
}

void apply_live_window(Timeline& t) {
  if (t.frames.empty()) {
    t.current = 0;
    return;
  }
  const std::size_t last = t.frames.size() - 1;
  const std::size_t w = std::max<std::size_t>(t.live_window, 1);
  // With 20 frames and a window of 6 the first index is 14, so a current frame of 3 moves up to
  // 14. A window longer than the list starts at 0, which also keeps the unsigned subtraction from
  // wrapping.
  const std::size_t first = last + 1 >= w ? last + 1 - w : 0;
  t.current = std::clamp(t.current, first, last);
}

void clamp_current(Timeline& t) {
  if (t.current >= t.frames.size()) t.current = t.frames.empty() ? 0 : t.frames.size() - 1;
}

}  // namespace

// The site letters and the separator are not checked, and anything after the seconds is ignored.
std::optional<std::chrono::sys_seconds> frame_key_time(std::string_view key) {
  using namespace std::chrono;
  if (key.size() < 19) return std::nullopt;
  const auto y = timeline_digits(key.substr(4, 4)), mo = timeline_digits(key.substr(8, 2)),
             d = timeline_digits(key.substr(10, 2));
  const auto h = timeline_digits(key.substr(13, 2)), mi = timeline_digits(key.substr(15, 2)),
             s = timeline_digits(key.substr(17, 2));
  if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
  const year_month_day day{year{*y}, month{static_cast<unsigned>(*mo)},
                           std::chrono::day{static_cast<unsigned>(*d)}};
  // The calendar check refuses dates such as 30 February; the clock fields need their own limits.
  if (!day.ok() || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  return sys_days(day) + hours(*h) + minutes(*mi) + seconds(*s);
}

std::uint64_t live_loop_window(std::uint64_t live_loop_frames) {
  return std::clamp<std::uint64_t>(live_loop_frames, 1, kLiveLoopFramesMax);
}

float clamp_loop_speed(float fps) {
  // A NaN would pass straight through the clamp, since its comparisons are all false. Infinities
  // also become 5, not the nearer limit.
  if (!std::isfinite(fps)) return 5.0f;
  return std::clamp(fps, 1.0f, 15.0f);
}

std::optional<std::size_t> nearest_frame_index(std::span<const std::string> keys, TimelineTime t) {
  using namespace std::chrono;
  std::optional<std::size_t> best;
  seconds best_d{};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto kt = frame_key_time(keys[i]);
    if (!kt) continue;
    const auto diff = TimelineTime(*kt) - t;
    // Distances are cut to whole seconds, so keys 0.4 s and 0.6 s away tie, and the strict
    // comparison below keeps the first.
    const auto d = duration_cast<seconds>(diff < diff.zero() ? -diff : diff);
    if (!best || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

std::size_t refresh_timeline_window(Timeline& t, std::vector<std::string> frames,
                                    std::optional<std::string> station) {
  // This compares against the old station, so it must run before the move below. A first station
  // does not count as a change.
  const bool changed = t.station.has_value() && t.station != station;
  t.frames = std::move(frames);
  t.station = std::move(station);
  t.listing = false;

  // If no key is readable the jump stays pending, and a later refresh can still answer it.
  if (t.pending_jump) {
    const TimelineTime at = *t.pending_jump;
    if (const auto k = nearest_frame_index(t.frames, at)) {
      t.pending_jump.reset();
      t.current = *k;
      t.live = false;
      const std::uint16_t span = t.pending_span_min;
      t.pending_span_min = 0;
      if (span > 0) {
        // The halves are whole minutes: a span of 45 gives 22 minutes on either side of the jump
        // time.
        const std::chrono::seconds half{(span / 2) * 60};
        std::size_t lo = nearest_frame_index(t.frames, at - half).value_or(0);
        std::size_t hi = nearest_frame_index(t.frames, at + half).value_or(t.frames.size() - 1);
        if (lo > hi) std::swap(lo, hi);
        // When both ends fall on one frame there is nothing to loop, and the frame nearest the
        // jump stays shown.
        if (lo < hi) {
          t.loop_range = std::pair{lo, hi};
          t.current = lo;
          t.playing = true;
          t.loop_from_jump = true;
        }
      }
      return t.current;
    }
  }

  if (changed) t.loop_range.reset();
  if (!t.live) {
    clamp_current(t);
  } else {
    // Live playback keeps its place in the loop when a list arrives; a paused live pane moves to
    // the newest frame.
    if (changed || !t.playing) {
      t.current = t.frames.empty() ? 0 : t.frames.size() - 1;
    } else {
      t.current = std::min(t.current, t.frames.empty() ? std::size_t{0} : t.frames.size() - 1);
    }
    apply_live_window(t);
  }
  return t.current;
}

void timeline_step_previous(Timeline& t) {
  step(t, -1);
}
void timeline_step_next(Timeline& t) {
  step(t, +1);
}

void timeline_toggle_play(Timeline& t) {
  t.playing = !t.playing;
  if (!t.playing) return;
  const long n = static_cast<long>(t.frames.size());
  // Starting at or past the newest frame rewinds: with 20 frames and a live window of 6 to index
  // 14, otherwise to 0. Signed arithmetic lets an empty list take this path too and end at 0.
  if (static_cast<long>(t.current) >= n - 1) {
    const long w = static_cast<long>(std::max<std::size_t>(t.live_window, 1));
    t.current = t.live ? static_cast<std::size_t>(std::max(n - w, 0L)) : 0;
  }
}

TimelineBadge timeline_status_badge(const Timeline& t, bool feed_fresh) {
  if (t.live && feed_fresh) return {"LIVE", {61, 213, 107}, "Following the newest volume."};
  if (t.live)
    return {
        "STALE",
        {220, 180, 0},
        "Following the newest volume, but this site has not produced one recently — its feed has stopped. "
        "The age next to the clock is how far behind it is."};
  return {fmt::format("ARCHIVE {:02}/{:02}", static_cast<unsigned>(t.archive_day.month()),
                      static_cast<unsigned>(t.archive_day.day())),
          {150, 150, 150},
          "Scrubbed to an archive day. Click to jump back to live."};
}

TimelineFrameLabel timeline_frame_label(const Timeline& t, const date::time_zone* zone, float room) {
  if (t.frames.empty()) return {t.listing ? "listing volumes…" : "(no volumes)", true};
  // Counted from the newest real frame: index 22 with 20 frames reads F+3h.
  if (t.current >= t.frames.size()) return {fmt::format("F+{}h", t.current - (t.frames.size() - 1)), false};
  const auto at = frame_key_time(t.frames[t.current]);
  if (!at) return {"", false};
  if (zone && room < 190.0f) return {format_zone_clock(*at, *zone), false};
  return {format_feature_time_and_gpx(*at, zone, true), false};
}

}  // namespace gustline
