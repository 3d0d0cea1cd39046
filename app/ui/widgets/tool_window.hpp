#pragma once
// A floating tool window as a value: the toolkit's standard titled window
// (its identity is its title, it opens at 340 x 420 points, can be resized
// down to 96 x 32 and collapsed), which the drawer and the popovers reshape
// before the owner shows it. Also the small pieces every drawer window
// shares: the window's content rectangle, the card look, sized text, the
// motion switches and the repaint requests.

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gustline {

struct UiRect {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  float width() const { return max_x - min_x; }
  float height() const { return max_y - min_y; }
};

struct ToolWindow {
  std::string title;
  ImVec2 default_size{340, 420};
  ImVec2 min_size{96, 32};
  std::optional<ImVec2> fixed_pos;
  std::optional<ImVec2> fixed_size;
  // Kept inside this rectangle (pushed back in by its last known size).
  std::optional<UiRect> confine;
  bool resizable = true;
  bool collapsible = true;
  bool title_bar = true;
  bool scroll_y = true;
  // The docked frame: corner radius, inner margin, no shadow.
  std::optional<float> rounding;
  std::optional<ImVec2> padding;
};

// `text` without the toolkit's "##" id markers, for titles that come from
// outside (a camera's name): the whole text stays the window's identity.
std::string strip_id_markers(std::string_view text);

// The toolkit's standard tool window titled `title` ("##" markers removed).
ToolWindow new_tool_window(std::string title);

// ImGui::Begin with everything `window` asks for; always pair with ImGui::End().
// `open` gives the title bar its close button when set.
bool begin_tool_window(const ToolWindow& window, bool* open = nullptr);

// Where `window` of size (w, h) at (x, y) stands once pushed back inside
// `area` (its top-left wins when it is larger than the area).
ImVec2 confine_to(const UiRect& area, ImVec2 pos, ImVec2 size);

// The application window's content area (the main viewport's work area),
// rounded to 1/32 point.
UiRect ui_content_rect();
float round_to_32nd(float v);

// The card look of the drawer header, the cheat sheet, the tour card and the
// chips: fill and stroke by theme at alpha `alpha`.
struct CardFrame {
  ImU32 fill;
  ImU32 stroke;
  float stroke_width = 1;
  float rounding = 18;
  ImVec2 margin{12, 9};
};
CardFrame card_frame(bool dark, std::uint8_t alpha);
// Pushes the card look as the next window's style; pop with pop_card_frame().
void push_card_frame(const CardFrame& card);
void pop_card_frame();
// Whether the current style is a dark one (its window fill is dark).
bool ui_style_is_dark();

// Text at `points` (at the interface's scale 1: it grows with the scale) in
// `colour`, drawn unformatted (wrapped at `wrap` pixels when above 0) and
// recorded under itself.
void ui_sized_text(std::string_view text, float points, ImU32 colour, float wrap = 0);

// A small turning arc one text line high (it asks for the next frame).
void ui_spinner();
// The spinner, then `text` dimmed on the same line.
void show_spinner_line(std::string_view text);

// The motion governor's two flags (app/ui/motion_flags): the `reduce_motion`
// setting as the frame copied it and the governor's trip. Every animation
// reads `ui_animations_off` at the start of its frame and shows its final
// state while it is true. `set_ui_motion` writes both flags at once (tests
// stand animations still with it; the frame only copies the setting). Both
// work on the current ImGui context's state and do nothing without one.
void set_ui_motion(bool reduce_motion, bool slow_frames_cut);
bool ui_animations_off();

// Asks for another frame within `seconds`; the frame takes the soonest ask
// (both of the current context's state; an ask without one goes nowhere).
void request_ui_frame_within(double seconds);
std::optional<double> take_ui_frame_request();

}  // namespace gustline
