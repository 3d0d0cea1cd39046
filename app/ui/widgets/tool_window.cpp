/*
 * Supplies the window building blocks that pages and popovers share: a window description turned
 * into ImGui calls, card styling, sized text, a spinner and frame requests. Callers fill in a
 * description, begin the window from it and end it themselves. The zoom and the pending frame
 * request live in a shared UI context, and the motion switches in a shared governor; the functions
 * that use either directly tolerate its absence.
 */
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/ui_glyphs.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/ui/motion_flags.hpp"
#include "app/ui/ui_context.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
std::string strip_id_markers(std::string_view text) {
  std::string out(text);
  // ImGui hides the part of a title after "##", so the markers are removed and the text around
  // them stays. Searching again from the same place catches pairs that the removal brings
  // together: "a####b" becomes "ab", while "a###b" keeps one mark.
  for (auto at = out.find("##"); at != std::string::npos; at = out.find("##", at)) out.erase(at, 2);
  return out;
}

ToolWindow new_tool_window(std::string title) {
  ToolWindow w;
  w.title = strip_id_markers(title);
  return w;
}

// For an area from 0 to 300 and a width of 400, x first becomes -100 and the later left-edge test
// brings it back to 0.
ImVec2 confine_to(const UiRect& area, ImVec2 pos, ImVec2 size) {
  // Right and bottom first, so a window larger than the area keeps its
  // top-left corner inside.
  if (pos.x + size.x > area.max_x) pos.x = area.max_x - size.x;
  if (pos.y + size.y > area.max_y) pos.y = area.max_y - size.y;
  if (pos.x < area.min_x) pos.x = area.min_x;
  if (pos.y < area.min_y) pos.y = area.min_y;
  return pos;
}

// The caller must call ImGui::End() whatever this returns; false means only that the content can
// be skipped.
bool begin_tool_window(const ToolWindow& window, bool* open) {
  ImGuiWindowFlags flags = ImGuiWindowFlags_None;
  if (!window.resizable) flags |= ImGuiWindowFlags_NoResize;
  if (!window.collapsible) flags |= ImGuiWindowFlags_NoCollapse;
  if (!window.title_bar) flags |= ImGuiWindowFlags_NoTitleBar;
  if (!window.scroll_y) flags |= ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
  if (window.fixed_pos) flags |= ImGuiWindowFlags_NoMove;
  // A fixed size is imposed every frame. The default size applies only until ImGui knows a size
  // for the window, after which the user's resizing stands, bounded by the minimum.
  if (window.fixed_size) {
    ImGui::SetNextWindowSize(*window.fixed_size, ImGuiCond_Always);
  } else {
    ImGui::SetNextWindowSize(window.default_size, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSizeConstraints(window.min_size, ImVec2(FLT_MAX, FLT_MAX));
  }
  if (window.fixed_pos) {
    ImVec2 pos = *window.fixed_pos;
    if (window.confine) {
      // The size the window had last frame, or the one it opens at.
      ImVec2 size = window.fixed_size.value_or(window.default_size);
      if (const ImGuiWindow* known = ImGui::FindWindowByName(window.title.c_str())) size = known->Size;
      pos = confine_to(*window.confine, pos, size);
    }
    ImGui::SetNextWindowPos(pos, ImGuiCond_Always);
  }
  // Counts the optional pushes so that the pop below removes exactly as many.
  int vars = 0;
  if (window.rounding) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, *window.rounding);
    ++vars;
  }
  if (window.padding) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, *window.padding);
    ++vars;
  }
  const bool shown = ImGui::Begin(drawable_text(window.title).c_str(), open, flags);
  // Begin has already taken the rounding and padding for this window, so popping here keeps them
  // from reaching its content or nested windows.
  ImGui::PopStyleVar(vars);
  return shown;
}

float round_to_32nd(float v) {
  // For example, 10.02 * 32 = 320.64 rounds to 321, giving 10.03125.
  return std::round(v * 32.0f) / 32.0f;
}

