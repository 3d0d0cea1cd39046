#pragma once
// A short note stamped into the lower left corner of a rendered picture, for
// what the picture lacks (its basemap), so that a viewer of the image alone
// knows the plain background is not the map.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace gustline {

inline constexpr std::string_view kBasemapUnavailableNote = "Basemap unavailable";
inline constexpr std::string_view kBasemapIncompleteNote = "Basemap incomplete";

// The note's text colour; the box under it darkens the picture.
inline constexpr std::uint8_t kCornerNoteInk[3] = {230, 237, 243};

// Draws `note` in a small box at the lower left of the edge x edge RGBA
// pixels (top row first). The letters are those of the notes above; others
// are left blank.
void stamp_corner_note(std::span<std::uint8_t> rgba, std::uint32_t edge, std::string_view note);

// The pixels a note of `letters` letters covers on an edge x edge picture:
// columns [x0, x1), rows [y0, y1); empty when the note would not fit.
struct CornerNoteBox {
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool holds(std::uint32_t x, std::uint32_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};
CornerNoteBox corner_note_box(std::uint32_t edge, std::size_t letters);

}  // namespace gustline
