#pragma once
// The fixed options of the main window, as the window shell receives them.

#include <cstdint>
#include <string_view>

#include "app/image/image.hpp"

namespace gustline {

struct WindowOptions {
  std::string_view app_name = "Gustline";
  std::string_view title = "Gustline";
  // The window's class too: the desktop entry's StartupWMClass.
  std::string_view app_id = "gustline";
  std::uint32_t width = 1280, height = 800;  // logical pixels, inner size
  std::uint32_t min_width = 800, min_height = 500;
  bool decorated = false;  // off: the frame draws its own title strip
  RgbaImage icon;          // the logo at 64 x 64
};

WindowOptions window_options(bool decorated);

}  // namespace gustline
