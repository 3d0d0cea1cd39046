/*
 * Draws the follow badge and the chase card from a ready view and returns what has to change,
 * without writing the record itself. storm_follow_body copies the expired hint and the due speech
 * through, then opens the badge's window and, when there is a hud, the card's. The badge is placed
 * from window rectangles of the frame before, so its place can trail a change of size by one
 * frame.
 */
#include "app/ui/storm_follow/storm_follow_body.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/ui_context.hpp"
#include "app/ui/ui_glyphs.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_text.hpp"

namespace gustline {
namespace {

constexpr ImGuiWindowFlags kStormFollowOverlayFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;

// A window as it stood in the last frame it was drawn; none when it was not.
std::optional<PaneRect> storm_follow_window_rect(const std::string& name) {
  // An empty name skips the lookup. ImGui keeps a window's record after it stops being drawn, so
  // WasActive tells a window drawn last frame from a closed one that still holds its old place.
  const ImGuiWindow* w = name.empty() ? nullptr : ImGui::FindWindowByName(drawable_text(name).c_str());
  if (!w || !w->WasActive) return std::nullopt;
  return PaneRect{w->Pos.x, w->Pos.y, w->Pos.x + w->Size.x, w->Pos.y + w->Size.y};
}

bool storm_follow_badge_window(const FollowBadgeView& badge, const std::string& card_title) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const PaneRect work{vp->WorkPos.x, vp->WorkPos.y, vp->WorkPos.x + vp->WorkSize.x, vp->WorkPos.y + vp->WorkSize.y};
  // The badge's own size as it was last drawn: it fits its text.
  const auto last = storm_follow_window_rect("follow_badge");
  // Until the badge has been drawn its size counts as zero, and the next frame corrects the place.
  const ImVec2 size = last ? ImVec2(last->width(), last->height()) : ImVec2(0, 0);
  // The pivot (1, 0) makes the point the window's top-right corner, so longer text grows the badge
  // leftwards.
  ImGui::SetNextWindowPos(follow_badge_corner(work, size, storm_follow_window_rect(card_title)), ImGuiCond_Always,
                          ImVec2(1, 0));
  ImGui::SetNextWindowBgAlpha(1.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, badge.following ? IM_COL32(40, 90, 150, 220) : IM_COL32(0, 0, 0, 160));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 4));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 4);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  bool stop = false;
  if (ImGui::Begin("follow_badge", nullptr, kStormFollowOverlayFlags)) {
    note_window("follow_badge");
    stop = follow_badge(badge.following, badge.text);
  }
  // End is owed even when Begin returns false. The pop counts must match the three variables and
  // one colour pushed above.
  ImGui::End();
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  return stop;
}

void storm_follow_chase_window(const ChaseHudInput& hud) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // The pivot (0, 1) pins the bottom-left corner, so more rows grow the card upwards.
  ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + 14, vp->WorkPos.y + vp->WorkSize.y - 92), ImGuiCond_Always,
                          ImVec2(0, 1));
  ImVec4 fill = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
  fill.w = 244.0f / 255.0f;
  ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
  ImGui::PushStyleColor(ImGuiCol_Border, hud.danger ? IM_COL32(230, 70, 70, 255) : IM_COL32(255, 255, 255, 22));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, hud.danger ? 2.0f : 1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8);
  if (ImGui::Begin("chase_hud", nullptr, kStormFollowOverlayFlags)) {
    // Over the windows a click raised: the card is what a chaser watches.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    note_window("chase_hud");
    chase_hud_card(hud);
  }
  ImGui::End();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(2);
}

}  // namespace

void chase_hud_row(std::string_view label, std::string_view value) {
  ui_sized_text(label, 12, IM_COL32(160, 160, 160, 255));
  // Values start at a fixed x, so they line up whatever the label's width.
  ImGui::SameLine(64);
  ImGui::BeginGroup();
  ui_sized_text(value, 13, IM_COL32(235, 235, 235, 255));
  ImGui::EndGroup();
}

void chase_hud_card(const ChaseHudInput& in) {
  const ChaseHudCardView v = chase_hud_card_view(in);
  ui_sized_text(v.title, 14, in.danger ? in.danger_colour : in.normal_colour);
  for (const auto& [label, value] : v.rows) chase_hud_row(label, value);
}

bool follow_badge(bool following, std::string_view text) {
  if (!following) {
    // At the body's size, which already holds the interface's scale.
    const UiContextState* ui = ui_context_state();
    ui_sized_text(text, ImGui::GetFontSize() / (ui ? ui->zoom : 1.0f), IM_COL32(210, 210, 210, 210));
    return false;
  }
  // A string_view need not end in a null, so the label is copied before c_str is taken.
  const std::string label(text);
  const bool clicked = ui_button(label.c_str());
  hover_text("Stop following this storm");
  return clicked;
}

StormFollowOutcome storm_follow_body(const StormFollowView& view) {
  StormFollowOutcome out;
  out.drop_hint = view.hint_expired;
  out.sentence = view.chase.sentence;
  out.spoken = view.chase.spoken;
  if (view.badge) out.stop_following = storm_follow_badge_window(*view.badge, view.card_title);
  // The hint ages without any input; a frame asked for here is what finds it expired and lets it
  // be dropped.
  if (view.hint_shown) request_ui_frame_within(0.5);
  if (!view.chase.hud) return out;
  storm_follow_chase_window(*view.chase.hud);
  if (view.chase.hud->danger) request_ui_frame_within(0.5);
  return out;
}

}  // namespace gustline
