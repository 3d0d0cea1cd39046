// The window shell: a GLFW window with an OpenGL 3.3 core context, Dear
// ImGui on its GLFW and OpenGL 3 backends, the application record, and the
// loop that calls the frame, paces it, and runs the save hook every 30 s and
// once more when the window closes. SIGTERM, SIGINT and SIGHUP close the
// window the same way, so the settings are saved before the process ends.

#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#include <imgui_internal.h>

#include <fmt/core.h>

#include "app/actions/keyboard_nav.hpp"
#include "app/actions/key_actions.hpp"
#include "app/frame/captures.hpp"
#include "app/frame/drawn_frame.hpp"
#include "app/frame/fonts.hpp"
#include "app/frame/frame.hpp"
#include "app/frame/marker_icons.hpp"
#include "app/frame/present_path.hpp"
#include "app/frame/window_picture.hpp"
#include "app/frame/x11_present_errors.hpp"
#include "app/links/goto_file.hpp"
#include "app/main/modes.hpp"
#include "app/main/window_options.hpp"
#include "app/pane/first_sweep_timing.hpp"
#include "app/platform/folders.hpp"
#include "app/render/gl.hpp"
#include "app/render/map_renderer.hpp"
#include "app/state/app.hpp"
#include "app/state/settings_copy.hpp"
#include "app/state/state_files.hpp"
#include "app/tasks/off_frame.hpp"
#include "app/ui/map_pane/map_pane_draw.hpp"
#include "app/ui/ui_context.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_state.hpp"
#include "base/boot_clock.hpp"
#include "base/fs.hpp"
#include "base/http.hpp"
#include "base/log.hpp"
#include "base/thread_turns.hpp"

