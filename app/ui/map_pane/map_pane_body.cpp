#include "app/ui/map_pane/map_pane_body.hpp"

#include <imgui.h>

namespace gustline {

std::optional<MomentRowOutcome> draw_map_pane_rows(const MapPaneView& view) {
  std::optional<MomentRowOutcome> picked;
  for (std::size_t i = 0; i < view.rects.size() && i < view.moment_rows.size(); ++i)
    if (auto m = draw_moment_row(view.moment_rows[i], i, view.rects[i])) picked = MomentRowOutcome{i, *m};
  ImDrawList* list = ImGui::GetWindowDrawList();
  for (const MapPaneView::Outline& o : view.outlines) {
    const float in = o.width * 0.5f;
    list->AddRect({o.rect.min_x + in, o.rect.min_y + in}, {o.rect.max_x - in, o.rect.max_y - in},
                  IM_COL32(o.colour[0], o.colour[1], o.colour[2], o.colour[3]), 0.0f, 0, o.width);
  }
  return picked;
}

}  // namespace gustline
