/*
 * Draws the guide and reports clicks, while keeping the search text, highlighted row and focus
 * request in FirstRunState between frames. Within a frame the order matters: the search field
 * updates the query, the rows are filtered from it, the keys move the highlight over those rows,
 * and then the list is drawn. The window function wraps the page and adds whether its close box
 * was pressed.
 */
#include "app/ui/first_run/first_run_body.hpp"

#include <imgui.h>

#include <algorithm>

#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

constexpr const char* kFirstRunLocateGlyph = "\xee\x87\x96";  // U+E1D6

}  // namespace

void show_locate_me_button(const FirstRunState& state, FirstRunOutcome& out) {
  // Holding a receiver means a search is running, so the button gives way to the progress line and
  // a second lookup cannot be started from here.
  if (!state.fix) {
    const std::string label = std::string(kFirstRunLocateGlyph) + " Use my location";
    if (ImGui::Button(label.c_str())) out.locate_clicked = true;
    note_last_item("Use my location");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Reads a local gpsd on :2947 and picks the nearest radar");
    return;
  }
  ui_spinner();
  ImGui::SameLine();
  ImGui::TextDisabled("Finding the nearest radar\u2026");
  note_last_item("Finding the nearest radar\u2026");
  // Asks for another frame within a quarter of a second, so that waiting goes on without mouse or
  // key input.
  request_ui_frame_within(0.25);
}

FirstRunOutcome show_first_run_page(FirstRunState& state, std::string_view chosen_site, float screen_width) {
  FirstRunOutcome out;
  // Leaves 40 pixels on a narrow screen: 400 wide gives 360, while 1280 gives the full 420.
  const float width = std::min(screen_width - 40, 420.0f);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  ImGui::TextUnformatted(
      "Which radar should this open to? Everything else has a sensible default and lives in Settings.");
  ImGui::PopTextWrapPos();
  ImGui::Dummy(ImVec2(0, 8));
  ImGui::BeginGroup();
  show_locate_me_button(state, out);
  ImGui::EndGroup();
  if (state.no_gpsd) {
    ImGui::TextUnformatted("No gpsd on this machine \u2014 pick a radar below instead.");
    note_last_item("No gpsd on this machine \u2014 pick a radar below instead.");
  }
  ImGui::Dummy(ImVec2(0, 8));
  ImGui::SetNextItemWidth(width);
  // Focus waits until the frame after the window appears. The flag is cleared as it is used, so
  // the field does not take the focus back on later frames.
  if (state.focus_search && !ImGui::IsWindowAppearing()) {
    state.focus_search = false;
    ImGui::SetKeyboardFocusHere();
  }
  // A changed query starts again at the first row, since the old highlight may lie past the end of
  // a shorter list.
  if (ui_input_text_with_hint("##first_run_search", "Search by ID, city, or state\u2026", &state.query))
    state.highlight = 0;
  const auto rows = first_run_site_rows(state.query);
  // Read after the reset above, so typing does not count as a move by key.
  const std::size_t highlight_before = state.highlight;
  // A true result must mean that the highlight is a valid row, as it is used as an index at once.
  // This path both picks the site and finishes, whereas a mouse click on a row just picks.
  if (ui_filter_list_keys(state.highlight, rows.size())) {
    out.picked_site = std::string(rows[state.highlight]->id);
    out.choice = FirstRunChoice::ShowRadar;
  }
  const bool moved_by_key = state.highlight != highlight_before;
  if (ImGui::BeginChild("##first_run_sites", ImVec2(width, 220), false)) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto* s = rows[i];
      const std::string text = first_run_row_text(*s);
      // The keyboard's row stands out while the search is in use; else the chosen one.
      const bool keyed = !state.query.empty() || state.highlight > 0;
      if (ImGui::Selectable(text.c_str(), keyed ? i == state.highlight : chosen_site == s->id))
        out.picked_site = std::string(s->id);
      note_last_item(text);
      // Scrolls on a key move alone; doing it on each frame would fight the user's mouse wheel.
      if (i == state.highlight && moved_by_key) ImGui::SetScrollHereY(0.5f);
    }
  }
  ImGui::EndChild();
  ImGui::Dummy(ImVec2(0, 8));
  ImGui::Separator();
  if (ui_button("Show me the radar")) out.choice = FirstRunChoice::ShowRadar;
  ImGui::SameLine();
  if (ui_button("\u2026with the 60-second tour")) out.choice = FirstRunChoice::WithTour;
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("Four stops on the live map: the timeline, the products, where everything lives, and how to "
                      "read a storm");
  return out;
}

FirstRunOutcome show_first_run_window(FirstRunState& state, std::string_view chosen_site) {
  bool window_open = true;
  FirstRunOutcome out;
  // The half-and-half pivot puts the window's middle, not its corner, on the centre of the screen.
  // The condition leaves a position the user has chosen alone.
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(460, 0), ImGuiCond_FirstUseEver);
  if (ImGui::Begin(kWelcomeTitle, &window_open, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse)) {
    note_window(kWelcomeTitle);
    out = show_first_run_page(state, chosen_site, ImGui::GetMainViewport()->WorkSize.x);
  }
  ImGui::End();
  // Comes after the page's result, which would otherwise overwrite it, and also holds when the
  // page was not drawn.
  out.closed = !window_open;
  return out;
}

}  // namespace gustline
