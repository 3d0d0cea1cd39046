/*
 * Turns the two sources of the library, a fixed table and the user's bookmarks, into the same
 * EventJump, so whoever applies a jump need not know where it came from. Table entries already
 * hold degrees and a time as text; bookmarks hold a map position as fractions and a time in
 * seconds, and are converted here. The way back, from a pane's view to a bookmark, stores x and y
 * unconverted, so they must be in the units bookmark_jump reads.
 */
#include "app/ui/event_library/event_library_view.hpp"

#include <array>
#include <cmath>
#include <numbers>

#include <fmt/core.h>

#include "app/tasks/archive_tasks.hpp"
#include "base/rfc3339.hpp"

namespace gustline {
namespace {

// The numbers in an entry are longitude, latitude, zoom and replay minutes, with longitude first
// and west negative. The array's size is written out, so a new entry needs a larger count. The
// string views point at literals and stay valid for the whole run.
constexpr std::array<FamousEvent, 8> kFamousEvents = {{
    {"Moore, OK EF5 tornado", "KTLX", "2013-05-20T20:00:00Z",
     "May 20 2013 — EF5 track through Moore; textbook hook and couplet south of OKC.", -97.48, 35.34, 9, 60},
    {"El Reno, OK — widest tornado on record", "KTLX", "2013-05-31T23:00:00Z",
     "May 31 2013 — 2.6-mi-wide EF3; violent, erratic couplet west of OKC.", -97.96, 35.53, 9, 60},
    {"Joplin, MO EF5 tornado", "KSGF", "2011-05-22T22:40:00Z", "May 22 2011 — rain-wrapped EF5 devastates Joplin.",
     -94.51, 37.06, 9, 60},
    {"Tuscaloosa–Birmingham EF4", "KBMX", "2011-04-27T22:10:00Z",
     "Apr 27 2011 — long-track EF4 during the Super Outbreak.", -87.57, 33.21, 9, 60},
    {"Mayfield, KY — Quad-State supercell", "KPAH", "2021-12-11T03:30:00Z",
     "Dec 10-11 2021 — nocturnal long-track tornado, Mayfield destroyed.", -88.64, 36.74, 9, 60},
    {"Greenfield, IA EF4", "KDMX", "2024-05-21T20:30:00Z", "May 21 2024 — high-end EF4 with a striking velocity couplet.",
     -94.46, 41.31, 9, 60},
    {"Hurricane Harvey landfall", "KCRP", "2017-08-26T03:00:00Z", "Aug 26 2017 — Cat 4 landfall near Rockport, TX.",
     -97.05, 28.02, 7, 60},
    {"Hurricane Ian landfall", "KTBW", "2022-09-28T19:00:00Z", "Sep 28 2022 — Cat 5 landfall at Cayo Costa / SW Florida.",
     -82.2, 26.7, 7, 60},
}};

}  // namespace

std::span<const FamousEvent> famous_events() {
  return kFamousEvents;
}

EventJump famous_event_jump(const FamousEvent& e) {
  EventJump j{std::string(e.site), e.lon, e.lat, e.zoom, std::nullopt, e.replay_minutes};
  // A time that does not parse leaves the jump without one; the place, zoom and replay length
  // still hold.
  if (auto t = base::parse_rfc3339_strict(e.time)) j.time = std::chrono::floor<std::chrono::milliseconds>(*t);
  return j;
}

EventJump bookmark_jump(const Bookmark& b) {
  EventJump j;
  j.site = b.site;
  // x runs from 0 at 180° west to 1 at 180° east, so 0.25 gives -90.
  j.lon = b.x * 360.0 - 180.0;
  // The inverse Mercator formula, with y growing southwards: 0.5 gives the equator, 0 about 85.05°
  // north and 1 the same south.
  j.lat = std::atan(std::sinh((1.0 - 2.0 * b.y) * std::numbers::pi)) * 180.0 / std::numbers::pi;
  j.zoom = b.zoom;
  j.replay_minutes = b.span_min;
  if (b.time_secs) {
    // Days of the calendar's range only (about ±32767 years).
    constexpr std::int64_t kLimit = 1'000'000'000'000LL;
    // Both bounds are exclusive, and a time outside them is dropped while the rest of the jump is
    // kept.
    if (*b.time_secs > -kLimit && *b.time_secs < kLimit)
      j.time = base::SysTime{std::chrono::seconds{*b.time_secs}};
  }
  return j;
}

std::optional<std::string> bookmark_replay_text(const Bookmark& b) {
  // The time is tested first, so a bookmark with a span of 60 but no time gets no text.
  if (!b.time_secs) return std::nullopt;
  if (b.span_min != 0) return fmt::format("· {} min replay", b.span_min);
  return std::string("· archive");
}

std::optional<Bookmark> bookmark_of_view(const std::optional<std::string>& site,
                                         const std::optional<std::string>& shown_volume, double x, double y,
                                         double zoom, std::uint16_t span_min, std::size_t bookmark_count) {
  if (!site) return std::nullopt;
  Bookmark b;
  // With two bookmarks in the list the new one is "Bookmark 3".
  b.name = fmt::format("Bookmark {}", bookmark_count + 1);
  b.site = *site;
  b.x = x;
  b.y = y;
  b.zoom = zoom;
  b.span_min = span_min;
  // A missing or unreadable volume time still yields a bookmark, just with no time set. Floor
  // drops part seconds downwards, also for times before 1970.
  if (shown_volume)
    if (const auto t = parse_compact_timestamp(*shown_volume))
      b.time_secs = std::chrono::floor<std::chrono::seconds>(*t).time_since_epoch().count();
  return b;
}

}  // namespace gustline
