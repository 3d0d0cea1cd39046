/*
 * Fills the main window's options; the caller chooses only the decoration.
 */
#include "app/main/window_options.hpp"

#include "app/icon/logo.hpp"

namespace gustline {

WindowOptions window_options(bool decorated) {
  WindowOptions o;
  o.decorated = decorated;
  o.icon = logo_square(64);
  return o;
}

}  // namespace gustline
