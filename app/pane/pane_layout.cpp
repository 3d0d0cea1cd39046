#include "app/pane/pane_layout.hpp"

#include "app/pane/overlays/legend.hpp"
#include "app/pane/overlays/reference_overlays.hpp"

#include <algorithm>
#include <array>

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

namespace {

bool pane_rects_meet(const PaneRect& a, const PaneRect& b) {
  return a.min_x < b.max_x && b.min_x < a.max_x && a.min_y < b.max_y && b.min_y < a.max_y;
}

}  // namespace

ScreenPoint place_pane_readout(ScreenPoint pointer, float w, float h, const PaneRect& pane,
                               std::span<const PaneRect> controls) {
  constexpr float kOffset = 16;
  const PaneRect area{pane.min_x, pane.min_y, std::max(pane.min_x, pane.max_x - kLegendClearance),
                      pane.max_y};
  const float right = pointer.x + kOffset, left = pointer.x - kOffset - w;
  const float below = pointer.y + kOffset, above = pointer.y - kOffset - h;
  const std::array<ScreenPoint, 4> candidates{{{right, below}, {left, below}, {right, above}, {left, above}}};
  const auto inside = [&](ScreenPoint p) {
    return p.x >= area.min_x && p.y >= area.min_y && p.x + w <= area.max_x && p.y + h <= area.max_y;
  };
  const auto clear = [&](ScreenPoint p) {
    const PaneRect box{p.x, p.y, p.x + w, p.y + h};
    return std::ranges::none_of(controls, [&](const PaneRect& c) { return pane_rects_meet(box, c); });
  };
  for (const ScreenPoint& p : candidates)
    if (inside(p) && clear(p)) return p;
  for (const ScreenPoint& p : candidates)
    if (inside(p)) return p;
  // Larger than the area or the pointer in a corner: the nearest place inside.
  return {std::clamp(right, area.min_x, std::max(area.min_x, area.max_x - w)),
          std::clamp(below, area.min_y, std::max(area.min_y, area.max_y - h))};
}

PaneLinePlace pane_status_line_place(const PaneRect& pane, float floor, float width, float line_height,
                                     std::span<const PaneRect> controls) {
  constexpr float kInset = 8, kGap = 4, kBesideGap = 8;
  // Narrower than this beside a control, a line would say too little.
  constexpr float kMinWidth = 160;
  const float right_limit = pane_status_line_right(pane);
  const float middle = pane.min_y + pane.height() / 2;
  PaneLinePlace at{pane.min_x + kInset, floor, right_limit};
  // Each pass passes one control; stacked and side-by-side ones take several.
  for (std::size_t pass = 0; pass < 4 * (controls.size() + 1); ++pass) {
    const PaneRect line{at.left, at.bottom - line_height, std::min(at.left + width, at.right), at.bottom};
    const auto hit = std::ranges::find_if(controls, [&](const PaneRect& c) { return pane_rects_meet(line, c); });
    if (hit == controls.end()) break;
    // What stands low (the time bar, the detectors' notes) is risen above;
    // what reaches up past the pane's middle (the side panel, a drawer page)
    // would send the line to the pane's top, so it goes right of it.
    if (hit->min_y >= middle && hit->min_y - kGap - line_height >= pane.min_y) {
      at.bottom = hit->min_y - kGap;
    } else if (hit->max_x + kBesideGap + kMinWidth <= at.right && hit->max_x + kBesideGap > at.left) {
      at.left = hit->max_x + kBesideGap;
      at.bottom = floor;
    } else if (hit->min_x - kBesideGap >= at.left + kMinWidth) {
      at.right = hit->min_x - kBesideGap;  // a tall control further right (the button column) ends its room
    } else {
      break;  // no place clear of it: the line stays where it reached
    }
  }
  at.bottom = std::max(at.bottom, pane.min_y + line_height);
  return at;
}

float pane_status_line_right(const PaneRect& pane) {
  return std::max(pane.min_x, pane.max_x - kLegendClearance);
}

std::string text_cut_to_width(std::string_view text, float width,
                              const std::function<float(std::string_view)>& measure) {
  if (measure(text) <= width) return std::string(text);
  constexpr std::string_view kEllipsis = "…";
  // Whole characters only: a cut never lands inside a UTF-8 sequence.
  std::size_t fits = 0;
  for (std::size_t end = 0; end < text.size();) {
    std::size_t next = end + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    std::string candidate(text.substr(0, next));
    candidate += kEllipsis;
    if (measure(candidate) > width) break;
    fits = next;
    end = next;
  }
  std::string out(text.substr(0, fits));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out + std::string(kEllipsis);
}

}  // namespace gustline
