#pragma once
// The Event Library's content: eight famous storms to jump to, the user's
// bookmarks with their open and delete buttons, and the two buttons that
// bookmark the current view or the hour around it. It only answers with
// requests; the apply step opens, adds and deletes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "app/settings/records.hpp"
#include "app/ui/event_library/event_library_view.hpp"

namespace gustline {

inline constexpr const char* kEventLibraryTitle = "Event Library";

struct EventLibraryOutcome {
  std::optional<EventJump> jump{};
  std::optional<std::uint16_t> bookmark_request{};  // the span: 0 still, 60 replay
  std::optional<std::size_t> bookmark_delete{};
  friend bool operator==(const EventLibraryOutcome&, const EventLibraryOutcome&) = default;
};

// One famous event's row: the jump button (a press replaces the slot's
// request), its name, site and replay length.
void show_famous_event_row(std::optional<EventJump>& slot, const FamousEvent& event);
EventLibraryOutcome event_library_body(std::span<const Bookmark> bookmarks);

inline constexpr float kEventLibraryWidth = 380;
// The Event Library window at the drawer's edge while `open`; none while shut
// or collapsed. Its close writes `open`.
std::optional<EventLibraryOutcome> draw_event_library_window(std::span<const Bookmark> bookmarks, bool& open);

}  // namespace gustline
