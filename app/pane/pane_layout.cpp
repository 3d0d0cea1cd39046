#include "app/pane/pane_layout.hpp"

#include "app/pane/overlays/reference_overlays.hpp"

#include <algorithm>

namespace gustline {

std::vector<PaneRect> pane_rectangles(const PaneRect& r, std::size_t panes) {
  const float w = r.width(), h = r.height();
  if (panes <= 1) return {r};
  if (panes == 2) {
    if (w > h) {
      const float a = (w - kPaneGap) * 0.5f;
      return {{r.min_x, r.min_y, r.min_x + a, r.max_y},
              {r.min_x + a + kPaneGap, r.min_y, r.min_x + 2 * a + kPaneGap, r.max_y}};
    }
    const float b = (h - kPaneGap) * 0.5f;
    return {{r.min_x, r.min_y, r.max_x, r.min_y + b},
            {r.min_x, r.min_y + b + kPaneGap, r.max_x, r.min_y + 2 * b + kPaneGap}};
  }
  const float a = (w - kPaneGap) * 0.5f, b = (h - kPaneGap) * 0.5f;
  std::vector<PaneRect> out;
  for (std::size_t i = 0; i < std::min<std::size_t>(panes, 4); ++i) {
    const float x = r.min_x + float(i % 2) * (a + kPaneGap), y = r.min_y + float(i / 2) * (b + kPaneGap);
    out.push_back({x, y, x + a, y + b});
  }
  return out;
}

std::array<std::uint8_t, 4> active_pane_outline(UiTheme theme,
                                                const std::optional<std::array<std::uint8_t, 3>>& accent) {
  const ShapeColour c = overlay_accent(theme, accent);
  return {c.r, c.g, c.b, c.a};
}

void link_pane_cameras(std::vector<Pane>& panes, std::size_t active) {
  if (panes.empty()) return;
  const Pane& lead = panes[std::min(active, panes.size() - 1)];
  const double x = lead.center_x, y = lead.center_y, z = lead.zoom;
  for (Pane& p : panes) {
    p.center_x = x;
    p.center_y = y;
    p.zoom = z;
  }
}

}  // namespace gustline
