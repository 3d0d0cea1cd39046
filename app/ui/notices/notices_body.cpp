/*
 * Lays out and draws the notices for one frame through two entry points: draw_notices for the
 * banner and toast stacks, draw_chips for the error chip, update chip, settings notices and launch
 * sweep. Both return outcomes for the caller to apply; the only lasting state changed here is the
 * chips' own, in NoticesState. Positions come from the content rectangle and partly from where
 * other windows stood last frame. Each stack is placed from the top down, every window starting
 * below the measured height of the one before.
 */
#include "app/ui/notices/notices_body.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/alerts/rules.hpp"
#include "app/pane/overlays/legend.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/widgets/drawer_strip_edge.hpp"
#include "app/ui/ui_context.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

constexpr const char* kNoticeCloseGlyph = "\xee\x93\xb6";  // U+E4F6

// A floating area with the card look and `stroke` at `pos` with `pivot`.
bool begin_notice_area(const char* id, ImVec2 pos, ImVec2 pivot, const CardFrame& card) {
  ImGui::SetNextWindowPos(pos, ImGuiCond_Always, pivot);
  push_card_frame(card);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoFocusOnAppearing;
  const bool shown = ImGui::Begin(id, nullptr, flags);
  // Notices float over every window: one the user just clicked (an open
  // dialog's button) would otherwise cover the answer to that click.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  // Popped here and not by the caller, so the card's style stays balanced even when the contents
  // are skipped.
  pop_card_frame();
  return shown;
}

}  // namespace

std::optional<std::size_t> show_toasts(std::span<const StatusToast> toasts, Instant now, ImU32 accent, bool dark) {
  if (toasts.empty()) return std::nullopt;
  // A fade is drawn ten times a second; standing still, the stack needs a
  // frame only when its first toast ends.
  const bool still = ui_animations_off();
  double first_end = kToastLifeSeconds;
  for (const auto& toast : toasts)
    first_end = std::min<double>(first_end, kToastLifeSeconds - toast_age_seconds(toast, now));
  // While fading, the fixed 0.1 s applies whatever the ages. Standing still, the wait is the
  // shortest remaining life, so a stack with 3 s and 1.2 s left sleeps for 1.2 s.
  request_ui_frame_within(still ? first_end : 0.1);
  const UiRect r = ui_content_rect();
  std::optional<std::size_t> clicked;
  // Under the button column, which grows with the interface's scale; where
  // a short window leaves no room under it, beside the column's top.
  const float zoom = ui_zoom();
  float y = r.min_y + 352 * zoom, right = r.max_x - kLegendClearance;
  // At zoom 1 the column position needs 352 + 200 = 552 points of height. In a content area 540
  // high only 188 remain, so the stack moves up to 44 and shifts left by the strip's inset, one
  // button and 8 points.
  if (r.max_y - y < 200 * zoom) {
    y = r.min_y + 44 * zoom;
    right = r.max_x - kDrawerStripRightInset - (kDrawerStripButton + 8) * zoom;
  }
  for (std::size_t i = 0; i < toasts.size(); ++i) {
    const auto& toast = toasts[i];
    const float a = toast_fade(toast_age_seconds(toast, now), still);
    // The card's opacity follows the fade from 220 down; the clamp keeps the rounded value within
    // the eight bits it is cast to.
    CardFrame card = card_frame(dark, static_cast<std::uint8_t>(std::lround(std::clamp(220.0f * a, 0.0f, 255.0f))));
    card.stroke = premultiplied(toast_kind_colour(toast.kind, accent), a);
    const std::string id = "##toasts" + std::to_string(i);
    // Left of the colour bar, whose ticks and colours a toast would cover.
    if (begin_notice_area(id.c_str(), ImVec2(right, y), ImVec2(1, 0), card)) {
      const int grey = static_cast<int>(std::lround(235 * a));
      // The grey is already multiplied by `a`, in step with the premultiplied border, and its
      // alpha is scaled the same way.
      ui_sized_text(toast.text, 13, notice_rgba(grey, grey, grey, static_cast<int>(std::lround(255 * a))),
                    320 * zoom);
      if (ImGui::IsWindowHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) clicked = i;
      // The gap grows with the zoom like the starting position, keeping the stack's proportions.
      y += ImGui::GetWindowSize().y + 6 * zoom;
    }
    ImGui::End();
  }
  return clicked;
}

