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
#include <vector>

#include <imgui.h>

#include "app/actions/key_actions.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/tour/tour_state.hpp"
#include "dezova/radar/moment.hpp"

namespace gustline {

struct Pane;
struct UiState;

inline constexpr std::size_t kTourSteps = 4;
// The spotlight's shade over everything but the target and the card.
inline constexpr ImU32 kTourDim = IM_COL32(0, 0, 0, 160);

// The moment's friendly name and description (the moment table's title and
// description; a number past the table reads as its last row).
struct TourMoment {
  std::string_view name;
  std::string_view description;
};
TourMoment tour_moment(dezova::Moment moment);

std::string_view tour_step_title(std::size_t index);
// The third stop speaks of what is on screen: with the side panel shown it
// names the panel and the pill above it, else the pill alone.
std::string tour_body_text(std::size_t index, dezova::Moment moment, bool panel_shown = false);

// Takes the baseline when there is none, then moves step 0 on when the
// pane's live flag or time position changed, step 1 when its moment,
// storm-relative flag or tilt did. The displayed index afterwards.
std::size_t tour_advance(TourState& tour, const TourBaseline& pane_now);

// Spotlight and card from the content rectangle S and the step's anchor.
// The card hangs below the target, else stands above it; a target too tall
// for either (the panel) has the card beside it.
struct TourLayout {
  std::optional<UiRect> target;  // the anchor grown by 6 and limited to S
  std::array<UiRect, 4> bands{};  // S outside the target (all of S when no target)
  std::size_t band_count = 0;
  float card_width = 0;
  ImVec2 card_pos;
  ImVec2 card_pivot;
};
TourLayout tour_layout(const UiRect& s, const std::optional<TourAnchor>& anchor);

// The parts of `a` outside `hole` (at most four; `a` itself when they do
// not meet, none when the hole covers it).
std::vector<UiRect> rect_minus(const UiRect& a, const UiRect& hole);
// What the spotlight dims: the layout's bands less the card, so neither the
// control described nor the card describing it is darkened.
std::vector<UiRect> tour_dim_rects(const TourLayout& layout, const std::optional<UiRect>& card);

enum class TourAction : std::uint8_t { Skip = 0, Next = 1, None = 2, Back = 3 };
// "Skip tour" closes it; "Next" moves to the next stop (past the last it
// closes); Back returns to the stop before the one shown (none before the first).
void apply_tour_action(TourState& tour, TourAction action);

// The first-run guide or the cheat sheet shows: the tour waits under it.
bool tour_card_covered(const UiState& ui);
// The tour's card is on screen: the tour runs and nothing covers it.
bool tour_card_shows(const UiState& ui);

// What a key does to the tour while its card shows: Right is "Next", Left
// goes back a stop; with Ctrl, Alt, Shift or the command key, or any other
// key, nothing (Escape skips it with the other closes of the frame).
TourAction tour_key_action(LogicalKey key, const Modifiers& modifiers);

// What the tour compares the active pane against: its time position,
// moment, storm-relative switch, tilt (held to 255) and live flag.
TourBaseline tour_baseline_of(const Pane& pane);

}  // namespace gustline
