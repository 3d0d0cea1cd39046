#pragma once
// The guided tour: four stops over the live map, each a card beside a
// spotlit control. Steps 0 and 1 move on by themselves when the user does
// what the card suggests; the others wait for "Next". The texts, the
// advance, the spotlight and the card's place, and what a button does to
// the tour, are plain functions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "app/ui/drawer/tool_window.hpp"
#include "app/ui/tour/tour_state.hpp"

namespace gustline {

inline constexpr std::size_t kTourSteps = 4;

// The moment's friendly name and description (moments above 5 read as CC).
struct TourMoment {
  std::string_view name;
  std::string_view description;
};
TourMoment tour_moment(std::uint8_t moment);

std::string_view tour_step_title(std::size_t index);
std::string tour_body_text(std::size_t index, std::uint8_t moment);

// Takes the baseline when there is none, then moves step 0 on when the
// pane's live flag or time position changed, step 1 when its moment,
// storm-relative flag or tilt did. The displayed index afterwards.
std::size_t tour_advance(TourState& tour, const TourBaseline& pane_now);

// Spotlight and card from the content rectangle S and the step's anchor.
struct TourLayout {
  std::optional<UiRect> target;  // the anchor grown by 6 and limited to S
  std::array<UiRect, 4> bands{};  // S outside the target (all of S when no target)
  std::size_t band_count = 0;
  float card_width = 0;
  ImVec2 card_pos;
  ImVec2 card_pivot;
};
TourLayout tour_layout(const UiRect& s, const std::optional<TourAnchor>& anchor);

enum class TourAction : std::uint8_t { Skip = 0, Next = 1, None = 2 };
// "Skip tour" closes it; "Next" moves to the next stop (past the last it closes).
void apply_tour_action(TourState& tour, TourAction action);

}  // namespace gustline