void show_warning_banners(std::span<const RecentAlert> banners, std::chrono::system_clock::time_point now) {
  if (banners.empty()) return;
  const bool still = ui_animations_off();
  double first_end = kBannerLifeSeconds;
  for (const auto& b : banners) first_end = std::min(first_end, kBannerLifeSeconds - banner_age_seconds(b.at, now));
  request_ui_frame_within(still ? first_end : 0.1);
  const UiRect r = ui_content_rect();
  float y = r.min_y + 8;
  // Below every pane's moment row that reaches under the stack (a row pushed
  // right of the pill, or a narrow pane's), as the toolkit drew them last
  // frame: the row's last buttons stay within reach while a warning shows.
  const float cx = (r.min_x + r.max_x) / 2;
  // The width has to be assumed before the banners are drawn. At zoom 1 this gives 292 to each
  // side, which matches the 560 passed for the text plus the card's margin of 12 left and right.
  float half = 584 * ui_zoom() / 2;
  for (std::size_t i = 0; i < banners.size(); ++i) {
    const std::string id = "##warning_banners" + std::to_string(i);
    // The lookup finds nothing for a banner slot that was never drawn, and a slot unused last
    // frame is skipped; otherwise a banner wider than assumed widens the range tested below.
    if (const ImGuiWindow* w = ImGui::FindWindowByName(id.c_str()); w && w->WasActive)
      half = std::max(half, w->Size.x / 2);
  }
  for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    if (!w->WasActive || !std::string_view(w->Name).starts_with("pane moments ")) continue;
    // Two horizontal ranges overlap when each starts before the other ends; rows that merely touch
    // the edge do not count. Taking the maximum clears the lowest such row: one at y 4 with height
    // 30 moves the start from 8 to 40 when the content begins at 0.
    if (w->Pos.x < cx + half && w->Pos.x + w->Size.x > cx - half) y = std::max(y, w->Pos.y + w->Size.y + 6);
  }
  for (std::size_t i = 0; i < banners.size(); ++i) {
    const auto& b = banners[i];
    const float a = banner_fade(banner_age_seconds(b.at, now), still);
    CardFrame card = card_frame(true, 255);
    card.fill = premultiplied(IM_COL32(150, 20, 20, 255), a);
    card.stroke = premultiplied(IM_COL32(255, 120, 120, 255), a);
    card.rounding = 6;
    card.margin = ImVec2(12, 6);
    const std::string id = "##warning_banners" + std::to_string(i);
    if (begin_notice_area(id.c_str(), ImVec2((r.min_x + r.max_x) / 2, y), ImVec2(0.5f, 0), card)) {
      const int white = static_cast<int>(std::lround(255 * a));
      ui_sized_text(b.text, 14, notice_rgba(white, white, white, white), 560);
      // `y` already includes the shift past the moment rows, so the whole stack moves down
      // together.
      y += ImGui::GetWindowSize().y + 4;
    }
    ImGui::End();
  }
}

ErrorChipOutcome show_error_chip(const ErrorChipState& chip, std::optional<float> error_line_top) {
  ErrorChipOutcome out;
  if (!chip.text) return out;
  request_ui_frame_within(0.5);
  const UiRect r = ui_content_rect();
  CardFrame card = card_frame(ui_style_is_dark(), 246);
  card.stroke = IM_COL32(184, 80, 80, 204);
  float bottom = r.max_y - 92;
  // The chip's lower edge is anchored, so the smaller y wins and the chip only ever moves up. With
  // the content ending at 800 the edge is at 708; an error line at 700 lifts it to 694 at zoom 1.
  if (error_line_top) bottom = std::min(bottom, *error_line_top - 6 * ui_zoom());
  if (begin_notice_area("##error_chip", ImVec2((r.min_x + r.max_x) / 2, bottom), ImVec2(0.5f, 1), card)) {
    // `words` affects the display alone. A click still copies `text`, which
    // apply_error_chip_outcome takes from the chip.
    ui_sized_text(chip.words.empty() ? *chip.text : chip.words, 13, IM_COL32(240, 150, 150, 255), 480);
    out.hovered = ImGui::IsItemHovered();
    out.clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    if (out.hovered) ImGui::SetTooltip("Click to copy");
  }
  ImGui::End();
  return out;
}

bool show_update_chip_body(std::string_view version, ImU32 accent, bool& dismissed) {
  ui_sized_text("Gustline " + std::string(version) + " is available", 13, accent | IM_COL32_A_MASK);
  ImGui::SameLine();
  const bool download = ui_button("Download");
  ImGui::SameLine();
  const std::string close = std::string(kNoticeCloseGlyph) + "##update_dismiss";
  if (ImGui::SmallButton(close.c_str())) dismissed = true;
  note_last_item("Dismiss until next launch");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Dismiss until next launch");
  return download;
}

bool show_update_chip(std::string_view version, ImU32 accent, bool& dismissed) {
  // The group makes text and buttons count as one item for whatever layout follows the call.
  ImGui::BeginGroup();
  const bool download = show_update_chip_body(version, accent, dismissed);
  ImGui::EndGroup();
  return download;
}

