#pragma once
// The follow badge at the top right (a button that stops the follow, or the
// short hint) and the chase card at the bottom left, drawn from their view;
// what the user did, and what the view found due, handed back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/ui/storm_follow/storm_follow_view.hpp"

namespace gustline {

struct StormFollowOutcome {
  bool stop_following = false;  // the badge was clicked
  bool drop_hint = false;       // the hint's time is up
  std::optional<std::string> sentence;                     // the chase position to speak
  std::optional<std::pair<Instant, std::int32_t>> spoken;  // with it: when, and its whole miles
};

// The card's content (the body opens the area).
void chase_hud_card(const ChaseHudInput& in);
// One row: the label small and grey, the value strong.
void chase_hud_row(std::string_view label, std::string_view value);
// The badge's content: a button while following (true when clicked: stop
// following), else the hint as plain text.
bool follow_badge(bool following, std::string_view text);

// Both, each in its own window over the map while the view has it.
StormFollowOutcome storm_follow_body(const StormFollowView& view);

}  // namespace gustline
