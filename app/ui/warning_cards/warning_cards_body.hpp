#pragma once
// The "Active Warnings" popover's body: the cards, or the one opened with
// its "‹ Back". Warning texts run to many KiB and come from outside: they
// are drawn unformatted.

#include <cstddef>
#include <optional>

#include "app/ui/widgets/window_stacks.hpp"
#include "app/ui/warning_cards/warning_cards_view.hpp"

namespace gustline {

inline constexpr const char* kActiveWarningsTitle = "Active Warnings";

struct ActiveWarningsOutcome {
  std::optional<std::size_t> open_card;
  bool back = false;
  bool operator==(const ActiveWarningsOutcome&) const = default;
};
ActiveWarningsOutcome draw_active_warnings_body(const ActiveWarningsViewModel& view);

// The popover while `open` (none: shut); Escape or its close button shut it.
std::optional<ActiveWarningsOutcome> draw_active_warnings_window(const ActiveWarningsViewModel& view, bool& open,
                                                                 PopoverState& popovers);

}  // namespace gustline
