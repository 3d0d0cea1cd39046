#pragma once
// The small widgets the storm and station windows share: a sparkline of a
// series in a box of fixed size with its maximum and minimum at the right,
// a value card (a caption over a large value), the text of an optional
// measurement, and a faint line of text that wraps (a hint, a note).

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace gustline {

// What a sparkline shows in a box (left, top)-(right, bottom): the points of
// its line and the two labels, or none of them and "no data".
struct SparklineLayout {
  std::vector<ImVec2> points;
  bool no_data = true;
  std::string max_label, min_label;
};
SparklineLayout sparkline_layout(std::span<const float> series, float left, float top, float right, float bottom);

// Reserves a box of `width` x `height` (hover only) and draws the series in
// it; true while the box is hovered, so a caller can attach a tooltip.
bool draw_sparkline(std::span<const float> series, ImU32 colour, float width, float height);

// Text in the faint colour, wrapped at the window's edge, noted for the tests.
void faint_wrapped_text(std::string_view text);

// "3.2 NM" for 3.24 with one digit and " NM"; "—" for no value.
std::string format_optional_value(std::optional<float> value, int digits, std::string_view unit);

// One card: the caption (cut with an ellipsis when too long, the whole text as
// its tooltip) over the value, in a framed box at least 108 points wide.
void ui_card_frame(std::string_view caption, std::string_view value);

// Caption and value pairs as one run of cards left to right, wrapping onto a
// further line when the next card does not fit the available width.
struct ValueCard {
  std::string caption, value;
  friend bool operator==(const ValueCard&, const ValueCard&) = default;
};
void show_value_cards(std::span<const ValueCard> cards);

}  // namespace gustline
