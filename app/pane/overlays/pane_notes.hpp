#pragma once
// The lines a pane writes in its lower-left corner (why a detector layer
// shows nothing, the melting layer it found): one backing box behind them,
// dark under light text, so they read on a light basemap as on a dark one,
// placed clear of the attribution lines and of what floats over the pane
// (the time bars, the panel, the drawer, the chase card).

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/pane/overlays/warning_emphasis.hpp"
#include "app/pane/shape_list.hpp"

namespace gustline {

struct PaneNoteLine {
  std::string text;
  ShapeColour colour{236, 238, 242, 255};
  bool operator==(const PaneNoteLine&) const = default;
};

inline constexpr float kPaneNoteSize = 12;
inline constexpr ShapeColour kPaneNoteFill{12, 13, 16, 215};  // (14, 16, 20) at alpha 215, premultiplied

struct PaneNotesInput {
  PaneRect rect;                        // the pane
  std::span<const PaneNoteLine> lines;  // top to bottom
  MeasureText measure;                  // none: 0.6 of the size a character
  // Boxes on screen the notes must not cover; ones they cannot clear by
  // rising above them (a column as tall as the pane) they clear by standing
  // right of them, their lines cut to the room there.
  std::span<const PaneRect> keep_clear;
};

struct PaneNotesView {
  ShapeList shapes;              // the box, then its lines
  std::optional<PaneRect> box;   // none without a line
};

PaneNotesView pane_notes_view(const PaneNotesInput& in);

// The box a text shape takes on screen, by `measure` (as above without one).
PaneRect text_shape_box(const TextShape& text, const MeasureText& measure);

}  // namespace gustline
