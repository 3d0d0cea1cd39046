#include "app/ui/map_pane/map_pane_body.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <epoxy/gl.h>
#include <fmt/core.h>
#include <imgui.h>

#include "app/pane/pane_paint.hpp"
#include "app/render/map_renderer.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

// Wheel notches arrive as lines; the map zooms by points scrolled.
constexpr float kPointsPerWheelLine = 50.0f;

// Runs inside ImGui's OpenGL backend while it draws the window's lists.
void paint_pane(const ImDrawList*, const ImDrawCmd* cmd) {
  auto* paint = static_cast<PanePaint*>(cmd->UserCallbackData);
  if (!paint || !paint->renderer) return;
  const ImDrawData* data = ImGui::GetDrawData();
  if (!data) return;
  const PanePixels px = pane_pixels(paint->rect, data->DisplayPos.x, data->DisplayPos.y, data->DisplaySize.y,
                                    data->FramebufferScale.x, data->FramebufferScale.y);
  prepare_map_callback(*paint->renderer, paint->frame);
  paint->painted = true;
  // The layers come from the pane's own picture, drawn again only when
  // what it shows changed, and copied only inside the command's clip: a
  // frame that paints a small area again leaves the rest as it stands.
  const ImVec4 c = cmd->ClipRect;
  const auto at = [](float v) { return static_cast<std::int32_t>(std::lround(v)); };
  const float sx = data->FramebufferScale.x, sy = data->FramebufferScale.y;
  const std::int32_t x0 = at((c.x - data->DisplayPos.x) * sx), x1 = at((c.z - data->DisplayPos.x) * sx);
  const std::int32_t y0 = at((data->DisplaySize.y - (c.w - data->DisplayPos.y)) * sy);
  const std::int32_t y1 = at((data->DisplaySize.y - (c.y - data->DisplayPos.y)) * sy);
  paint_map_view_cached(*paint->renderer, paint->frame, px.x, px.y, px.width, px.height,
                        PixelBox{x0, y0, x1 - x0, y1 - y0});
  glDisable(GL_FRAMEBUFFER_SRGB);
  // The radar layer leaves a higher texture unit active; the toolkit binds
  // its font and images to the active unit but samples unit 0, so without
  // this every text and shape after a radar pane came out as dark boxes.
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace

PaneInput read_pane_input(Instant now, std::size_t index, const PaneRect& rect) {
  ImGuiIO& io = ImGui::GetIO();
  PaneInput in;
  in.now = now;
  ImGui::SetCursorScreenPos({rect.min_x, rect.min_y});
  ImGui::PushID("pane");
  ImGui::PushID(static_cast<int>(index));
  const bool released_on = ImGui::InvisibleButton(
      "map", {std::max(rect.width(), 1.0f), std::max(rect.height(), 1.0f)}, ImGuiButtonFlags_MouseButtonLeft);
  note_last_item(fmt::format("pane {}", index));
  const ImGuiID id = ImGui::GetID("map-dragging");
  in.hovered = ImGui::IsItemHovered();
  in.dragging = ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
  bool& was_dragging = *ImGui::GetStateStorage()->GetBoolRef(id, false);
  in.drag_started = in.dragging && !was_dragging;
  in.clicked = released_on && !was_dragging;
  was_dragging = in.dragging;
  ImGui::PopID();
  ImGui::PopID();
  if (ImGui::IsMousePosValid()) {
    in.pointer = ScreenPoint{io.MousePos.x, io.MousePos.y};
    in.hover = in.pointer;
  }
  in.pointer_delta = {io.MouseDelta.x, io.MouseDelta.y};
  if (io.MouseReleased[ImGuiMouseButton_Left])
    in.primary_releases.push_back(std::max(1, ImGui::GetMouseClickedCount(0)));
  in.enter_pressed = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
  in.scroll_x = io.MouseWheelH * kPointsPerWheelLine;
  in.scroll_y = io.MouseWheel * kPointsPerWheelLine;
  return in;
}


void add_pane_paint(PanePaint& paint) {
  const PaneRect& rect = paint.rect;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PushClipRect({rect.min_x, rect.min_y}, {rect.max_x, rect.max_y}, true);
  list->AddCallback(paint_pane, &paint);
  list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
  list->PopClipRect();
}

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