bool show_update_area(const std::optional<std::string>& newer, bool banners_showing, ImU32 accent, bool& dismissed) {
  if (!newer || dismissed || banners_showing) return false;
  const UiRect r = ui_content_rect();
  CardFrame card = card_frame(ui_style_is_dark(), 236);
  // Dims the accent to 80 percent per channel for the border: 200 becomes 160.
  const auto dim = [&](int shift) { return static_cast<int>(std::lround(notice_channel(accent, shift) * 0.8)); };
  card.stroke = notice_rgba(dim(IM_COL32_R_SHIFT), dim(IM_COL32_G_SHIFT), dim(IM_COL32_B_SHIFT), 204);
  bool download = false;
  if (begin_notice_area("##update_chip", ImVec2((r.min_x + r.max_x) / 2, r.min_y + 8), ImVec2(0.5f, 0), card))
    download = show_update_chip(*newer, accent, dismissed);
  ImGui::End();
  return download;
}

void paint_launch_sweep(double time, ImU32 accent, bool animations_off) {
  const UiRect r = ui_content_rect();
  const ImVec2 c((r.min_x + r.max_x) / 2, (r.min_y + r.max_y) / 2);
  // Half the diagonal is the distance from the centre to a corner, so the beam reaches the edge of
  // the content area at every angle.
  const float h = std::hypot(r.width(), r.height()) / 2;
  const auto figure = launch_sweep_figure(time, c, h, animations_off);
  if (!figure) return;
  request_ui_frame_within(0);
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  const auto with_alpha = [&](float a) {
    // The accent's own alpha is cleared before the new one is put in; ORing alone would keep its
    // old bits and the sweep could not fade.
    return (accent & ~IM_COL32_A_MASK) | (static_cast<ImU32>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255))
                                          << IM_COL32_A_SHIFT);
  };
  for (int i = 0; i < 3; ++i) dl->AddLine(c, figure->beam_ends[i], with_alpha(figure->beam_alpha[i]), 2);
  dl->AddCircle(c, figure->ring_radius, with_alpha(figure->ring_alpha), 0, 1);
}

bool show_settings_notices(const std::optional<std::string>& read_notice,
                           const std::optional<std::string>& save_failure) {
  // Nothing is opened when both texts are missing, so no empty card appears.
  if (!read_notice && !save_failure) return false;
  const UiRect r = ui_content_rect();
  CardFrame card = card_frame(true, 246);
  card.stroke = IM_COL32(236, 168, 64, 255);
  bool dismissed = false;
  // The pivot puts the lower edge 140 points above the bottom, so a second message makes the card
  // grow upward, away from the error chip's usual place below.
  if (begin_notice_area("##settings_notices", ImVec2((r.min_x + r.max_x) / 2, r.max_y - 140), ImVec2(0.5f, 1),
                        card)) {
    // A save failure has no dismiss button: it shows for as long as the caller passes it. Only the
    // read notice can be closed, and that is reported, not applied here.
    if (save_failure) ui_sized_text(*save_failure, 13, kSettingsNoticeText, 560);
    if (read_notice) {
      ui_sized_text(*read_notice, 13, kSettingsNoticeText, 560);
      ImGui::SameLine();
      const std::string close = std::string(kNoticeCloseGlyph) + "##settings_notice_dismiss";
      if (ImGui::SmallButton(close.c_str())) dismissed = true;
      note_last_item("Dismiss the settings notice");
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("Dismiss");
    }
  }
  ImGui::End();
  return dismissed;
}

ChipsOutcome draw_chips(NoticesState& notices, const ChipsView& view, double ui_time, ImU32 accent) {
  ChipsOutcome out;
  // The step comes first because it may arm or expire the chip; drawing before it would show an
  // outdated text for a frame. Step and apply get the same `ui_time`, so hovering restarts the 6 s
  // from this frame.
  if (error_chip_step(notices.error_chip, view.pane_error, ui_time))
    out.copy = apply_error_chip_outcome(notices.error_chip, show_error_chip(notices.error_chip, view.error_line_top), ui_time).copy;
  // The dismissal is written straight into `notices` and thus holds for later frames, whereas the
  // settings notice belongs to the caller and is only reported in `out`.
  out.download = show_update_area(view.newer, view.banners_showing, accent, notices.update_chip_dismissed);
  out.dismiss_settings_notice = show_settings_notices(view.read_notice, view.save_failure);
  paint_launch_sweep(ui_time, accent, ui_animations_off());
  return out;
}

NoticesOutcome draw_notices(std::span<const RecentAlert> banners, std::chrono::system_clock::time_point wall,
                            std::span<const StatusToast> toasts, Instant now, ImU32 accent, bool dark) {
  // Banners are measured against `wall` and toasts against `now`; the two lists are timed by
  // different clocks.
  show_warning_banners(banners, wall);
  return {show_toasts(toasts, now, accent, dark)};
}

}  // namespace gustline
