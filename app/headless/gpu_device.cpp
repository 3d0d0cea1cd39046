/*
 * Opens an EGL display, creates an OpenGL 3.3 core context on it and leaves that context current
 * on the calling thread. The display is shared by the whole process and its first outcome, success
 * or failure, is kept; the context and the pbuffer belong to one device and go with it. Whether
 * the display is surfaceless decides the surface type asked of the configuration and whether a
 * pbuffer is made. The software fallback is requested before the display is looked up, because the
 * first lookup is the one that initialises it.
 */
#include "app/headless/gpu_device.hpp"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <fmt/core.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "base/log.hpp"
#include "base/utf8.hpp"

namespace gustline {

namespace {

constexpr std::string_view kGpuDeviceLog = "gustline::headless";

// When display is EGL_NO_DISPLAY the opening failed and error holds the reason; otherwise error is
// empty.
struct Display {
  EGLDisplay display = EGL_NO_DISPLAY;
  bool surfaceless = false;
  std::string error;
};

// Compares whole space-separated names, since a substring search would also find a name that is
// only the start of a longer one. A null list, as eglQueryString gives on failure, holds no
// extensions.
bool has_extension(const char* list, std::string_view name) {
  if (!list) return false;
  std::string_view all(list);
  std::size_t pos = 0;
  while (pos < all.size()) {
    const std::size_t end = std::min(all.find(' ', pos), all.size());
    if (all.substr(pos, end - pos) == name) return true;
    pos = end + 1;
  }
  return false;
}

// EGL displays are process-wide, and terminating one would end every other
// thread's context on it: the display is opened once and kept.
const Display& process_display() {
  static const Display d = [] {
    Display r;
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (has_extension(client, "EGL_MESA_platform_surfaceless") &&
        has_extension(client, "EGL_EXT_platform_base")) {
      r.display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      if (r.display != EGL_NO_DISPLAY && eglInitialize(r.display, nullptr, nullptr)) {
        r.surfaceless = true;
        return r;
      }
    }
    // Also reached when the surfaceless display exists but does not initialise; its handle is then
    // replaced here.
    r.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (r.display == EGL_NO_DISPLAY || !eglInitialize(r.display, nullptr, nullptr)) {
      // Reset even when only eglInitialize failed, so callers need to test nothing but the
      // display.
      r.display = EGL_NO_DISPLAY;
      r.error = fmt::format("no EGL display could be opened (error 0x{:x})", eglGetError());
    }
    return r;
  }();
  return d;
}

}  // namespace

struct HeadlessGpuDevice::Egl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
  ~Egl() {
    if (display == EGL_NO_DISPLAY) return;
    // EGL only marks a current context for deletion, so it is released from this thread first. The
    // display is left open, as other contexts may use it.
    if (eglGetCurrentContext() == context)
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
  }
};

// These members are defined here and not in the header because unique_ptr needs the complete Egl
// type to delete it.
HeadlessGpuDevice::HeadlessGpuDevice() : egl_(std::make_unique<Egl>()) {}
HeadlessGpuDevice::HeadlessGpuDevice(HeadlessGpuDevice&&) noexcept = default;
HeadlessGpuDevice& HeadlessGpuDevice::operator=(HeadlessGpuDevice&&) noexcept = default;
HeadlessGpuDevice::~HeadlessGpuDevice() = default;

// On a surfaceless display the surface is EGL_NO_SURFACE and the context is bound alone. A
// moved-from device holds no Egl, so this must not be called on one.
base::Status HeadlessGpuDevice::make_current() const {
  if (!eglMakeCurrent(egl_->display, egl_->surface, egl_->surface, egl_->context))
    return base::fail(fmt::format("the GL context could not be made current (error 0x{:x})", eglGetError()));
  return {};
}

bool gpu_fallback_forced() {
  // The value itself does not matter: "0" forces the fallback as well.
  const char* v = std::getenv("GUSTLINE_GPU_FALLBACK");
  return v != nullptr && base::is_valid_utf8(v);
}

base::Result<HeadlessGpuDevice> create_headless_gpu_device() {
  if (gpu_fallback_forced()) {
    // Mesa reads this when it loads its driver: the software rasteriser then
    // serves even where a GPU driver would.
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  }
  const Display& d = process_display();
  if (d.display == EGL_NO_DISPLAY) return base::fail(d.error);
  // The bound API is per-thread state that starts as OpenGL ES, and eglCreateContext below follows
  // it.
  if (!eglBindAPI(EGL_OPENGL_API)) return base::fail("the EGL display offers no desktop OpenGL");

  // Zero asks for no surface kind at all. Leaving the attribute out would differ, as its default
  // asks for window support.
  const EGLint surface_type = d.surfaceless ? 0 : EGL_PBUFFER_BIT;
  const EGLint config_attribs[] = {EGL_SURFACE_TYPE,
                                   surface_type,
                                   EGL_RENDERABLE_TYPE,
                                   EGL_OPENGL_BIT,
                                   EGL_RED_SIZE,
                                   8,
                                   EGL_GREEN_SIZE,
                                   8,
                                   EGL_BLUE_SIZE,
                                   8,
                                   EGL_ALPHA_SIZE,
                                   8,
                                   EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // eglChooseConfig also succeeds when nothing matches, with a count of 0.
  if (!eglChooseConfig(d.display, config_attribs, &config, 1, &count) || count < 1)
    return base::fail("no EGL configuration for an OpenGL 3.3 core context");

  HeadlessGpuDevice dev;
  // Set before anything is created, since ~Egl does nothing without a display: from here on an
  // early return destroys what was made.
  dev.egl_->display = d.display;
  const EGLint context_attribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                    3,
                                    EGL_CONTEXT_MINOR_VERSION,
                                    3,
                                    EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                    EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                    EGL_NONE};
  dev.egl_->context = eglCreateContext(d.display, config, EGL_NO_CONTEXT, context_attribs);
  if (dev.egl_->context == EGL_NO_CONTEXT)
    return base::fail(fmt::format("no OpenGL 3.3 core context (EGL error 0x{:x})", eglGetError()));
  if (!d.surfaceless) {
    const EGLint pbuffer_attribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    dev.egl_->surface = eglCreatePbufferSurface(d.display, config, pbuffer_attribs);
    if (dev.egl_->surface == EGL_NO_SURFACE)
      return base::fail(fmt::format("no EGL pbuffer (error 0x{:x})", eglGetError()));
  }
  if (auto st = dev.make_current(); !st) return base::fail(st.error());
  // glGetString answers only with a current context, so this has to follow make_current.
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  dev.adapter_name_ = renderer ? renderer : "unknown";
  base::log_info(kGpuDeviceLog, "GL context on {} ({})", dev.adapter_name_,
                 d.surfaceless ? "surfaceless" : "pbuffer");
  return dev;
}

}  // namespace gustline
