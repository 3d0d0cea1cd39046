#include "app/frame/x11_present_errors.hpp"

#include <X11/Xlib.h>

#include <array>
#include <cstddef>

#include <fmt/core.h>

namespace gustline::x11_present_errors {
namespace {

// The serials of a present's requests: [first, end). Errors come back a
// round trip later, usually after the next frame's present was sent, so the
// last few presents are remembered.
struct Span {
  unsigned long first = 0, end = 0;
  bool open = false;  // the present is under way: every later serial is its
};
std::array<Span, 16> g_spans;
std::size_t g_next = 0;
XErrorHandler g_chained = nullptr;
std::optional<XErrorEvent> g_caught;

bool from_a_present(unsigned long serial) {
  for (const Span& s : g_spans) {
    // Serials wrap: distances from the span's first serial are compared.
    if (s.open && serial - s.first < (1ul << 31)) return true;
    if (!s.open && serial - s.first < s.end - s.first) return true;
  }
  return false;
}

extern "C" int on_x_error(Display* display, XErrorEvent* error) {
  if (from_a_present(error->serial)) {
    if (!g_caught) g_caught = *error;
    return 0;
  }
  return g_chained ? g_chained(display, error) : 0;
}

}  // namespace

void watch(void*) {
  const XErrorHandler before = XSetErrorHandler(on_x_error);
  if (before != on_x_error) g_chained = before;
}

void begin_present(void* display) {
  watch(display);
  Span& s = g_spans[g_next];
  s.first = NextRequest(static_cast<Display*>(display));
  s.open = true;
}

void end_present(void* display) {
  Span& s = g_spans[g_next];
  s.end = NextRequest(static_cast<Display*>(display));
  s.open = false;
  g_next = (g_next + 1) % g_spans.size();
}

std::optional<std::string> take(void* display) {
  if (!g_caught) return std::nullopt;
  const XErrorEvent e = *g_caught;
  g_caught.reset();
  std::array<char, 160> name{};
  XGetErrorText(static_cast<Display*>(display), e.error_code, name.data(), static_cast<int>(name.size()));
  return fmt::format("{}, request {}.{}, value {:#x}", name.data(), static_cast<int>(e.request_code),
                     static_cast<int>(e.minor_code), e.resourceid);
}

}  // namespace gustline::x11_present_errors
