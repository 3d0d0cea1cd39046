#pragma once
// What the toolkit drew in the frame shown last, kept to tell whether a new
// frame draws anything else, and where: an idle frame that draws the same
// lists and no pane layer that changed need not be drawn and shown at all,
// and a frame where only a pulsing outline or the pointer's readout moved
// need only draw again the area those cover.

#include <algorithm>
#include <optional>
#include <vector>

#include <imgui.h>

namespace gustline {

// A rectangle in the toolkit's display coordinates.
struct DrawnArea {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool operator==(const DrawnArea&) const = default;
};

class DrawnFrame {
 public:
  // None when `data` draws exactly what the kept frame drew; else the
  // smallest rectangle outside which both frames paint the same pixels: the
  // union of every command that differs, in the old frame and in the new.
  // The data handed to draw callbacks (the panes' paints, new every frame)
  // does not count; a frame of another size or list count is new everywhere.
  // Keeps `data` for the next call either way.
  std::optional<DrawnArea> changed_area(const ImDrawData& data);
  bool same_as_last(const ImDrawData& data) { return !changed_area(data); }
  // The next frame counts as new (an expose, a lost buffer).
  void forget();

 private:
  struct Command {
    ImVec4 clip;
    ImTextureID texture;
    unsigned int vtx_offset, idx_offset, elements;
    ImDrawCallback callback;
  };
  struct List {
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
    std::vector<Command> commands;
  };
  struct Frame {
    bool valid = false;
    ImVec2 pos{}, size{}, scale{};
    std::vector<List> lists;
  };
  // The same commands over the same buffers.
  static bool same_list(const List& kept, const ImDrawList& in);
  static void keep_list(List& out, const ImDrawList& in);
  // `changed` grown by where `is` paints other pixels than `was`.
  static void compare_lists(const List& was, const List& is, std::optional<DrawnArea>& changed);
  // The frame kept (the last one asked about), and a list's spare buffers.
  Frame last_;
  List scratch_;
  bool kept_ = false;
};

// `area` grown to whole framebuffer pixels and cut to the display; none when
// nothing of it is left.
std::optional<DrawnArea> drawn_area_in_display(const DrawnArea& area, const ImDrawData& data);

// The smallest area holding both (either may be none).
inline std::optional<DrawnArea> drawn_area_union(const std::optional<DrawnArea>& a, const std::optional<DrawnArea>& b) {
  if (!a || !b) return a ? a : b;
  return DrawnArea{std::min(a->min_x, b->min_x), std::min(a->min_y, b->min_y), std::max(a->max_x, b->max_x),
                   std::max(a->max_y, b->max_y)};
}

// Every command of `data` clipped to `area` (display coordinates), so the
// toolkit's painter touches no pixel outside it; a command left with no area
// is skipped by the painter, and of the others only the triangles that reach
// into their clip are left (the lists' index buffers are rewritten: for
// painting only).
void clip_draw_data(ImDrawData& data, const DrawnArea& area);

}  // namespace gustline
