#include "app/headless/corner_note.hpp"

#include <algorithm>
#include <array>

namespace gustline {
namespace {

// Five by seven cells, one row per byte, the leftmost cell the highest of five bits.
struct Glyph {
  char c;
  std::array<std::uint8_t, 7> rows;
};
constexpr Glyph kGlyphs[] = {
    {'B', {0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110}},
    {'a', {0, 0, 0b01110, 0b00001, 0b01111, 0b10001, 0b01111}},
    {'b', {0b10000, 0b10000, 0b10110, 0b11001, 0b10001, 0b10001, 0b11110}},
    {'c', {0, 0, 0b01110, 0b10000, 0b10000, 0b10001, 0b01110}},
    {'e', {0, 0, 0b01110, 0b10001, 0b11111, 0b10000, 0b01110}},
    {'i', {0b00100, 0, 0b01100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'l', {0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'m', {0, 0, 0b11010, 0b10101, 0b10101, 0b10101, 0b10101}},
    {'n', {0, 0, 0b10110, 0b11001, 0b10001, 0b10001, 0b10001}},
    {'o', {0, 0, 0b01110, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'p', {0, 0, 0b11110, 0b10001, 0b11110, 0b10000, 0b10000}},
    {'s', {0, 0, 0b01111, 0b10000, 0b01110, 0b00001, 0b11110}},
    {'t', {0b01000, 0b01000, 0b11100, 0b01000, 0b01000, 0b01001, 0b00110}},
    {'u', {0, 0, 0b10001, 0b10001, 0b10001, 0b10011, 0b01101}},
    {'v', {0, 0, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100}},
};

const Glyph* glyph_of(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return &g;
  return nullptr;
}

}  // namespace

namespace {

// About 1.5% of the picture's edge per letter: legible, and out of the way.
std::uint32_t note_cell(std::uint32_t edge) {
  return std::max(1u, edge / 400);
}

}  // namespace

CornerNoteBox corner_note_box(std::uint32_t edge, std::size_t letters) {
  if (letters == 0) return {};
  const std::uint32_t cell = note_cell(edge);
  const std::uint32_t pad = 3 * cell, advance = 6 * cell;
  const std::uint64_t box_w = 2 * pad + std::uint64_t{advance} * letters - cell;
  const std::uint32_t box_h = 2 * pad + 7 * cell;
  const std::uint32_t margin = 2 * cell;
  if (box_w + margin > edge || box_h + margin > edge) return {};
  return {margin, edge - margin - box_h, margin + static_cast<std::uint32_t>(box_w), edge - margin};
}

void stamp_corner_note(std::span<std::uint8_t> rgba, std::uint32_t edge, std::string_view note) {
  if (note.empty() || rgba.size() < std::size_t{edge} * edge * 4) return;
  const CornerNoteBox box = corner_note_box(edge, note.size());
  if (box.x1 == 0) return;
  const std::uint32_t cell = note_cell(edge);
  const std::uint32_t pad = 3 * cell, advance = 6 * cell;
  const std::uint32_t x0 = box.x0, y0 = box.y0;
  const auto at = [&](std::uint32_t x, std::uint32_t y) { return rgba.data() + (std::size_t{y} * edge + x) * 4; };
  for (std::uint32_t y = box.y0; y < box.y1; ++y)
    for (std::uint32_t x = box.x0; x < box.x1; ++x) {
      std::uint8_t* p = at(x, y);
      // A third of what was there shows through the box.
      for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(p[k] / 3 + 14 * 2 / 3);
      p[3] = 255;
    }
  for (std::size_t i = 0; i < note.size(); ++i) {
    const Glyph* g = glyph_of(note[i]);
    if (!g) continue;
    const std::uint32_t gx = x0 + pad + advance * static_cast<std::uint32_t>(i);
    for (std::uint32_t row = 0; row < 7; ++row)
      for (std::uint32_t col = 0; col < 5; ++col) {
        if (!(g->rows[row] & (0b10000 >> col))) continue;
        for (std::uint32_t dy = 0; dy < cell; ++dy)
          for (std::uint32_t dx = 0; dx < cell; ++dx) {
            std::uint8_t* p = at(gx + col * cell + dx, y0 + pad + row * cell + dy);
            p[0] = kCornerNoteInk[0];
            p[1] = kCornerNoteInk[1];
            p[2] = kCornerNoteInk[2];
            p[3] = 255;
          }
      }
  }
}

}  // namespace gustline
