#pragma once
// The "Active Warnings" popover's body: the cards, or the one opened with
// its "‹ Back". Warning texts run to many KiB and come from outside: they
// are drawn unformatted.

#include <cstddef>
#include <optional>

#include "app/ui/warning_cards/warning_cards_view.hpp"

namespace gustline {

struct ActiveWarningsOutcome {
  std::optional<std::size_t> open_card;
  bool back = false;
  bool operator==(const ActiveWarningsOutcome&) const = default;
};
ActiveWarningsOutcome draw_active_warnings_body(const ActiveWarningsViewModel& view);

}  // namespace gustline
