/*
 * Draws the library's window and gathers the frame's clicks into a fresh EventLibraryOutcome. The
 * window function calls the body, which walks the built-in events and then the bookmarks. Both
 * lists write to one jump slot, so a later row's press would replace an earlier one. The bookmarks
 * come in as a read-only span, which keeps indices steady through the loop and leaves a delete to
 * be carried out after drawing.
 */
#include "app/ui/event_library/event_library_body.hpp"

#include <string>

#include <fmt/core.h>
#include <imgui.h>

#include "app/ui/widgets/drawer.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_text.hpp"

namespace gustline {
namespace {

constexpr const char* kJumpGlyph = "\xEE\x84\xBA";  // U+E13A

// The parts of a row fold onto a next line where the drawer is narrow; a
// blurb wraps.
void event_text(const std::string& text) { ui_flow_label(text); }
// A text in the weak colour, placed as `place` places a label.
void event_weak(void (*place)(std::string_view), std::string_view text) {
  // The push and pop must stay paired around the call, or the weak colour would carry over to the
  // items drawn next.
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  place(text);
  ImGui::PopStyleColor();
}
void event_weak_text(std::string_view text) { event_weak(ui_flow_label, text); }
void event_blurb(std::string_view text) { event_weak(ui_wrapped_label, text); }

}  // namespace

void show_famous_event_row(std::optional<EventJump>& slot, const FamousEvent& e) {
  // The buttons share one glyph, so the event's name after "##" gives each its own ImGui id
  // without showing it. Two events of the same name would clash.
  const std::string id = fmt::format("{}##jump {}", kJumpGlyph, e.name);
  if (ui_button(id.c_str())) slot = famous_event_jump(e);
  note_last_item(fmt::format("jump {}", e.name));
  // The hover test reads the last item, so it has to stay ahead of the labels below.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Jump the active pane here");
  event_text(std::string(e.name));
  event_weak_text(e.site);
  event_text(fmt::format("· {} min replay", e.replay_minutes));
}

EventLibraryOutcome event_library_body(std::span<const Bookmark> bookmarks) {
  EventLibraryOutcome out;
  if (ImGui::CollapsingHeader("Famous events", ImGuiTreeNodeFlags_DefaultOpen)) {
    for (const auto& e : famous_events()) {
      show_famous_event_row(out.jump, e);
      event_blurb(e.blurb);
      ImGui::Dummy({0, 4});
    }
  }
  if (ImGui::CollapsingHeader("My bookmarks", ImGuiTreeNodeFlags_DefaultOpen)) {
    if (bookmarks.empty()) event_blurb("None yet — click “Bookmark current view”.");
    for (std::size_t i = 0; i < bookmarks.size(); ++i) {
      const Bookmark& b = bookmarks[i];
      // The row's index keeps the glyph buttons of different rows apart, even where two bookmarks
      // have the same name.
      ImGui::PushID(static_cast<int>(i));
      if (ui_button(kJumpGlyph)) out.jump = bookmark_jump(b);
      note_last_item(fmt::format("open {}", b.name));
      event_text(b.name);
      event_weak_text(b.site);
      if (auto text = bookmark_replay_text(b)) event_text(*text);
      ui_same_line_if_fits(ui_button_width("✖"));
      // The index counts within the span passed in, so it must be used before the list is
      // reordered or shortened.
      if (ui_button("✖")) out.bookmark_delete = i;
      note_last_item(fmt::format("delete {}", b.name));
      ImGui::PopID();
    }
    // Zero is a real request here, for a still. Readers must test whether the optional holds a
    // value, not whether that value is nonzero.
    if (ui_button("🔖 Bookmark current view")) out.bookmark_request = std::uint16_t{0};
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("The frame you are on, as a still");
    ui_same_line_if_fits(ui_button_width("▶ Save as replay"));
    if (ui_button("▶ Save as replay")) out.bookmark_request = std::uint16_t{60};
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip(
          "The hour around this frame, looped — the storm becoming the thing worth saving, not one volume of it");
  }
  return out;
}


std::optional<EventLibraryOutcome> draw_event_library_window(std::span<const Bookmark> bookmarks, bool& open) {
  if (!open) return std::nullopt;
  std::optional<EventLibraryOutcome> out;
  // A body that is not drawn leaves the result empty, which differs from an outcome with no
  // clicks. End is called either way, as ImGui needs it to match Begin even when that returns
  // false.
  if (begin_drawer_edge_window(kEventLibraryTitle, &open, kEventLibraryWidth)) out = event_library_body(bookmarks);
  ImGui::End();
  return out;
}

}  // namespace gustline
