#include "app/frame/window_picture.hpp"

#include <algorithm>
#include <cmath>

#include <epoxy/gl.h>
#include <imgui_impl_opengl3.h>

#include "app/render/gl.hpp"
#include "app/render/map_renderer.hpp"

namespace gustline {

namespace {

// `area` in framebuffer pixels from the bottom left: x, y, width, height.
std::array<int, 4> area_pixels(const ImDrawData& data, const DrawnArea& area) {
  const float sx = data.FramebufferScale.x, sy = data.FramebufferScale.y;
  const auto px = [](float v) { return static_cast<GLint>(std::lround(v)); };
  const GLint x0 = px((area.min_x - data.DisplayPos.x) * sx), x1 = px((area.max_x - data.DisplayPos.x) * sx);
  const GLint y0 = px((data.DisplaySize.y - (area.max_y - data.DisplayPos.y)) * sy);
  const GLint y1 = px((data.DisplaySize.y - (area.min_y - data.DisplayPos.y)) * sy);
  return {x0, y0, x1 - x0, y1 - y0};
}

// A copy of the box between two framebuffers, pixel for pixel.
void copy_box(GLuint from, GLuint to, const std::array<int, 4>& box) {
  const auto [x, y, w, h] = box;
  if (w <= 0 || h <= 0) return;
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_FRAMEBUFFER_SRGB);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  glBlitFramebuffer(x, y, x + w, y + h, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

std::array<int, 4> box_union(const std::array<int, 4>& a, const std::array<int, 4>& b) {
  if (a[2] <= 0 || a[3] <= 0) return b;
  if (b[2] <= 0 || b[3] <= 0) return a;
  const int x0 = std::min(a[0], b[0]), y0 = std::min(a[1], b[1]);
  const int x1 = std::max(a[0] + a[2], b[0] + b[2]), y1 = std::max(a[1] + a[3], b[1] + b[3]);
  return {x0, y0, x1 - x0, y1 - y0};
}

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
  const auto [x0, y0, w, h] = area_pixels(data, *area);
  const GLint x1 = x0 + w, y1 = y0 + h;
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

// Kept windows of a loop at most, and their bytes at most.
constexpr std::size_t kMostLoopWindows = kMostViewPictures;
constexpr std::size_t kLoopWindowBytes = std::size_t{96} << 20;

std::array<int, 4> LoopWindowPictures::paint(ImDrawData& data, int width, int height, std::uint64_t key,
                                             std::optional<DrawnArea> area, bool& from_kept, std::uint32_t target) {
  from_kept = false;
  if (width <= 0 || height <= 0) return {0, 0, 0, 0};
  if (key == 0 || width != width_ || height != height_) kept_.clear();
  width_ = width;
  height_ = height;
  if (key == 0) return WindowPicture::paint_in_place(data, width, height, area, target);
  auto it = std::ranges::find(kept_, key, &Kept::key);
  if (it != kept_.end() && area) {
    // The screen changes from the last frame within `area` only, and there
    // the kept window shows this frame but where the toolkit now draws
    // otherwise than it drew into it: copied, then that painted again.
    it->used = ++uses_;
    ++served_;
    from_kept = true;
    const std::optional<DrawnArea> since_at = it->lists.changed_area(data);
    const std::optional<DrawnArea> since = since_at ? drawn_area_in_display(*since_at, data) : std::nullopt;
    const std::array<int, 4> copied = area_pixels(data, *area);
    copy_box(it->fbo.id(), target, copied);
    std::array<int, 4> shown = copied;
    if (since) {
      const std::array<int, 4> painted = WindowPicture::paint_in_place(data, width, height, since, target);
      copy_box(target, it->fbo.id(), painted);
      shown = box_union(shown, painted);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    return shown;
  }
  if (it == kept_.end()) {
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    while (!kept_.empty() && (kept_.size() + 1 > kMostLoopWindows || (kept_.size() + 1) * bytes > kLoopWindowBytes))
      kept_.erase(std::ranges::min_element(kept_, {}, &Kept::used));
    if (bytes > kLoopWindowBytes) return WindowPicture::paint_in_place(data, width, height, area, target);
    Kept k;
    k.key = key;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    GLint encoding = GL_LINEAR;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, target == 0 ? GL_BACK_LEFT : GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
    k.colour = gl::make_texture_2d(encoding == GL_SRGB ? GL_SRGB8_ALPHA8 : GL_RGBA8, static_cast<std::uint32_t>(width),
                                   static_cast<std::uint32_t>(height), GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    k.fbo = gl::make_framebuffer(k.colour);
    kept_.push_back(std::move(k));
    it = kept_.end() - 1;
  }
  // Painted as ever; what the target then shows, the whole frame, is kept
  // with the lists it was drawn from (taken before the painting, which cuts
  // the lists to the area it paints).
  it->used = ++uses_;
  it->lists.forget();
  (void)it->lists.changed_area(data);
  const std::array<int, 4> shown = WindowPicture::paint_in_place(data, width, height, area, target);
  copy_box(target, it->fbo.id(), {0, 0, width, height});
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  return shown;
}

}  // namespace gustline
