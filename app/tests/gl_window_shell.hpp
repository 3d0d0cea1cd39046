#pragma once
// The window's drawing without a window, for the frame tests and the frame
// benchmarks: the toolkit's GL backend on a context of its own (llvmpipe
// where there is no GPU) and a target the size of the harness's display, in
// the window's sRGB encoding. Frames are painted as the shell paints them:
// one that draws what the target shows already, with no pane layer to draw
// again, is not painted; one where only some commands differ paints again
// only their area onto the target, which keeps what it shows as the
// window's back buffer does where it is shown by copies
// (`Painting::changed_area`); where the window is shown by swaps, into the
// kept picture, copied whole onto the target (`Painting::kept_picture`); or
// the whole target as the shell did before it kept a picture
// (`Painting::whole`).

#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/frame/drawn_frame.hpp"
#include "app/frame/frame.hpp"
#include "app/frame/window_picture.hpp"
#include "app/headless/gpu_device.hpp"
#include "app/render/gl.hpp"
#include "app/render/map_renderer.hpp"
#include "app/ui/map_pane/map_pane_draw.hpp"
#include "test-support/data.hpp"

namespace test_support {

class GlWindowShell {
 public:
  enum class Painting { changed_area, kept_picture, whole };

  explicit GlWindowShell(gustline::HeadlessGpuDevice device, Painting painting = Painting::changed_area)
      : device_(std::move(device)), painting_(painting) {}
  ~GlWindowShell() { stop(); }
  GlWindowShell(const GlWindowShell&) = delete;
  GlWindowShell& operator=(const GlWindowShell&) = delete;

  // Once the toolkit's context exists.
  base::Status start(std::uint32_t width, std::uint32_t height) {
    if (auto made = device_.make_current(); !made) return made;
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) return base::fail("the toolkit's GL backend did not start");
    backend_ = true;
    colour_ = gustline::gl::make_texture_2d(GL_SRGB8_ALPHA8, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    fbo_ = gustline::gl::make_framebuffer(colour_);
    width_ = width;
    height_ = height;
    return {};
  }
  // Before the toolkit's context ends.
  void stop() {
    if (std::exchange(backend_, false)) ImGui_ImplOpenGL3_Shutdown();
  }
  void begin_frame() { ImGui_ImplOpenGL3_NewFrame(); }
  // Paints the frame as the shell does; true when anything was painted.
  // `paints`: the panes' paints of the frame, settled after as the shell
  // settles them.
  bool end_frame(const gustline::FrameOutcome& out,
                 std::span<const std::unique_ptr<gustline::PanePaint>> paints = {}) {
    const bool painted = paint_frame(out);
    if (const ImDrawData* data = ImGui::GetDrawData())
      gustline::settle_unpainted_panes(paints, data->DisplaySize.y, data->FramebufferScale.x,
                                       data->FramebufferScale.y);
    return painted;
  }
  // The windows kept for a loop's frames (`changed_area` only).
  const gustline::LoopWindowPictures& loop_windows() const { return loop_windows_; }

