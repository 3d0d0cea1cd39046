#include "app/frame/window_picture.hpp"

#include <cmath>

#include <epoxy/gl.h>
#include <imgui_impl_opengl3.h>

#include "app/render/gl.hpp"
#include "app/render/map_renderer.hpp"

namespace gustline {

namespace {

// Clears `area` of the bound framebuffer (all of it without one) and narrows
// the lists' clips to it; the area in framebuffer pixels from the bottom left.
std::array<int, 4> clear_for_paint(ImDrawData& data, int width, int height, const std::optional<DrawnArea>& area) {
  glViewport(0, 0, width, height);
  glDisable(GL_FRAMEBUFFER_SRGB);
  glClearColor(kWindowClearGrey, kWindowClearGrey, kWindowClearGrey, kWindowClearAlpha);
  if (!area) {
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    return {0, 0, width, height};
  }
  const float sx = data.FramebufferScale.x, sy = data.FramebufferScale.y;
  const auto px = [](float v) { return static_cast<GLint>(std::lround(v)); };
  const GLint x0 = px((area->min_x - data.DisplayPos.x) * sx), x1 = px((area->max_x - data.DisplayPos.x) * sx);
  const GLint y0 = px((data.DisplaySize.y - (area->max_y - data.DisplayPos.y)) * sy);
  const GLint y1 = px((data.DisplaySize.y - (area->min_y - data.DisplayPos.y)) * sy);
  glEnable(GL_SCISSOR_TEST);
  glScissor(x0, y0, x1 - x0, y1 - y0);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  clip_draw_data(data, *area);
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

std::array<int, 4> WindowPicture::paint_in_place(ImDrawData& data, int width, int height,
                                                 std::optional<DrawnArea> area, std::uint32_t target) {
  if (width <= 0 || height <= 0) return {0, 0, 0, 0};
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  const auto painted = clear_for_paint(data, width, height, area);
  ImGui_ImplOpenGL3_RenderDrawData(&data);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_FRAMEBUFFER_SRGB);
  return painted;
}

std::array<int, 4> WindowPicture::paint(ImDrawData& data, int width, int height, std::optional<DrawnArea> area,
                                        std::uint32_t target, bool target_holds_last) {
  if (width <= 0 || height <= 0) return {0, 0, 0, 0};
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  if (!fbo_ || width != width_ || height != height_) {
    // The window's own encoding, so the copy moves pixels as they are.
    GLint encoding = GL_LINEAR;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, target == 0 ? GL_BACK_LEFT : GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING,
                                          &encoding);
    colour_ = gl::make_texture_2d(encoding == GL_SRGB ? GL_SRGB8_ALPHA8 : GL_RGBA8, static_cast<std::uint32_t>(width),
                                  static_cast<std::uint32_t>(height), GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    fbo_ = gl::make_framebuffer(colour_);
    width_ = width;
    height_ = height;
    kept_ = false;
  }
  if (!kept_) area.reset();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_.id());
  const auto painted = clear_for_paint(data, width, height, area);
  const std::array<int, 4> copied = area && target_holds_last ? painted : std::array<int, 4>{0, 0, width, height};
  ImGui_ImplOpenGL3_RenderDrawData(&data);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_FRAMEBUFFER_SRGB);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_.id());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
  // A software rasteriser pays for every pixel copied: a frame that changed
  // a little copies that little onto a target that still shows the rest.
  const auto [cx, cy, cw, ch] = copied;
  glBlitFramebuffer(cx, cy, cx + cw, cy + ch, cx, cy, cx + cw, cy + ch, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  kept_ = true;
  return copied;
}

}  // namespace gustline
