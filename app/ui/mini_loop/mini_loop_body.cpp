/*
 * Draws the mini loop's window and reports whether it was closed. `draw_mini_loop_body` opens the
 * window, puts its own title bar across the top and hands the rectangle below to the caller's
 * `pane`, which runs inside the window and only while `Begin` reports it visible.
 */
#include "app/ui/mini_loop/mini_loop_body.hpp"

#include <algorithm>
#include <cfloat>

#include <imgui.h>

#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

// The title bar across the top of `r`; true when its close button was pressed.
bool mini_loop_title_bar(const std::string& title, const PaneRect& r) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const float mid = r.min_y + kMiniLoopTitleHeight / 2;
  list->AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.min_y + kMiniLoopTitleHeight}, IM_COL32(24, 24, 24, 255));
  ImGui::SetCursorScreenPos({r.min_x, r.min_y});
  // Stops 20 short of the right edge so that it does not cover the close button, which starts at
  // 18. The toolkit refuses a button of no width, hence the minimum of 1.
  ImGui::InvisibleButton("mini_loop_title", {std::max(r.width() - 20, 1.0f), kMiniLoopTitleHeight});
  // The item stays active while the button is held, so the drag goes on when the pointer leaves
  // the bar.
  if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
    const ImVec2 d = ImGui::GetIO().MouseDelta, at = ImGui::GetWindowPos();
    ImGui::SetWindowPos({at.x + d.x, at.y + d.y});
  }
  ImFont* font = ImGui::GetFont();
  list->AddText(font, 11, {r.min_x + 6, mid - 11 * 0.5f}, IM_COL32(190, 190, 190, 255), title.c_str());
  ImGui::SetCursorScreenPos({r.max_x - 18, mid - 8});
  const bool close = ImGui::InvisibleButton("mini_loop_close", {16, 16});
  note_last_item("mini loop close");
  const ImVec2 glyph = font->CalcTextSizeA(11, FLT_MAX, 0, "✕");
  // The cross is centred 10 from the right edge, the middle of the 16 wide button.
  list->AddText(font, 11, {r.max_x - 10 - glyph.x / 2, mid - glyph.y / 2}, IM_COL32(190, 190, 190, 255), "✕");
  return close;
}

}  // namespace

MiniLoopOutcome draw_mini_loop_body(const MiniLoopView& view, const std::function<void(const PaneRect&)>& pane) {
  bool close = false;
  bool open = true;
  // Applies only while no size is remembered for the window, so the user's resizing stays.
  ImGui::SetNextWindowSize({340, 260 + kMiniLoopTitleHeight}, ImGuiCond_FirstUseEver);
  // Without padding the title bar and the pane reach the window's edges.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  if (ImGui::Begin(kMiniLoopWindow, &open,
                   ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar)) {
    note_window("mini-loop");
    const ImVec2 a = ImGui::GetWindowContentRegionMin(), b = ImGui::GetWindowContentRegionMax();
    const ImVec2 pos = ImGui::GetWindowPos();
    const PaneRect r{pos.x + a.x, pos.y + a.y, pos.x + b.x, pos.y + b.y};
    close = mini_loop_title_bar(view.title, r);
    pane({r.min_x, r.min_y + kMiniLoopTitleHeight, r.max_x, r.max_y});
  }
  ImGui::End();
  ImGui::PopStyleVar();
  return {.closed = close || !open};
}

}  // namespace gustline
