#pragma once
// The window chrome's body: the drag strip, the window buttons and the
// resize borders (unless the system draws a title bar), the pill, or the
// streamer hint in streamer mode. It draws the view and returns what the
// user asked: requests for the window shell and the pill's choices.

#include "app/ui/chrome/chrome_view.hpp"
#include "app/ui/chrome/window_requests.hpp"

namespace gustline {

struct PillOutcome {
  bool toggle_panel = false;
  bool open_search = false;  // panel on its Data tab, focus in its search
  bool open_site_dialog = false;
  bool close_panel = false;
  std::optional<TourAnchor> rect;  // the pill as drawn, for the tour
  friend bool operator==(const PillOutcome&, const PillOutcome&) = default;
};

struct ChromeOutcome {
  WindowRequests window;
  PillOutcome pill;
  friend bool operator==(const ChromeOutcome&, const ChromeOutcome&) = default;
};
ChromeOutcome draw_window_chrome(const ChromeView& view);

// The window buttons: "Minimize", "Maximize" or "Restore", "Close".
WindowRequests draw_window_buttons(bool maximised);

}  // namespace gustline
