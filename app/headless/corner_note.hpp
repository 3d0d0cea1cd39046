#pragma once
// A short note stamped into the lower left corner of a rendered picture, for
// what the picture lacks (its basemap), so that a viewer of the image alone
// knows the plain background is not the map.

#include <cstdint>
#include <span>
#include <string_view>

namespace gustline {

inline constexpr std::string_view kBasemapUnavailableNote = "Basemap unavailable";
inline constexpr std::string_view kBasemapIncompleteNote = "Basemap incomplete";

// The note's text colour; the box under it darkens the picture.
inline constexpr std::uint8_t kCornerNoteInk[3] = {230, 237, 243};

// Where `stamp_corner_note` draws `note` on an edge x edge picture; empty
// (no width) when it would not fit.
struct CornerNoteBox {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  bool contains(std::uint32_t px, std::uint32_t py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
};
CornerNoteBox corner_note_box(std::uint32_t edge, std::string_view note);

// Draws `note` in a small box at the lower left of the edge x edge RGBA
// pixels (top row first). The letters are those of the notes above; others
// are left blank.
void stamp_corner_note(std::span<std::uint8_t> rgba, std::uint32_t edge, std::string_view note);

}  // namespace gustline
