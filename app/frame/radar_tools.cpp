/*
 * Draws the radar tool pages and paints the 3D view's volume with OpenGL. The pages are built from
 * a view of the record, and the draw list is handed a callback with a raw pointer to the
 * `Volume3dPaint` that the UI state owns. That callback runs only when the draw data is rendered,
 * so the object must live until then.
 */
#include "app/frame/radar_tools.hpp"

#include <epoxy/gl.h>
#include <imgui.h>

#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/radar_tools/radar_tools_view.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

void paint_volume3d(const ImDrawList*, const ImDrawCmd* cmd) {
  auto* paint = static_cast<Volume3dPaint*>(cmd->UserCallbackData);
  const ImDrawData* data = ImGui::GetDrawData();
  if (!paint || !data || !(paint->rect.width() >= 1 && paint->rect.height() >= 1)) return;
  if (!paint->gpu) paint->gpu = create_raymarch_resources();
  const ImVec2 scale = data->FramebufferScale;
  const float left = (paint->rect.min_x - data->DisplayPos.x) * scale.x;
  // OpenGL counts y upwards from the bottom edge, the toolkit downwards from the top: with a
  // display 1000 high, an origin of 0, max_y 700 and a scale of 2, bottom is 600.
  const float bottom = (data->DisplaySize.y - (paint->rect.max_y - data->DisplayPos.y)) * scale.y;
  prepare_raymarch(*paint->gpu, paint->upload ? &*paint->upload : nullptr, paint->uniforms);
  // A volume is handed over once; later paints pass null until a new upload is set.
  paint->upload.reset();
  glViewport(static_cast<GLint>(left), static_cast<GLint>(bottom),
             static_cast<GLsizei>(paint->rect.width() * scale.x),
             static_cast<GLsizei>(paint->rect.height() * scale.y));
  // The toolkit's scissor is that of its previous command: the view paints its own rectangle.
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_FRAMEBUFFER_SRGB);
  paint_raymarch(*paint->gpu);
  glDisable(GL_FRAMEBUFFER_SRGB);
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace

RadarToolsOutcome draw_radar_tool_windows(AppUi& ui, const AppMapState& map, const AppFeeds& feeds,
                                          const AppSettings& settings) {
  return draw_radar_tools_body(*ui.ui, radar_tools_view(map, feeds, settings, ui), paint_volume3d,
                               ui.ui->radar_tools.volume3d.paint.get());
}

}  // namespace gustline
