#pragma once
// The window chrome's body: the drag strip, the window buttons and the
// resize borders (unless the system draws a title bar), the pill, or the
// streamer hint in streamer mode. It draws the view and returns what the
// user asked: requests for the window shell and the pill's choices. The
// caption stamp's card, over the view while a captioned capture waits,
// takes no input and answers only that it was drawn.

#include <string>
#include <string_view>

#include "app/ui/chrome/chrome_view.hpp"
#include "app/ui/chrome/window_requests.hpp"
#include "app/ui/widgets/tool_window.hpp"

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

// --- the caption stamp ------------------------------------------------------------
// "title · time", or the title alone without a time.
std::string caption_title_text(std::string_view title, std::string_view time);
// The card's left edge: centred on the map area, kept inside it (a card
// wider than the area starts at its left edge).
float caption_card_left(const UiRect& area, float width);
// The card's row: site, title and time, the logo, the credit.
void show_caption_card(const CaptionCardView& view);
// The card in its floating area at the bottom centre, 10 points up; it takes
// no input.
void show_caption_area(const CaptionCardView& view, bool dark);

// The caption card was on screen this frame: the capture's countdown steps.
struct CaptionStampOutcome {
  bool card_drawn = false;
  friend bool operator==(const CaptionStampOutcome&, const CaptionStampOutcome&) = default;
};
CaptionStampOutcome draw_caption_stamp(const CaptionCardView& view, bool dark);

}  // namespace gustline