UiRect ui_content_rect() {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  return {round_to_32nd(vp->WorkPos.x), round_to_32nd(vp->WorkPos.y), round_to_32nd(vp->WorkPos.x + vp->WorkSize.x),
          round_to_32nd(vp->WorkPos.y + vp->WorkSize.y)};
}

CardFrame card_frame(bool dark, std::uint8_t alpha) {
  CardFrame c;
  c.fill = dark ? IM_COL32(12, 14, 18, alpha) : IM_COL32(248, 250, 252, alpha);
  c.stroke = dark ? IM_COL32(255, 255, 255, 22) : IM_COL32(0, 0, 0, 38);
  return c;
}

// Pushes two colours and three style variables. Each call needs one matching pop, whose counts
// must change along with the pushes here.
void push_card_frame(const CardFrame& card) {
  ImGui::PushStyleColor(ImGuiCol_WindowBg, card.fill);
  ImGui::PushStyleColor(ImGuiCol_Border, card.stroke);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, card.stroke_width);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, card.rounding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, card.margin);
}

void pop_card_frame() {
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor(2);
}

bool ui_style_is_dark() {
  const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  // Weighted brightness of the window background, alpha ignored; 0.5 and above counts as light.
  return 0.2126f * bg.x + 0.7152f * bg.y + 0.0722f * bg.z < 0.5f;
}

void ui_sized_text(std::string_view text, float points, ImU32 colour, float wrap) {
  ImFont* font = ImGui::GetFont();
  if (const UiContextState* ui = ui_context_state()) points *= ui->zoom;
  const std::string shown = drawable_text(text);
  const char* begin = shown.data();
  const char* end = shown.data() + shown.size();
  // Zero or less means no wrapping. The same limit serves measuring and drawing, so the space
  // reserved below matches the text drawn.
  const float wrap_at = wrap > 0 ? wrap : 0.0f;
  const ImVec2 size = font->CalcTextSizeA(points, FLT_MAX, wrap_at, begin, end);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::GetWindowDrawList()->AddText(font, points, at, colour, begin, end, wrap_at);
  // Text added to the draw list takes no layout space; this item reserves it and is the one
  // recorded.
  ImGui::Dummy(size);
  note_last_item(text);
}

void ui_spinner() {
  const float r = ImGui::GetTextLineHeight() * 0.4f;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 c(at.x + r, at.y + ImGui::GetTextLineHeight() / 2);
  // The angle grows by 6 radians a second, about one turn in 1.05 s; the arc covers 4.2 radians,
  // two thirds of a circle.
  const float a = static_cast<float>(ImGui::GetTime() * 6);
  ImGui::GetWindowDrawList()->PathArcTo(c, r, a, a + 4.2f, 16);
  ImGui::GetWindowDrawList()->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, 2);
  ImGui::Dummy(ImVec2(2 * r, ImGui::GetTextLineHeight()));
  // Keeps the spinner turning when no input arrives to cause a new frame.
  request_ui_frame_within(0.1);
}

void show_spinner_line(std::string_view text) {
  ui_spinner();
  ImGui::SameLine();
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  note_last_item(text);
}

void set_ui_motion(bool reduce_motion, bool slow_frames_cut) {
  MotionGovernor* g = motion_governor();
  if (!g) return;
  g->reduce_motion_flag = reduce_motion;
  g->motion_reduced = slow_frames_cut;
}

bool ui_animations_off() {
  return animations_reduced();
}

void request_ui_frame_within(double seconds) {
  UiContextState* state = ui_context_state();
  if (!state) return;
  // The negated test turns NaN as well as negative delays into 0.
  if (!(seconds >= 0)) seconds = 0;
  // The soonest request wins: 0.1 followed by 0 leaves 0, and a later 0.5 changes nothing.
  if (!state->frame_request || seconds < *state->frame_request) state->frame_request = seconds;
}

std::optional<double> take_ui_frame_request() {
  UiContextState* state = ui_context_state();
  // Reading also clears the request, so it is handed out once and the next frame starts with none.
  return state ? std::exchange(state->frame_request, std::nullopt) : std::nullopt;
}

}  // namespace gustline
