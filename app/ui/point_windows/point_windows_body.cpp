/*
 * Draws the point windows that are open and have a view, and collects what the user did in them.
 * Three are pages of the side drawer whose body results come back through show_drawer_page; the
 * forecast is a free popover that reports nothing.
 */
#include "app/ui/point_windows/point_windows_body.hpp"

#include <imgui.h>

#include "app/ui/widgets/drawer_page.hpp"
#include "app/ui/widgets/popover.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

// Fixed beside the click, 12 points right of and below it, held on screen.
void draw_point_forecast_popover(const PointForecastView& view, const std::optional<std::array<float, 2>>& anchor,
                                 bool& open) {
  ToolWindow window = new_tool_window(kPointForecastTitle);
  window.default_size = {kPointForecastSide, kPointForecastSide};
  window.fixed_size = ImVec2{kPointForecastSide, kPointForecastSide};
  // A click at (100, 200) asks for the corner (112, 212), which confine_to may shift so the whole
  // square fits the area. Without an anchor no position is fixed.
  if (anchor)
    // Inside the popovers' area: above the time bar, left of the colour bar.
    window.fixed_pos = confine_to(popover_work_area(ui_content_rect()), {(*anchor)[0] + 12, (*anchor)[1] + 12},
                                  {kPointForecastSide, kPointForecastSide});
  if (begin_tool_window(window, &open)) {
    note_window(window.title);
    draw_point_forecast(view);
  }
  // Dear ImGui needs End for each Begin, even when the window is collapsed, so this stays outside
  // the if.
  ImGui::End();
}

}  // namespace

// A window that is closed or has no view leaves its outcome empty, and the apply step then skips
// it.
PointWindowsOutcome draw_point_windows(const PointWindowsView& view, PointWindowsState& state, DrawerState& drawer) {
  PointWindowsOutcome out;
  if (state.discussion_open && view.discussion) {
    const DiscussionView& d = *view.discussion;
    out.discussion = show_drawer_page(drawer, kDiscussionTitle, state.discussion_open, 0, kDiscussionWidth, [&] {
      return show_discussion_body(d.discussion, d.fetching, d.error, d.zone);
    });
  }
  if (state.tropical_open && view.tropical)
    out.tropical = show_drawer_page(drawer, kTropicalProductsTitle, state.tropical_open, 0, kTropicalProductsWidth,
                                    [&] { return show_tropical_products_panel(*view.tropical); });
  if (state.sounding_open && view.sounding)
    out.sounding = show_drawer_page(drawer, kPointSoundingTitle, state.sounding_open, 0, kPointSoundingWidth,
                                    [&] { return draw_point_sounding_body(*view.sounding); });
  if (state.forecast_open && view.forecast) draw_point_forecast_popover(*view.forecast, view.forecast_anchor, state.forecast_open);
  return out;
}

}  // namespace gustline
