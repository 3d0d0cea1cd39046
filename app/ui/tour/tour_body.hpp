#pragma once
// The guided tour's card and spotlight drawn from its layout: the step's
// title and counter, the text, "Skip tour" and "Next" (or "Done"). It
// answers the button clicked; the tour's own state takes it.

#include <imgui.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/ui/tour/tour_view.hpp"

namespace gustline {

struct TourOutcome {
  TourAction action = TourAction::None;
};

// The card's pieces and the card.
void show_tour_step_counter(std::size_t index);
void show_tour_header(std::size_t index, ImU32 accent);
void show_tour_next_button(std::size_t index, TourAction& action);
void show_tour_footer(TourAction& action, std::size_t index);
void show_tour_card(std::string_view body, float width, std::size_t index, ImU32 accent, TourAction& action);
// The spotlight and the card on the foreground; the button clicked.
TourAction show_tour(const TourLayout& layout, std::string_view body, std::size_t index, ImU32 accent, bool dark);

// The tour's stop over the anchors the chrome registered last frame while it
// is open and nothing covers it (`covered`: the first-run guide or the cheat
// sheet shows); the step moves on from `now` first. The anchors are emptied
// after, for the chrome to register anew.
std::optional<TourOutcome> draw_tour(TourState& tour, const TourBaseline& now, bool covered, ImU32 accent,
                                     bool dark);

}  // namespace gustline
