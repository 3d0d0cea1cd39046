#pragma once
// What the Event Library offers: the eight famous storms and where each
// takes the active pane, where a bookmark takes it and how its row reads,
// and the bookmark the two buttons make of a pane's view.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/settings/records.hpp"
#include "base/clock.hpp"

namespace gustline {

struct FamousEvent {
  std::string_view name;
  std::string_view site;
  std::string_view time;  // RFC 3339, UTC
  std::string_view blurb;
  double lon = 0, lat = 0, zoom = 0;
  std::uint16_t replay_minutes = 0;
};
// The built-in table, in its order.
std::span<const FamousEvent> famous_events();

// Where a jump takes the active pane; a bookmark's may carry no time.
struct EventJump {
  std::string site{};
  double lon = 0, lat = 0, zoom = 0;
  std::optional<base::SysTime> time{};
  std::uint16_t replay_minutes = 0;
  friend bool operator==(const EventJump&, const EventJump&) = default;
};
EventJump famous_event_jump(const FamousEvent& event);
// The bookmark's Web-Mercator position as longitude and latitude, its time
// (none when absent or past the calendar's range) and its span.
EventJump bookmark_jump(const Bookmark& bookmark);
// "· 60 min replay", "· archive", or none for a bookmark without a time.
std::optional<std::string> bookmark_replay_text(const Bookmark& bookmark);

// The bookmark "🔖 Bookmark current view" / "▶ Save as replay" makes of a
// pane (site, shown volume's time, view), numbered after the list; none
// without a site.
std::optional<Bookmark> bookmark_of_view(const std::optional<std::string>& site,
                                         const std::optional<std::string>& shown_volume, double x, double y,
                                         double zoom, std::uint16_t span_min, std::size_t bookmark_count);

}  // namespace gustline
