#include "app/pane/overlays/pane_notes.hpp"

#include <algorithm>

#include "app/pane/pane_layout.hpp"

namespace gustline {
namespace {

constexpr float kNoteInset = 8, kNoteBottomInset = 4, kNoteGap = 6, kNotePadX = 6, kNotePadY = 3;
// Narrower than this, a note would say too little to be worth the room.
constexpr float kNoteMinWidth = 140;

ScreenPoint pane_note_size(const MeasureText& measure, std::string_view text, float size) {
  if (measure) return measure(text, size);
  return {0.6f * size * static_cast<float>(text.size()), size};
}

bool pane_notes_meet(const PaneRect& a, const PaneRect& b) {
  return a.min_x < b.max_x && b.min_x < a.max_x && a.min_y < b.max_y && b.min_y < a.max_y;
}

}  // namespace

PaneRect text_shape_box(const TextShape& text, const MeasureText& measure) {
  const ScreenPoint size = pane_note_size(measure, text.text, text.size);
  const auto [x, y] = text_top_left(text.anchor, text.x, text.y, size.x, size.y);
  return {x, y, x + size.x, y + size.y};
}

PaneNotesView pane_notes_view(const PaneNotesInput& in) {
  PaneNotesView view;
  if (in.lines.empty()) return view;
  const PaneRect& pane = in.rect;
  const float right_limit = pane_status_line_right(pane);
  // The lines and the box's size when no line may be wider than `widest`: a
  // longer one is cut short, whole characters and "…".
  std::vector<std::string> texts;
  std::vector<ScreenPoint> sizes;
  float w = 0, h = 0;
  const auto lay_out = [&](float widest) {
    texts.clear();
    sizes.clear();
    w = h = 0;
    for (const PaneNoteLine& line : in.lines) {
      texts.push_back(text_cut_to_width(line.text, std::max(0.0f, widest), [&](std::string_view t) {
        return pane_note_size(in.measure, t, kPaneNoteSize).x;
      }));
      sizes.push_back(pane_note_size(in.measure, texts.back(), kPaneNoteSize));
      w = std::max(w, sizes.back().x);
      h += sizes.back().y;
    }
    w += 2 * kNotePadX;
    h += 2 * kNotePadY;
  };
  lay_out(right_limit - (pane.min_x + kNoteInset) - 2 * kNotePadX);

  // From the pane's lower left corner: up above what is in the way, or, for
  // what reaches too high to rise above, to its right (the lines cut to the
  // room there) and down again.
  const float floor = pane.max_y - kNoteBottomInset, ceiling = pane.min_y + kNoteInset;
  float left = pane.min_x + kNoteInset, bottom = floor;
  for (std::size_t pass = 0; pass < 4 * (in.keep_clear.size() + 1); ++pass) {
    const PaneRect box{left, bottom - h, left + w, bottom};
    const auto hit = std::ranges::find_if(in.keep_clear, [&](const PaneRect& c) { return pane_notes_meet(box, c); });
    if (hit == in.keep_clear.end()) break;
    const float beside = hit->max_x + kNoteGap;
    // Only what stands low (the time bar, the attribution) is risen above:
    // over what reaches up past the pane's middle the notes would leave
    // their corner for the pane's top.
    if (hit->min_y >= pane.min_y + pane.height() / 2 && hit->min_y - kNoteGap - h >= ceiling) {
      bottom = hit->min_y - kNoteGap;
    } else if (beside + kNoteMinWidth <= right_limit) {
      if (beside + w > right_limit) lay_out(right_limit - beside - 2 * kNotePadX);
      left = beside;
      bottom = floor;
    } else {
      break;  // no place clear of it: the notes stay where they reached
    }
  }
  view.box = PaneRect{left, bottom - h, left + w, bottom};
  view.shapes.push_back(RectShape{left, bottom - h, left + w, bottom, kPaneNoteFill, 4});
  float y = bottom - h + kNotePadY;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    view.shapes.push_back(
        TextShape{left + kNotePadX, y, std::move(texts[i]), in.lines[i].colour, kPaneNoteSize, TextAnchor::TopLeft});
    y += sizes[i].y;
  }
  return view;
}

}  // namespace gustline
