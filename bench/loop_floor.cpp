// The floor a playing loop's step stands on, on this GL: a window opened as
// the program's window opens (GLFW, an OpenGL 3.3 core context, sRGB, swap
// interval 1, the toolkit's GLFW and GL backends, 1280 x 800 points) that does
// nothing per step but draw one of six textures uploaded at its start, each
// the size of the window, as the kept picture of a loop frame is, and drawn
// as the window draws a pane's kept picture: an unscissored nearest blit from
// the picture's framebuffer (a software rasteriser's copy path; a textured
// quad through the toolkit's shader costs twice as much), inside a frame of
// the toolkit with nothing in its lists. It steps at
// the loop's pace (5 frames a second, 200 ms a step), waiting in the event
// wait between steps as the window does, paints the whole window each step
// and shows it by a copy of the back buffer where the X server offers one (as
// the window shows a loop step), else by a swap, and logs each step's time
// with its painting (the frame waits for the GPU) on standard error in the
// window's own frame line, so `window_cost --loop` reads both the same way.
// It ends after the seconds given (default 30) or at SIGTERM.
//
//   loop_floor [SECONDS]

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" void* glfwGetX11Display(void);
extern "C" unsigned long glfwGetGLXWindow(GLFWwindow* window);

namespace {

std::atomic<bool> g_end{false};
extern "C" void on_term(int) { g_end.store(true); }

constexpr int kTextures = 6;
constexpr auto kStep = std::chrono::milliseconds(200);

// Texture `i`: a different picture each, so no step draws what the last did.
std::vector<std::uint8_t> picture(int i, int w, int h) {
  std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
      p[0] = static_cast<std::uint8_t>(x + 40 * i);
      p[1] = static_cast<std::uint8_t>(y + 20 * i);
      p[2] = static_cast<std::uint8_t>((x ^ y) + 60 * i);
      p[3] = 255;
    }
  return px;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
  std::signal(SIGTERM, on_term);
  if (!glfwInit()) return 1;
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
  glfwWindowHint(GLFW_SRGB_CAPABLE, GLFW_TRUE);
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
  GLFWwindow* window = glfwCreateWindow(1280, 800, "loop floor", nullptr, nullptr);
  if (!window) {
    glfwTerminate();
    return 1;
  }
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  using Copy = void (*)(void*, unsigned long, int, int, int, int);
  Copy copy = nullptr;
  void* const display = glfwGetX11Display();
  const unsigned long drawable = display ? glfwGetGLXWindow(window) : 0;
  if (display && glfwExtensionSupported("GLX_MESA_copy_sub_buffer"))
    copy = reinterpret_cast<Copy>(glfwGetProcAddress("glXCopySubBufferMESA"));
  std::fprintf(stderr, "window: frames shown by %s\n", copy ? "copies of what changed" : "swaps");

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  ImGui_ImplOpenGL3_Init("#version 330 core");

  int fw = 0, fh = 0;
  glfwGetFramebufferSize(window, &fw, &fh);
  std::array<GLuint, kTextures> textures{}, framebuffers{};
  glGenTextures(kTextures, textures.data());
  glGenFramebuffers(kTextures, framebuffers.data());
  for (int i = 0; i < kTextures; ++i) {
    glBindTexture(GL_TEXTURE_2D, textures[std::size_t(i)]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const auto px = picture(i, fw, fh);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, fw, fh, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[std::size_t(i)]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[std::size_t(i)], 0);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glFinish();

  using Clock = std::chrono::steady_clock;
  using Ms = std::chrono::duration<double, std::milli>;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  auto next_step = Clock::now();
  std::size_t step = 0;
  bool first = true;
  while (!g_end.load() && Clock::now() < end && !glfwWindowShouldClose(window)) {
    const auto wait = std::chrono::duration<double>(next_step - Clock::now()).count();
    glfwWaitEventsTimeout(wait > 0 ? wait : 0.0);
    if (Clock::now() < next_step) continue;  // woken early by an event
    next_step += kStep;
    const auto began = Clock::now();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    ImGui::Render();
    const auto updated = Clock::now();
    const int w = static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x);
    const int h = static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[step % kTextures]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, std::min(w, fw), std::min(h, fh), 0, 0, std::min(w, fw), std::min(h, fh),
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // The first frame after the window opened is a swap, as the window's is.
    if (copy && !first)
      copy(display, drawable, 0, 0, w, h);
    else
      glfwSwapBuffers(window);
    first = false;
    glFinish();
    const auto painted = Clock::now();
    std::fprintf(stderr, "frame: %.1f ms (the frame %.1f ms, painting %.1f ms)\n", Ms(painted - began).count(),
                 Ms(updated - began).count(), Ms(painted - updated).count());
    ++step;
  }
  glDeleteFramebuffers(kTextures, framebuffers.data());
  glDeleteTextures(kTextures, textures.data());
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(window);
  glfwTerminate();
  return 0;
}
