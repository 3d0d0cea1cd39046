/*
 * Paints the 3D volume from inside the toolkit's rendering, where the GL context is current. It
 * converts the view's rectangle to framebuffer pixels, uploads a waiting volume once, paints, and
 * switches off the state it turned on.
 */
#include "app/ui/radar_tools/volume3d_paint.hpp"

#include <epoxy/gl.h>

#include "app/render/raymarch.hpp"
#include "app/ui/radar_tools/radar_tools_state.hpp"

namespace gustline {

void paint_volume3d(const ImDrawList*, const ImDrawCmd* cmd) {
  auto* paint = static_cast<Volume3dPaint*>(cmd->UserCallbackData);
  const ImDrawData* data = ImGui::GetDrawData();
  if (!paint || !data || !(paint->rect.width() >= 1 && paint->rect.height() >= 1)) return;
  if (!paint->gpu) paint->gpu = create_raymarch_resources();
  const ImVec2 scale = data->FramebufferScale;
  const float left = (paint->rect.min_x - data->DisplayPos.x) * scale.x;
  // GL counts from the bottom edge: with a display 800 high at origin 0, a max_y of 600 and scale
  // 2, this gives 400.
  const float bottom = (data->DisplaySize.y - (paint->rect.max_y - data->DisplayPos.y)) * scale.y;
  prepare_raymarch(*paint->gpu, paint->upload ? &*paint->upload : nullptr, paint->uniforms);
  // Cleared so that later frames reuse the volume already uploaded.
  paint->upload.reset();
  glViewport(static_cast<GLint>(left), static_cast<GLint>(bottom),
             static_cast<GLsizei>(paint->rect.width() * scale.x),
             static_cast<GLsizei>(paint->rect.height() * scale.y));
  // The toolkit's scissor is that of its previous command: the view paints its own rectangle.
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_FRAMEBUFFER_SRGB);
  paint_raymarch(*paint->gpu);
  // Left on, it would change the colours of what the toolkit draws afterwards.
  glDisable(GL_FRAMEBUFFER_SRGB);
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace gustline