 private:
  bool paint_frame(const gustline::FrameOutcome& out) {
    ImDrawData& data = *ImGui::GetDrawData();
    const std::optional<gustline::DrawnArea> at = drawn_.changed_area(data);
    const std::optional<gustline::DrawnArea> changed = gustline::drawn_area_union(
        at ? gustline::drawn_area_in_display(*at, data) : std::nullopt,
        out.map_layers_area ? gustline::drawn_area_in_display(*out.map_layers_area, data) : std::nullopt);
    last_area_.reset();
    map_redraws_ += out.map_layers_redraw;
    const bool map_whole = out.map_layers_redraw && !out.map_layers_area;
    if (!changed && !map_whole) return false;
    const bool whole = map_whole || painting_ == Painting::whole;
    if (painting_ == Painting::kept_picture) {
      // The window shown by swaps: its picture painted where it changed,
      // then copied whole onto a back buffer that holds nothing.
      picture_.paint(data, int(width_), int(height_), whole ? std::nullopt : changed, fbo_.id());
    } else if (painting_ == Painting::changed_area) {
      // The target keeps what it shows, as the window's back buffer does
      // where it is shown by copies, and is painted on directly.
      const bool in_place = kept_ && !whole;
      bool from_kept = false;
      loop_windows_.paint(data, int(width_), int(height_), out.map_pictures, in_place ? changed : std::nullopt,
                          from_kept, fbo_.id());
      kept_ = true;
    } else {
      glBindFramebuffer(GL_FRAMEBUFFER, fbo_.id());
      glViewport(0, 0, GLsizei(width_), GLsizei(height_));
      glClearColor(gustline::kWindowClearGrey, gustline::kWindowClearGrey, gustline::kWindowClearGrey,
                   gustline::kWindowClearAlpha);
      glClear(GL_COLOR_BUFFER_BIT);
      ImGui_ImplOpenGL3_RenderDrawData(&data);
    }
    last_area_ = whole ? gustline::DrawnArea{0, 0, float(width_), float(height_)} : *changed;
    painted_share_ += (last_area_->max_x - last_area_->min_x) * (last_area_->max_y - last_area_->min_y) /
                      (float(width_) * float(height_));
    // What a swap waits for: the rasteriser done with the frame.
    glFinish();
    ++painted_;
    return true;
  }

 public:
  const std::string& adapter() const { return device_.adapter_name(); }
  // Frames painted, frames that asked for a map redraw, and the area the last
  // painted frame painted again (none when it painted nothing).
  int painted() const { return painted_; }
  int map_redraws() const { return map_redraws_; }
  const std::optional<gustline::DrawnArea>& last_area() const { return last_area_; }
  // The painted frames' areas summed, in whole windows.
  double painted_windows() const { return painted_share_; }
  // The next frame is painted whole, as after an expose.
  void forget() {
    drawn_.forget();
    picture_.forget();
    kept_ = false;
  }
  // The same, and the windows kept for a loop's frames go.
  void forget_all() {
    forget();
    loop_windows_.forget();
  }
  // The target's pixels, RGBA, bottom row first.
  std::vector<std::uint8_t> pixels() const {
    std::vector<std::uint8_t> out(std::size_t(width_) * height_ * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_.id());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(width_), GLsizei(height_), GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
  }
  void reset_counts() {
    painted_ = map_redraws_ = 0;
    painted_share_ = 0;
  }

 private:
  gustline::HeadlessGpuDevice device_;
  Painting painting_;
  bool backend_ = false;
  gustline::gl::Handle colour_, fbo_;
  std::uint32_t width_ = 0, height_ = 0;
  gustline::DrawnFrame drawn_;
  gustline::WindowPicture picture_;
  gustline::LoopWindowPictures loop_windows_;
  bool kept_ = false;
  int painted_ = 0, map_redraws_ = 0;
  double painted_share_ = 0;
  std::optional<gustline::DrawnArea> last_area_;
};

}  // namespace test_support

// Binds `var` to a started shell of `width` x `height` on a GL context of its
// own, or skips the test without a GL device (fails it under CI).
#define GUSTLINE_REQUIRE_GL_SHELL(var, width, height) \
  GUSTLINE_REQUIRE_GL_SHELL_PAINTING(var, width, height, ::test_support::GlWindowShell::Painting::changed_area)
// The same, painting as `painting` says.
#define GUSTLINE_REQUIRE_GL_SHELL_PAINTING(var, width, height, painting)                 \
  auto var##_device = ::gustline::create_headless_gpu_device();                          \
  if (!var##_device) {                                                                   \
    if (::test_support::in_ci()) FAIL() << var##_device.error();                         \
    GTEST_SKIP() << "no GL device: " << var##_device.error();                            \
  }                                                                                      \
  ::test_support::GlWindowShell var(std::move(*var##_device), painting);                 \
  ASSERT_TRUE(var.start(width, height))