namespace gustline {
namespace {

// The characters beyond the atlas's own blocks that the marker names use.
UiFontExtras window_marker_font_extras(std::span<const Marker> markers) {
  std::vector<std::string> names;
  for (const Marker& m : markers)
    if (std::ranges::any_of(m.name, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      names.push_back(m.name);
  return ui_font_extras(names);
}

constexpr std::string_view kWindowLog = "gustline::app";
// A third of the usual turn on a machine of many cores, so a wake of the
// frame thread cuts short the turn of a thread that computes, and about half
// a frame's own work, so that work is not cut into many pieces.
constexpr std::chrono::microseconds kFrameThreadSlice{1000};

std::atomic<bool> g_end_requested{false};
std::string g_glfw_error;

// GUSTLINE_TEST_UI_TEXT=<file>: the labels and texts the last frame drew,
// one "window<TAB>label<TAB>x0 y0 x1 y1" line each (the box it took, in
// points; a text's line breaks and tabs escaped), written whole whenever
// they change, so a case over the real window reads what the screen says,
// and where, where its pixels cannot tell (a unit, a word, which window
// stands over which). Off, the recorder is not attached at all.
class DrawnTextLog {
 public:
  DrawnTextLog() {
    if (const char* path = std::getenv("GUSTLINE_TEST_UI_TEXT"); path && *path) path_ = path;
  }
  void attach(UiContextState& ui) {
    if (!path_.empty()) ui.recorder = &recorder_;
  }
  void after_frame() {
    if (path_.empty()) return;
    std::string text;
    for (const UiItem& item : recorder_.items()) {
      append_escaped(text, item.window);
      text += '\t';
      append_escaped(text, item.label);
      text += fmt::format("\t{:.0f} {:.0f} {:.0f} {:.0f}\n", item.min_x, item.min_y, item.max_x, item.max_y);
    }
    recorder_.clear();
    if (text == last_) return;
    if (base::write_file_atomic(path_, text)) last_ = std::move(text);
  }

 private:
  // A text's line breaks and tabs as a backslash and "n" or "t" (a
  // backslash doubled), so each item keeps its one line.
  static void append_escaped(std::string& to, std::string_view text) {
    for (const char c : text) {
      if (c == '\n') to += "\\n";
      else if (c == '\t') to += "\\t";
      else if (c == '\\') to += "\\\\";
      else to += c;
    }
  }

  std::filesystem::path path_;
  UiRecorder recorder_;
  std::string last_;
};

extern "C" void on_end_signal(int) {
  g_end_requested.store(true);
}

extern "C" void on_glfw_error(int, const char* description) {
  g_glfw_error = description ? description : "unknown error";
}

// The toolkit's own memory (window positions and sizes) lives beside the
// settings and is written whole, like every other file of the program.
void load_ui_memory() {
  if (auto text = read_ui_memory()) ImGui::LoadIniSettingsFromMemory(text->data(), text->size());
}

// The text is taken on the frame thread (it is the toolkit's), the file
// written off it, as every save of the window is.
void save_ui_memory(OffFrameWriter& writer, base::Runtime* runtime) {
  const auto path = ui_memory_path();
  if (!path) return;
  std::size_t size = 0;
  const char* text = ImGui::SaveIniSettingsToMemory(&size);
  writer.post(runtime, [path = *path, text = std::string(text, size)] {
    (void)base::create_private_dirs(path.parent_path());
    if (auto w = base::write_file_atomic(path, text); !w)
      base::log_warn(kWindowLog, "ui state save failed: {}", w.error());
  });
}

// Something arrived from the user this frame (a wake-up for a hidden start).
bool input_active(const ImGuiIO& io) {
  if (io.InputQueueCharacters.Size > 0 || io.MouseDelta.x != 0 || io.MouseDelta.y != 0 || io.MouseWheel != 0)
    return true;
  for (bool down : io.MouseDown)
    if (down) return true;
  for (bool down : io.KeysDown)
    if (down) return true;
  return false;
}

struct Glfw {
  ~Glfw() { glfwTerminate(); }
};
struct WindowHolder {
  GLFWwindow* window = nullptr;
  ~WindowHolder() {
    if (window) glfwDestroyWindow(window);
  }
};
// Shut down while the window and its context still exist.
struct ImGuiSession {
  bool glfw = false, gl = false;
  // The window's UI state beside its context (the governor's trip lasts the run).
  UiContextState ui;
  ~ImGuiSession() {
    if (gl) ImGui_ImplOpenGL3_Shutdown();
    if (glfw) ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
  }
};

void install_end_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_end_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

// The window's size and place before it went full screen, to go back to.
struct WindowPlacement {
  int x = 0, y = 0, width = 0, height = 0;
};

void window_set_fullscreen(GLFWwindow* window, bool on, WindowPlacement& windowed) {
  const bool is_on = glfwGetWindowMonitor(window) != nullptr;
  if (on == is_on) return;
  if (on) {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    if (!mode) return;
    glfwGetWindowPos(window, &windowed.x, &windowed.y);
    glfwGetWindowSize(window, &windowed.width, &windowed.height);
    glfwSetWindowMonitor(window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
  } else {
    glfwSetWindowMonitor(window, nullptr, windowed.x, windowed.y, std::max(windowed.width, 1),
                         std::max(windowed.height, 1), GLFW_DONT_CARE);
  }
}

// The frame just drawn, before the swap: rows turned top first, opaque.
RgbaImage read_back_frame(int width, int height) {
  RgbaImage image;
  if (width <= 0 || height <= 0) return image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  const std::size_t row = image.width * 4u;
  std::vector<std::uint8_t> raw(row * image.height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  image.pixels.resize(raw.size());
  for (std::uint32_t y = 0; y < image.height; ++y)
    std::copy_n(raw.data() + (image.height - 1 - y) * row, row, image.pixels.data() + y * row);
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  return image;
}

// A loop frame: the map window's drawing alone into the back buffer, read
// back and cut to the active pane; the caller then draws the whole frame.
RgbaImage read_back_map_pane(const ImDrawData& full, const MapPaneCapture& pane, int width, int height) {
  ImGuiWindow* map = ImGui::FindWindowByName("map");
  if (!map || !map->DrawList || !map->WasActive) return read_back_frame(width, height);
  ImDrawList* lists[] = {map->DrawList};
  ImDrawData only = full;
  only.CmdLists = lists;
  only.CmdListsCount = 1;
  only.TotalVtxCount = map->DrawList->VtxBuffer.Size;
  only.TotalIdxCount = map->DrawList->IdxBuffer.Size;
  ImGui_ImplOpenGL3_RenderDrawData(&only);
  const RgbaImage whole = read_back_frame(width, height);
  return cut_to_points(whole, pane, full.FramebufferScale.x, full.FramebufferScale.y);
}

// A move or resize the drawn chrome started: it follows the pointer, in
// screen coordinates, while the left button stays down.
struct PointerGrab {
  std::optional<ResizeEdge> edge;  // none: a move
  double start_x = 0, start_y = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

void shell_pointer_on_screen(GLFWwindow* window, double& x, double& y) {
  int wx = 0, wy = 0;
  glfwGetWindowPos(window, &wx, &wy);
  glfwGetCursorPos(window, &x, &y);
  x += wx;
  y += wy;
}

std::optional<PointerGrab> shell_begin_grab(GLFWwindow* window, std::optional<ResizeEdge> edge) {
  PointerGrab g;
  g.edge = edge;
  shell_pointer_on_screen(window, g.start_x, g.start_y);
  glfwGetWindowPos(window, &g.x, &g.y);
  glfwGetWindowSize(window, &g.width, &g.height);
  return g;
}

// False once the button is up: the grab ends.
bool shell_follow_grab(GLFWwindow* window, const PointerGrab& g, const WindowOptions& options) {
  if (glfwGetMouseButton(window, GLFW_MOUSE_BUTTON_LEFT) != GLFW_PRESS) return false;
  double px = 0, py = 0;
  shell_pointer_on_screen(window, px, py);
  const int dx = static_cast<int>(px - g.start_x), dy = static_cast<int>(py - g.start_y);
  if (!g.edge) {
    glfwSetWindowPos(window, g.x + dx, g.y + dy);
    return true;
  }
  const int min_w = static_cast<int>(options.min_width), min_h = static_cast<int>(options.min_height);
  int x = g.x, y = g.y, w = g.width, h = g.height;
  const ResizeEdge e = *g.edge;
  if (e == ResizeEdge::West || e == ResizeEdge::NorthWest || e == ResizeEdge::SouthWest) {
    w = std::max(min_w, g.width - dx);
    x = g.x + g.width - w;
  }
  if (e == ResizeEdge::East || e == ResizeEdge::NorthEast || e == ResizeEdge::SouthEast)
    w = std::max(min_w, g.width + dx);
  if (e == ResizeEdge::North || e == ResizeEdge::NorthWest || e == ResizeEdge::NorthEast) {
    h = std::max(min_h, g.height - dy);
    y = g.y + g.height - h;
  }
  if (e == ResizeEdge::South || e == ResizeEdge::SouthWest || e == ResizeEdge::SouthEast)
    h = std::max(min_h, g.height + dy);
  glfwSetWindowPos(window, x, y);
  glfwSetWindowSize(window, w, h);
  return true;
}

// The chrome's requests: a close goes the usual close path next time round.
void shell_take_requests(GLFWwindow* window, const WindowRequests& r, std::optional<PointerGrab>& grab) {
  if (r.close) glfwSetWindowShouldClose(window, GLFW_TRUE);
  if (r.minimise) glfwIconifyWindow(window);
  if (r.maximise) {
    if (*r.maximise)
      glfwMaximizeWindow(window);
    else
      glfwRestoreWindow(window);
  }
  if (!grab && r.resize) grab = shell_begin_grab(window, r.resize);
  if (!grab && r.start_move) grab = shell_begin_grab(window, std::nullopt);
}

// Key callbacks ahead of the toolkit's: every press goes to the key queue in
// arrival order, and the release of a key pressed since the frame began is
// held back until that frame is drawn, so the toolkit's own widgets see a
// quick tap as well.
struct HeldRelease {
  int key = 0, scancode = 0, mods = 0;
};

// What the window system told the shell between frames, reached by the
// callbacks through the window's user pointer, so the window owns it.
struct ShellEvents {
  KeyQueue keys;
  std::vector<int> pressed_this_frame;
  std::vector<HeldRelease> held_releases;
  // The window system lost what the window showed (an expose): draw again.
  bool redraw_requested = true;
};

ShellEvents& shell_events(GLFWwindow* window) {
  return *static_cast<ShellEvents*>(glfwGetWindowUserPointer(window));
}

Modifiers glfw_modifiers(int mods) {
  const bool ctrl = (mods & GLFW_MOD_CONTROL) != 0;
  return {.alt = (mods & GLFW_MOD_ALT) != 0,
          .ctrl = ctrl,
          .shift = (mods & GLFW_MOD_SHIFT) != 0,
          .mac_cmd = (mods & GLFW_MOD_SUPER) != 0,
          .command = ctrl};
}

extern "C" void shell_key_callback(GLFWwindow* window, int key, int scancode, int action, int mods) {
  ShellEvents& events = shell_events(window);
  if (action == GLFW_PRESS) {
    events.keys.press(key, glfw_modifiers(mods));
    events.pressed_this_frame.push_back(key);
  } else if (action == GLFW_RELEASE && std::ranges::find(events.pressed_this_frame, key) != events.pressed_this_frame.end()) {
    events.held_releases.push_back({key, scancode, mods});
    return;
  }
  ImGui_ImplGlfw_KeyCallback(window, key, scancode, action, mods);
}

extern "C" void shell_refresh_callback(GLFWwindow* window) {
  shell_events(window).redraw_requested = true;
}

extern "C" void shell_char_callback(GLFWwindow* window, unsigned int c) {
  const ImGuiIO& io = ImGui::GetIO();
  shell_events(window).keys.typed(c, {.alt = io.KeyAlt, .ctrl = io.KeyCtrl, .shift = io.KeyShift, .mac_cmd = io.KeySuper,
                            .command = io.KeyCtrl});
  ImGui_ImplGlfw_CharCallback(window, c);
}

// After a frame is drawn: the releases held for it reach the toolkit.
void release_held_keys(GLFWwindow* window) {
  ShellEvents& events = shell_events(window);
  events.pressed_this_frame.clear();
  for (const HeldRelease& r : std::exchange(events.held_releases, {}))
    ImGui_ImplGlfw_KeyCallback(window, r.key, r.scancode, GLFW_RELEASE, r.mods);
}

// A part of the back buffer shown without a swap, where the window system
// offers it (X11 with Mesa's copy of a sub-rectangle): the back buffer then
// keeps the frame shown, so the next frame copies into it only what changed.
// Elsewhere, and after every change of size (see PresentPath), a frame is
// shown by a swap.
struct SubBufferPresent {
  using Copy = void (*)(void* display, unsigned long drawable, int x, int y, int width, int height);
  Copy copy = nullptr;
  void* display = nullptr;
  unsigned long drawable = 0;
  explicit operator bool() const { return copy && display && drawable; }
};

extern "C" void* glfwGetX11Display(void);
extern "C" unsigned long glfwGetGLXWindow(GLFWwindow* window);

SubBufferPresent find_sub_buffer_present(GLFWwindow* window) {
  SubBufferPresent p;
  if (!glfwExtensionSupported("GLX_MESA_copy_sub_buffer")) return p;
  p.copy = reinterpret_cast<SubBufferPresent::Copy>(glfwGetProcAddress("glXCopySubBufferMESA"));
  p.display = glfwGetX11Display();
  p.drawable = glfwGetGLXWindow(window);
  return p;
}

// A swap, with the X server's errors on it caught where the display is X11.
void swap_frame(GLFWwindow* window, void* x_display) {
  if (x_display) x11_present_errors::begin_present(x_display);
  glfwSwapBuffers(window);
  if (x_display) x11_present_errors::end_present(x_display);
}

// The start size and the smallest size are in the screen's points (the
// window opens scaled to its monitor); neither may exceed the monitor's work
// area, which a scale of 2 on a small screen would otherwise pass.
void fit_to_work_area(GLFWwindow* window, const WindowOptions& options) {
  float sx = 1, sy = 1;
  glfwGetWindowContentScale(window, &sx, &sy);
  const float scale = std::isfinite(sx) && sx > 0 ? sx : 1.0f;
  int min_w = static_cast<int>(std::lround(static_cast<float>(options.min_width) * scale));
  int min_h = static_cast<int>(std::lround(static_cast<float>(options.min_height) * scale));
  int w = 0, h = 0;
  glfwGetWindowSize(window, &w, &h);
  int area_x = 0, area_y = 0, area_w = 0, area_h = 0;
  if (GLFWmonitor* monitor = glfwGetPrimaryMonitor())
    glfwGetMonitorWorkarea(monitor, &area_x, &area_y, &area_w, &area_h);
  if (area_w > 0 && area_h > 0) {
    min_w = std::min(min_w, area_w);
    min_h = std::min(min_h, area_h);
    if (w > area_w || h > area_h) glfwSetWindowSize(window, std::min(w, area_w), std::min(h, area_h));
  }
  glfwSetWindowSizeLimits(window, min_w, min_h, GLFW_DONT_CARE, GLFW_DONT_CARE);
}

// Warms the radar's draws in `looks` (0 nearest, 1 smoothed), `layers` of
// each, and says how long the rasteriser took.
void warm_radar_looks(MapRenderer& renderer, std::span<const std::uint8_t> looks, int layers, std::string_view what) {
  const auto began = std::chrono::steady_clock::now();
  warm_radar_draws(renderer, looks, layers);
  base::log_info(kWindowLog, "window: {} warmed in {} ms", what,
                 std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
                     .count());
}

// The radar looks (0 nearest, 1 smoothed) the panes start with, each once.
std::vector<std::uint8_t> starting_radar_looks(const App& app) {
  std::vector<std::uint8_t> looks;
  for (const Pane& p : app.panes) {
    const std::uint8_t look = p.smooth ? 1 : 0;
    if (std::ranges::find(looks, look) == looks.end()) looks.push_back(look);
  }
  if (looks.empty()) looks.push_back(app.settings.smooth_radar ? 1 : 0);
  return looks;
}

// The milliseconds since this process began (the kernel's start time, to its
// clock tick), so the start-up's phases count what the user waits for,
// the loader's part included; none where /proc cannot tell.
std::optional<double> ms_since_process_start() {
  std::string stat;
  std::getline(std::ifstream("/proc/self/stat"), stat);
  // The fields after the command's name, which may hold spaces and brackets.
  const auto close = stat.rfind(')');
  const auto boot = base::boot_clock_now();
  if (close == std::string::npos || !boot) return std::nullopt;
  std::size_t at = close + 2;
  // The start time is the 22nd field, the 20th after the name's close.
  for (int field = 3; field < 22 && at != std::string::npos; ++field) {
    at = stat.find(' ', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return std::nullopt;
  const long ticks_per_s = ::sysconf(_SC_CLK_TCK);
  const double started_ms = std::strtod(stat.c_str() + at, nullptr) * 1000.0 / static_cast<double>(ticks_per_s);
  return std::chrono::duration<double, std::milli>(*boot).count() - started_ms;
}

// The start-up's phases up to the first frame shown, told in one line then:
// each phase's milliseconds, after the time from the process's start to the
// window's.
class StartupMarks {
 public:
  StartupMarks() : began_(std::chrono::steady_clock::now()), before_(ms_since_process_start()) {}
  void mark(std::string_view phase) {
    const auto now = std::chrono::steady_clock::now();
    phases_.emplace_back(std::string(phase), std::chrono::duration<double, std::milli>(now - last_).count());
    last_ = now;
  }
  void tell() const {
    std::string text = before_ ? fmt::format("process start to the window {:.0f} ms", *before_) : "";
    for (const auto& [phase, ms] : phases_) text += fmt::format("{}{} {:.0f}", text.empty() ? "" : ", ", phase, ms);
    base::log_info(kWindowLog, "window: start-up in ms: {}; first frame shown {:.0f} ms after the process started",
                   text,
                   std::chrono::duration<double, std::milli>(last_ - began_).count() + before_.value_or(0.0));
  }

 private:
  std::chrono::steady_clock::time_point began_, last_ = began_;
  std::optional<double> before_;
  std::vector<std::pair<std::string, double>> phases_;
};

}  // namespace

base::Status run_window(bool decorated, const std::function<void()>& on_closing) {
  StartupMarks startup;
  // The UI's font atlas is rasterised on a thread of its own meanwhile (it
  // takes no toolkit context); the context made later shares it, and it
  // outlives that context.
  const auto atlas = std::make_unique<ImFontAtlas>();
  const auto build_atlas = [&atlas = *atlas] {
    install_ui_fonts(atlas, kUiFontPixels);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
  };
  std::jthread atlas_builder;
  try {
    atlas_builder = std::jthread(build_atlas);
  } catch (const std::system_error&) {
    build_atlas();  // no thread to be had: built here, before the window
  }
  const WindowOptions options = window_options(decorated);
  // Outlives the window, whose callbacks reach it.
  ShellEvents events;
  glfwSetErrorCallback(on_glfw_error);
  if (!glfwInit()) return base::fail("cannot open the window: " + g_glfw_error);
  Glfw glfw_session;
  startup.mark("toolkit");
  // With a display to open the window on, the record, and the requests its
  // first frame would make: the radar's listing and volume download and
  // decode run while the window and its context come up, which on a software
  // rasteriser is most of the start.
  CreationContext ctx;
  ctx.gpu_attached_later = true;
  ctx.repaint = [] { glfwPostEmptyEvent(); };
  auto built = new_app(std::move(ctx));
  if (!built) return base::fail(built.error());
  std::unique_ptr<App> app = std::move(*built);
  start_requests_before_window(*app);
  startup.mark("record and its first requests");
  // Closes the record before the toolkit's UI, the window and the toolkit
  // go, on every way out: its renderer's GL resources need the context.
  struct RecordFirst {
    std::unique_ptr<App>& app;
    ~RecordFirst() { app.reset(); }
  };

  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_DECORATED, options.decorated ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_SRGB_CAPABLE, GLFW_TRUE);
  // The start size is in the screen's points: at a scale of 2 the window
  // opens twice as many pixels wide, as the interface inside it is drawn.
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
  // The window's class is the desktop entry's StartupWMClass, so a dock
  // ties the window to its entry (by default the class is the title's).
  const std::string app_id(options.app_id);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, app_id.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, app_id.c_str());
  const std::string title(options.title);
  GLFWwindow* window = glfwCreateWindow(static_cast<int>(options.width), static_cast<int>(options.height),
                                        title.c_str(), nullptr, nullptr);
  if (!window) return base::fail("cannot open the window: no OpenGL 3.3 context (" + g_glfw_error + ")");
  WindowHolder window_session{window};
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  startup.mark("window and context");
  const SubBufferPresent sub_buffer = find_sub_buffer_present(window);
  if (sub_buffer)
    base::log_info(kWindowLog, "window: frames shown by copies of what changed");
  else
    base::log_info(kWindowLog, "window: frames shown by swaps");
  PresentPath present{static_cast<bool>(sub_buffer)};
  void* const x_display = glfwGetX11Display();
  if (x_display) x11_present_errors::watch(x_display);
  fit_to_work_area(window, options);
  if (!options.icon.pixels.empty()) {
    GLFWimage icon{static_cast<int>(options.icon.width), static_cast<int>(options.icon.height),
                   const_cast<unsigned char*>(options.icon.pixels.data())};
    glfwSetWindowIcon(window, 1, &icon);
  }

  IMGUI_CHECKVERSION();
  // The fonts' atlas, whole before the toolkit's context exists: the toolkit
  // counts every allocation into its current context, the atlas's too.
  if (atlas_builder.joinable()) atlas_builder.join();
  startup.mark("fonts");
  ImGui::CreateContext(atlas.get());
  ImGuiSession imgui;
  const RecordFirst record_first{app};
  attach_ui_context_state(imgui.ui);
  DrawnTextLog drawn_text;
  drawn_text.attach(imgui.ui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // saved by us, atomically
  enable_keyboard_navigation(io);
  load_ui_memory();
  imgui.glfw = ImGui_ImplGlfw_InitForOpenGL(window, true);
  imgui.gl = ImGui_ImplOpenGL3_Init("#version 330 core");
  startup.mark("ui backends");
  // Replaces the backend's own key and character callbacks (they chain to
  // nothing, since none was installed before).
  glfwSetWindowUserPointer(window, &events);
  glfwSetKeyCallback(window, shell_key_callback);
  glfwSetCharCallback(window, shell_char_callback);
  glfwSetWindowRefreshCallback(window, shell_refresh_callback);
  GLFWcursor* crosshair = nullptr;  // made at first use; the library frees it at its end
  if (!imgui.glfw || !imgui.gl) return base::fail("cannot open the window: the UI cannot draw on this GPU");

  const auto* renderer_name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const GpuState gpu{renderer_name ? renderer_name : "unknown adapter", gl::max_texture_edge(),
                     []() -> base::Result<std::shared_ptr<MapRenderer>> {
                       auto r = build_map_renderer(TargetFormat::rgba8_srgb);
                       if (!r) return base::fail(std::move(r.error()));
                       return std::make_shared<MapRenderer>(std::move(*r));
                     }};
  if (auto attached = attach_gpu(*app, gpu); !attached) return attached;
  startup.mark("map renderer");
  // A link handed over by a later start wakes the event wait at once; the
  // wake goes before the window does.
  set_link_wake([] { glfwPostEmptyEvent(); });
  struct LinkWakeOff {
    ~LinkWakeOff() { set_link_wake({}); }
  } link_wake_off;
  app->marker_texture_upload = gl_marker_texture_upload(app->marker_icon_handles);

  // Before the first frame, so the first sweep does not wait for the
  // rasteriser's compiles: one sweep in each look the panes start with
  // (nearest or smoothed), only what the first sweep's draw needs. The radar's
  // answers of the start are taken first and its sweep images asked for, so
  // they are built meanwhile and the first frame shows the sweep.
  std::vector<std::uint8_t> started_looks;  // the radar looks the panes start with
  std::uint64_t uploads_before_first_frame = 0;
  bool warm_rest = false;  // the rest of the warm-up still to come
  take_answers_before_first_frame(*app);
  if (app->renderer) {
    started_looks = starting_radar_looks(*app);
    warm_radar_looks(*app->renderer, started_looks, 1, "radar draws");
    uploads_before_first_frame = app->renderer->radar_layer_uploads;
    warm_rest = true;
    startup.mark("radar draws warmed");
  }

  install_end_signals();
  const auto opened = std::chrono::steady_clock::now();
  OffFrameWriter ui_memory_writer;
  auto last_save = opened;
  std::chrono::milliseconds pace{0};
  bool first_frame = true;
  WindowPlacement windowed_placement;
  std::optional<RgbaImage> screenshot;
  std::optional<PointerGrab> grab;
  DrawnFrame drawn;
  WindowPicture picture;
  LoopWindowPictures loop_windows;
  // The back buffer holds the frame shown (it is shown by copies, not swaps).
  bool back_holds_shown = false;
  int drawn_width = -1, drawn_height = -1;
  // GUSTLINE_TEST_FRAME_TIMES: each painted frame waits for the GPU and logs
  // its time, the frame's own work and the painting apart (the benchmarks of
  // the window read these lines).
  const bool frame_times = std::getenv("GUSTLINE_TEST_FRAME_TIMES") != nullptr;
  // The frame thread sleeps in every question to the X server and in the
  // event wait; on two cores busy with decodes and the rasteriser, each wake
  // could wait a whole turn of those threads for a core. Short turns put it
  // first when it wakes. The threads it starts from here keep the usual turns.
  if (base::ask_short_turns_for_this_thread(kFrameThreadSlice))
    base::log_debug(kWindowLog, "window: the frame thread takes short turns ({} us)", kFrameThreadSlice.count());
  UiFontExtras fonts_for;  // what the atlas was built for beyond its own blocks
  while (!g_end_requested.load()) {
    glfwWaitEventsTimeout(std::chrono::duration<double>(pace).count());
    if (g_end_requested.load()) break;
    const auto frame_began = std::chrono::steady_clock::now();
    const long switches_before = frame_times ? base::this_threads_switches().preempted : 0;
    const bool close_requested = glfwWindowShouldClose(window);

    // The raw-input hook: a pending paste reaches ImGui as typed text.
    if (app->pending_paste) {
      io.AddInputCharactersUTF8(app->pending_paste->c_str());
      app->pending_paste.reset();
    }
    events.keys.begin_frame();
    // A marker named in a script the atlas lacks (Han, kana, an emoji) gets
    // its glyphs before the frame that draws the name.
    if (UiFontExtras extras = window_marker_font_extras(app->settings.markers); extras != fonts_for) {
      install_ui_fonts(*io.Fonts, kUiFontPixels, extras);
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
      fonts_for = std::move(extras);
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    const auto backend_done = std::chrono::steady_clock::now();
    feed_navigation_keys(io);
    ImGui::NewFrame();
    const auto toolkit_done = std::chrono::steady_clock::now();

    FrameInput in;
    in.now = std::chrono::steady_clock::now();
    in.wall = base::clock().now();
    in.boot = base::boot_clock_now();
    in.focused = glfwGetWindowAttrib(window, GLFW_FOCUSED) != 0;
    // A focused window keeps being told where the pointer is after it left:
    // the window's own hover attribute says whether it is still over it.
    in.pointer_in_window = glfwGetWindowAttrib(window, GLFW_HOVERED) != 0 || ImGui::IsAnyMouseDown();
    in.minimised = glfwGetWindowAttrib(window, GLFW_ICONIFIED) != 0;
    {
      float sx = 1, sy = 1;
      glfwGetWindowContentScale(window, &sx, &sy);
      in.content_scale = std::max(sx, sy);
    }
    in.ui_time = std::chrono::duration<double>(in.now - opened).count();
    in.input_active = input_active(io);
    in.close_requested = close_requested;
    in.screenshot = std::exchange(screenshot, std::nullopt);
    in.decorated = options.decorated;
    in.maximised = glfwGetWindowAttrib(window, GLFW_MAXIMIZED) != 0;
    in.keys = events.keys.frame;
    const auto shell_done = std::chrono::steady_clock::now();
    if (first_frame) startup.mark("until the first frame");
    const FrameOutcome out = update_frame(*app, in);
    const auto frame_updated = std::chrono::steady_clock::now();
    if (first_frame) startup.mark("first frame's work");
    const long switches_in_frame = frame_times ? base::this_threads_switches().preempted - switches_before : 0;
    // The toolkit knows no crosshair: the shell sets it and keeps the
    // toolkit's hands off the cursor while a tool is active.
    if (out.crosshair_cursor && ImGui::GetMouseCursor() == ImGuiMouseCursor_Arrow) {
      if (!crosshair) crosshair = glfwCreateStandardCursor(GLFW_CROSSHAIR_CURSOR);
      io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
      glfwSetCursor(window, crosshair);
    } else if (io.ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange) {
      io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
    }
    shell_take_requests(window, out.window, grab);
    if (grab && !shell_follow_grab(window, *grab, options)) grab.reset();
    if (const auto want = std::exchange(app->ui->fullscreen_request, std::nullopt))
      window_set_fullscreen(window, *want, windowed_placement);
    app->ui->fullscreen = glfwGetWindowMonitor(window) != nullptr;

    ImGui::Render();
    drawn_text.after_frame();
    // The size the toolkit laid this frame out for, so the viewport, the
    // clears and the copies follow the layout; a change of size since shows
    // in the next frame, which then draws whole.
    const int w = static_cast<int>(std::lround(io.DisplaySize.x * io.DisplayFramebufferScale.x));
    const int h = static_cast<int>(std::lround(io.DisplaySize.y * io.DisplayFramebufferScale.y));
    if (x_display) {
      if (const auto refused = x11_present_errors::take(x_display)) {
        if (present.copies())
          base::log_warn(kWindowLog, "window: the X server refused to show a frame ({}); frames shown by swaps from now on",
                         *refused);
        present.copies_failed();
        back_holds_shown = false;
        events.redraw_requested = true;
      }
    }
    // A frame that draws what the window shows already is neither drawn nor
    // shown: an idle window costs the frame's own work and the event wait.
    // One where only some commands differ paints again only their area.
    ImDrawData& data = *ImGui::GetDrawData();
    const std::optional<DrawnArea> changed_at = drawn.changed_area(data);
    // A loop step onto kept pictures paints again only where they differ.
    const std::optional<DrawnArea> changed = drawn_area_union(
        changed_at ? drawn_area_in_display(*changed_at, data) : std::nullopt,
        out.map_layers_area ? drawn_area_in_display(*out.map_layers_area, data) : std::nullopt);
    const bool whole = (out.map_layers_redraw && !out.map_layers_area) || out.want_screenshot ||
                       std::exchange(events.redraw_requested, false) || w != drawn_width || h != drawn_height ||
                       present.settling();
    if (whole || changed) {
      if (out.want_screenshot) {
        // The read-backs read the back buffer: this frame is drawn there.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, w, h);
        glClearColor(kWindowClearGrey, kWindowClearGrey, kWindowClearGrey, kWindowClearAlpha);
        glClear(GL_COLOR_BUFFER_BIT);
        const auto map_pane = map_pane_capture(*app, io.DisplaySize.x, io.DisplaySize.y);
        if (map_pane) {
          screenshot = read_back_map_pane(data, *map_pane, w, h);
          glClear(GL_COLOR_BUFFER_BIT);
        }
        ImGui_ImplOpenGL3_RenderDrawData(&data);
        if (!map_pane) screenshot = read_back_frame(w, h);
        picture.forget();
        back_holds_shown = false;
        (void)present.next(w, h, in.content_scale);
        swap_frame(window, x_display);
      } else if (present.copies()) {
        // Between swaps the back buffer is the kept picture: the frame is
        // painted onto it where it changed, and shown from it. A swap leaves
        // it undefined, so the frame after one paints it whole.
        const bool in_place = back_holds_shown && !whole;
        bool from_kept = false;
        const auto [x, y, cw, ch] =
            loop_windows.paint(data, w, h, out.map_pictures, in_place ? changed : std::nullopt, from_kept, 0);
        if (present.next(w, h, in.content_scale) == PresentBy::Copy) {
          x11_present_errors::begin_present(sub_buffer.display);
          sub_buffer.copy(sub_buffer.display, sub_buffer.drawable, x, y, cw, ch);
          x11_present_errors::end_present(sub_buffer.display);
          back_holds_shown = true;
        } else {
          swap_frame(window, x_display);
          back_holds_shown = false;
        }
      } else {
        picture.paint(data, w, h, whole ? std::nullopt : changed);
        (void)present.next(w, h, in.content_scale);
        swap_frame(window, x_display);
      }
      drawn_width = w;
      drawn_height = h;
      if (frame_times) {
        glFinish();
        using Ms = std::chrono::duration<double, std::milli>;
        const auto painted = std::chrono::steady_clock::now();
        // The shell's part apart from the frame's table: the toolkit's
        // backends (whose new frame asks the X server four questions), the
        // toolkit's own, the window's questions; and how often the thread was
        // put off its core meanwhile, so a slow frame tells a wait on the
        // server (none) from a preemption.
        base::log_info(kWindowLog,
                       "frame: {:.1f} ms (the frame {:.1f} ms, painting {:.1f} ms; shell {:.1f} ms: backends {:.1f}, "
                       "toolkit {:.1f}, queries {:.1f}; off its core {} times){}",
                       Ms(painted - frame_began).count(), Ms(frame_updated - frame_began).count(),
                       Ms(painted - frame_updated).count(), Ms(shell_done - frame_began).count(),
                       Ms(backend_done - frame_began).count(), Ms(toolkit_done - backend_done).count(),
                       Ms(shell_done - toolkit_done).count(), switches_in_frame,
                       out.map_layers_redraw ? ", map redrawn" : "");
      }
      tell_first_sweeps_drawn();
    }
    // The panes the painter passed over still show this frame's pictures.
    settle_unpainted_panes(app->pane_paints, io.DisplaySize.y, io.DisplayFramebufferScale.x,
                           io.DisplayFramebufferScale.y);
    release_held_keys(window);
    if (first_frame) {
      startup.mark("first frame painted and shown");
      startup.tell();
      base::log_info(kWindowLog, "window: first frame drawn");
      first_frame = false;
    }
    pace = out.next_frame_within;
    if (grab) pace = std::min(pace, std::chrono::milliseconds(16));
    // The rest of the warm-up, so the first switches of moment or tilt do not
    // wait for compiles either: the starting looks' later layers, and the
    // other look (a switch of "Smooth radar data"). It waits until a sweep
    // is on the map and the window has nothing to do, so its compiles hold
    // back neither the first frames nor the first sweep.
    if (warm_rest && app->renderer && app->renderer->radar_layer_uploads > uploads_before_first_frame &&
        pace >= std::chrono::milliseconds(100)) {
      warm_radar_looks(*app->renderer, started_looks, kWarmRadarLayers - 1, "the radar draws' later layers");
      if (started_looks.size() < 2) {
        const std::uint8_t other[] = {static_cast<std::uint8_t>(1 - started_looks.front())};
        warm_radar_looks(*app->renderer, other, kWarmRadarLayers, "the other radar look");
      }
      warm_rest = false;
      // It drew in a corner of the back buffer: the next frame paints whole.
      picture.forget();
      back_holds_shown = false;
    }
    // The frame just shown may have been drawn into a buffer of the old size.
    if (present.settling()) pace = std::chrono::milliseconds(0);

    // Ctrl+Q: the program ends as a close ends it, tray or not.
    if (out.window.quit) break;
    if (close_requested) {
      if (!out.cancel_close_and_minimise) break;
      glfwSetWindowShouldClose(window, GLFW_FALSE);
      glfwIconifyWindow(window);
    }
    if (in.now - last_save >= kAutoSaveInterval) {
      last_save = in.now;
      save_app_state(*app, *app, *app, *app);
      save_ui_memory(ui_memory_writer, app->runtime.get());
    }
  }
  // Closing: nothing more is taken in (the hand-off listener stops), the save
  // hook once more, then the record, while its GL context is still current for
  // the renderer's resources.
  if (on_closing) on_closing();
  save_app_state(*app, *app, *app, *app);
  save_ui_memory(ui_memory_writer, app->runtime.get());
  // The last saves are on disk before the record (and the process) goes.
  app->settings_saves.wait_idle();
  for (const auto& writer : app->cloud_file_writers) writer.wait_idle();
  app->user_file_writer.wait_idle();
  ui_memory_writer.wait_idle();
  // Fetches still in flight end now rather than at their time-outs, so the
  // record's tasks can be joined at once.
  base::cancel_http_requests(true);
  app.reset();
  return {};
}

}  // namespace gustline
