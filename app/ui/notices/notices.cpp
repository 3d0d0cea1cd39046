/*
 * Draws toasts, warning banners and chips as small ImGui windows over the map, plus a launch sweep
 * on the foreground, with ages, fades and colours worked out by plain functions that take the time
 * as an argument. The drawing functions leave the lists they get untouched and hand back clicks,
 * which the caller applies afterwards, so nothing is erased while it is iterated. The error chip
 * needs a fixed order: step, draw, then apply the outcome. Whatever fades or times out asks for
 * its own next frame.
 */
#include "app/ui/notices/notices.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/alerts/rules.hpp"
#include "app/pane/overlays/legend.hpp"
#include "app/ui/drawer/tool_window.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

constexpr const char* kNoticeCloseGlyph = "\xee\x93\xb6";  // U+E4F6

// Clamps before packing: IM_COL32 shifts and ORs its arguments, so a value above 255 or below 0
// would spill into the neighbouring channels.
ImU32 notice_rgba(int r, int g, int b, int a) {
  return IM_COL32(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255), std::clamp(a, 0, 255));
}

int notice_channel(ImU32 c, int shift) {
  return static_cast<int>((c >> shift) & 0xFF);
}

// A floating area with the card look and `stroke` at `pos` with `pivot`.
bool begin_notice_area(const char* id, ImVec2 pos, ImVec2 pivot, const CardFrame& card) {
  ImGui::SetNextWindowPos(pos, ImGuiCond_Always, pivot);
  push_card_frame(card);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoFocusOnAppearing;
  // The result says only whether to draw the contents; ImGui wants End after Begin either way, so
  // callers close the window outside their if.
  const bool shown = ImGui::Begin(id, nullptr, flags);
  // Notices float over every window: one the user just clicked (an open
  // dialog's button) would otherwise cover the answer to that click.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  pop_card_frame();
  return shown;
}

}  // namespace

// Without animations the fade becomes a step from 1 to 0 at the end of the toast's life. Otherwise
// the seconds left serve as the opacity, so a toast with 0.25 s to go is drawn at 0.25.
float toast_fade(float age, bool animations_off) {
  if (animations_off) return age < kToastLifeSeconds ? 1.0f : 0.0f;
  return std::clamp(kToastLifeSeconds - age, 0.0f, 1.0f);
}

// The factor 0.5 spreads the fade over the last two seconds: at 43.5 s, 1.5 s remain and the
// result is 0.75. The clamp holds younger banners at 1 and older ones at 0.
float banner_fade(double age, bool animations_off) {
  if (animations_off) return age < kBannerLifeSeconds ? 1.0f : 0.0f;
  return static_cast<float>(std::clamp((kBannerLifeSeconds - age) * 0.5, 0.0, 1.0));
}

// These are wall-clock times, so the clock can be set back while a banner is up. It then counts as
// new instead of getting a negative age.
double banner_age_seconds(std::chrono::system_clock::time_point at, std::chrono::system_clock::time_point now) {
  if (now <= at) return 0;
  return std::chrono::duration<double>(now - at).count();
}

void expire_banners(std::vector<RecentAlert>& banners, std::chrono::system_clock::time_point now) {
  // The test is the exact counterpart of the strict < in banner_fade: a banner is removed at the
  // age where its opacity reaches 0.
  std::erase_if(banners, [&](const RecentAlert& b) { return banner_age_seconds(b.at, now) >= kBannerLifeSeconds; });
}

ImU32 toast_kind_colour(ToastKind kind, ImU32 accent) {
  switch (kind) {
    case ToastKind::Success:
      return IM_COL32(61, 213, 107, 255);
    case ToastKind::Error:
      return IM_COL32(220, 90, 90, 255);
    case ToastKind::Info:
      break;
  }
  // Info and values outside the enum end here. The alpha bits are forced on, so a translucent
  // accent still gives an opaque colour for premultiplied to fade.
  return accent | IM_COL32_A_MASK;
}

// The alpha of `c` is ignored and replaced by 255 a. For example (150, 20, 20) at 0.5 becomes (75,
// 10, 10) with alpha 128, as 127.5 rounds away from zero.
ImU32 premultiplied(ImU32 c, float a) {
  const auto scale = [&](int v) { return static_cast<int>(std::lround(v * a)); };
  return notice_rgba(scale(notice_channel(c, IM_COL32_R_SHIFT)), scale(notice_channel(c, IM_COL32_G_SHIFT)),
                     scale(notice_channel(c, IM_COL32_B_SHIFT)), scale(255));
}

std::optional<std::size_t> show_toasts(std::span<const StatusToast> toasts, Instant now, ImU32 accent, bool dark) {
  if (toasts.empty()) return std::nullopt;
  // A fade is drawn ten times a second; standing still, the stack needs a
  // frame only when its first toast ends.
  const bool still = ui_animations_off();
  // Starts from a whole life, the longest possible wait, and shrinks to the time left for the
  // oldest toast.
  double first_end = kToastLifeSeconds;
  for (const auto& toast : toasts)
    first_end = std::min<double>(first_end, kToastLifeSeconds - toast_age_seconds(toast, now));
  request_ui_frame_within(still ? first_end : 0.1);
  const UiRect r = ui_content_rect();
  std::optional<std::size_t> clicked;
  float y = r.min_y + 352;
  for (std::size_t i = 0; i < toasts.size(); ++i) {
    const auto& toast = toasts[i];
    const float a = toast_fade(toast_age_seconds(toast, now), still);
    CardFrame card = card_frame(dark, static_cast<std::uint8_t>(std::lround(std::clamp(220.0f * a, 0.0f, 255.0f))));
    card.stroke = premultiplied(toast_kind_colour(toast.kind, accent), a);
    // The id follows the position in the stack, not the toast: after a removal the next toast
    // takes over the window of the one that went.
    const std::string id = "##toasts" + std::to_string(i);
    // Left of the colour bar, whose ticks and colours a toast would cover.
    if (begin_notice_area(id.c_str(), ImVec2(r.max_x - kLegendClearance, y), ImVec2(1, 0), card)) {
      const int grey = static_cast<int>(std::lround(235 * a));
      ui_sized_text(toast.text, 13, notice_rgba(grey, grey, grey, static_cast<int>(std::lround(255 * a))), 320);
      // Only the index is noted here. With several hits the later toast overwrites the earlier
      // one, and the erasing waits for dismiss_toast, so the loop's indices stay valid.
      if (ImGui::IsWindowHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) clicked = i;
      // The next toast starts below this one's measured height, so wrapped texts of different
      // lengths do not overlap.
      y += ImGui::GetWindowSize().y + 6;
    }
    ImGui::End();
  }
  return clicked;
}

void dismiss_toast(std::vector<StatusToast>& toasts, std::optional<std::size_t> clicked) {
  // The index was taken while drawing; the bounds check makes a stale one harmless if the list has
  // shrunk since.
  if (clicked && *clicked < toasts.size()) toasts.erase(toasts.begin() + static_cast<std::ptrdiff_t>(*clicked));
}

void show_warning_banners(std::span<const RecentAlert> banners, std::chrono::system_clock::time_point now) {
  if (banners.empty()) return;
  const bool still = ui_animations_off();
  double first_end = kBannerLifeSeconds;
  for (const auto& b : banners) first_end = std::min(first_end, kBannerLifeSeconds - banner_age_seconds(b.at, now));
  request_ui_frame_within(still ? first_end : 0.1);
  const UiRect r = ui_content_rect();
  float y = r.min_y + 8;
  for (std::size_t i = 0; i < banners.size(); ++i) {
    const auto& b = banners[i];
    const float a = banner_fade(banner_age_seconds(b.at, now), still);
    CardFrame card = card_frame(true, 255);
    // Fill, border and text are all scaled by the same `a`, so the banner fades as one piece.
    card.fill = premultiplied(IM_COL32(150, 20, 20, 255), a);
    card.stroke = premultiplied(IM_COL32(255, 120, 120, 255), a);
    card.rounding = 6;
    card.margin = ImVec2(12, 6);
    const std::string id = "##warning_banners" + std::to_string(i);
    if (begin_notice_area(id.c_str(), ImVec2((r.min_x + r.max_x) / 2, y), ImVec2(0.5f, 0), card)) {
      const int white = static_cast<int>(std::lround(255 * a));
      ui_sized_text(b.text, 14, notice_rgba(white, white, white, white), 560);
      y += ImGui::GetWindowSize().y + 4;
    }
    ImGui::End();
  }
}

bool error_chip_step(ErrorChipState& chip, const std::optional<std::string>& pane_error, double t) {
  // An empty text never arms the chip. `last_armed` is kept when the pane's error clears, so the
  // same text coming back later does not arm it either; a different one replaces the text at once
  // and restarts the time.
  if (pane_error && !pane_error->empty() && pane_error != chip.last_armed) {
    chip.text = *pane_error;
    chip.last_armed = *pane_error;
    chip.since = t;
  }
  if (!chip.text) return false;
  // The comparison is strict, so the chip still shows at exactly 6 s. Only `text` is dropped;
  // `last_armed` must stay, or the unchanged pane error would arm the chip again on the next
  // frame.
  if (t - chip.since > kErrorChipSeconds) {
    chip.text.reset();
    return false;
  }
  return true;
}

ErrorChipOutcome show_error_chip(const ErrorChipState& chip) {
  ErrorChipOutcome out;
  if (!chip.text) return out;
  // Nothing on the chip moves, but its timeout is noticed only when a frame runs; two frames a
  // second keep it from lingering long after its time.
  request_ui_frame_within(0.5);
  const UiRect r = ui_content_rect();
  CardFrame card = card_frame(ui_style_is_dark(), 246);
  card.stroke = IM_COL32(184, 80, 80, 204);
  if (begin_notice_area("##error_chip", ImVec2((r.min_x + r.max_x) / 2, r.max_y - 92), ImVec2(0.5f, 1), card)) {
    ui_sized_text(*chip.text, 13, IM_COL32(240, 150, 150, 255), 480);
    out.hovered = ImGui::IsItemHovered();
    out.clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    if (out.hovered) ImGui::SetTooltip("Click to copy");
  }
  ImGui::End();
  return out;
}

ErrorChipEffects apply_error_chip_outcome(ErrorChipState& chip, const ErrorChipOutcome& out, double t) {
  ErrorChipEffects fx;
  if (!chip.text) return fx;
  // Restarting the time on every hovered frame gives the reader the full 6 s again after the
  // pointer leaves.
  if (out.hovered) chip.since = t;
  if (out.clicked) {
    // Moving the string out leaves the optional engaged with an unspecified value, so the reset is
    // what actually hides the chip.
    fx.copy = std::move(*chip.text);
    chip.text.reset();
  }
  return fx;
}

bool show_update_chip_body(std::string_view version, ImU32 accent, bool& dismissed) {
  ui_sized_text("Gustline " + std::string(version) + " is available", 13, accent | IM_COL32_A_MASK);
  ImGui::SameLine();
  const bool download = ui_button("Download");
  ImGui::SameLine();
  const std::string close = std::string(kNoticeCloseGlyph) + "##update_dismiss";
  // The flag is only ever raised, never cleared, so the caller's variable has to outlive the frame
  // for the dismissal to last.
  if (ImGui::SmallButton(close.c_str())) dismissed = true;
  note_last_item("Dismiss until next launch");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Dismiss until next launch");
  return download;
}

bool show_update_chip(std::string_view version, ImU32 accent, bool& dismissed) {
  ImGui::BeginGroup();
  const bool download = show_update_chip_body(version, accent, dismissed);
  ImGui::EndGroup();
  return download;
}

bool show_update_area(const std::optional<std::string>& newer, bool banners_showing, ImU32 accent, bool& dismissed) {
  // The chip and the first banner share the same spot at the top centre, so the chip gives way
  // while a banner is up and returns afterwards unless dismissed.
  if (!newer || dismissed || banners_showing) return false;
  const UiRect r = ui_content_rect();
  CardFrame card = card_frame(ui_style_is_dark(), 236);
  const auto dim = [&](int shift) { return static_cast<int>(std::lround(notice_channel(accent, shift) * 0.8)); };
  card.stroke = notice_rgba(dim(IM_COL32_R_SHIFT), dim(IM_COL32_G_SHIFT), dim(IM_COL32_B_SHIFT), 204);
  bool download = false;
  if (begin_notice_area("##update_chip", ImVec2((r.min_x + r.max_x) / 2, r.min_y + 8), ImVec2(0.5f, 0), card))
    download = show_update_chip(*newer, accent, dismissed);
  ImGui::End();
  return download;
}

std::optional<SweepFigure> launch_sweep_figure(double time, ImVec2 c, float h, bool animations_off) {
  // Written as a negated <= so that a NaN time also yields no figure.
  if (animations_off || !(time <= 1.4)) return std::nullopt;
  const double u = time / 1.4;
  // Full until halfway, then linear to 0: at 1.05 s, u is 0.75 and the fade is 0.5.
  const double fade = std::clamp(1 - 2 * std::max(u - 0.5, 0.0), 0.0, 1.0);
  // Cubic ease-out: the sweep starts fast and settles. At 0.7 s, u is 0.5 and e is 0.875, so the
  // beam has made seven eighths of its turn and the ring has reached 0.875 h.
  const double e = 1 - std::pow(1 - std::clamp(u, 0.0, 1.0), 3);
  // Screen y grows downward, so starting at minus a quarter turn points the beam up, and a growing
  // angle turns it clockwise.
  const double theta = 2 * std::numbers::pi * e - std::numbers::pi / 2;
  SweepFigure f;
  for (int i = 0; i < 3; ++i) {
    // Each further segment trails the leading one by 0.12 rad and is fainter: before the fade the
    // alphas are 150, about 58 and about 36 out of 255.
    const double phi = 0.12 * i;
    f.beam_ends[i] = ImVec2(c.x + h * static_cast<float>(std::cos(theta - phi)),
                            c.y + h * static_cast<float>(std::sin(theta - phi)));
    f.beam_alpha[i] = static_cast<float>(std::min(255.0, 150 * fade / (1.6 * i + 1)) / 255.0);
  }
  f.ring_radius = static_cast<float>(e * h);
  f.ring_alpha = static_cast<float>(fade / 4);
  return f;
}

void paint_launch_sweep(double time, ImU32 accent, bool animations_off) {
  const UiRect r = ui_content_rect();
  const ImVec2 c((r.min_x + r.max_x) / 2, (r.min_y + r.max_y) / 2);
  const float h = std::hypot(r.width(), r.height()) / 2;
  const auto figure = launch_sweep_figure(time, c, h, animations_off);
  if (!figure) return;
  // Placed after the early return, so continuous redrawing stops by itself once the sweep is over.
  request_ui_frame_within(0);
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  const auto with_alpha = [&](float a) {
    return (accent & ~IM_COL32_A_MASK) | (static_cast<ImU32>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255))
                                          << IM_COL32_A_SHIFT);
  };
  for (int i = 0; i < 3; ++i) dl->AddLine(c, figure->beam_ends[i], with_alpha(figure->beam_alpha[i]), 2);
  dl->AddCircle(c, figure->ring_radius, with_alpha(figure->ring_alpha), 0, 1);
}

std::optional<LoadStateText> load_state_text(const std::optional<LoadState>& state) {
  if (!state) return std::nullopt;
  // A failure wins over an item count, so a count left from an earlier load cannot hide it.
  // Neither of the two means the load is still running.
  if (state->failed) return LoadStateText{"failed", IM_COL32(230, 130, 130, 255)};
  if (state->items) return LoadStateText{std::to_string(*state->items) + " items", std::nullopt};
  return LoadStateText{"loading\u2026", std::nullopt};
}

void show_load_state_line(const std::optional<LoadState>& state) {
  const auto line = load_state_text(state);
  if (!line) return;
  if (line->colour) ImGui::PushStyleColor(ImGuiCol_Text, *line->colour);
  ImGui::TextUnformatted(line->text.c_str());
  // The pop repeats the push's condition to keep ImGui's colour stack balanced.
  if (line->colour) ImGui::PopStyleColor();
  note_last_item(line->text);
}

double bind_u32_slider_value(std::uint32_t& setting, std::optional<double> write) {
  if (write) {
    const double v = *write;
    // The range is checked before the cast because converting an out-of-range double to an integer
    // is undefined. So -3 stores 0, 7.9 stores 7 and 5e9 stores 4294967295.
    if (!(v >= 0)) {
      setting = 0;  // below the range, and NaN, whose conversion is undefined
    } else if (v >= 4294967295.0) {
      setting = 4294967295u;
    } else {
      setting = static_cast<std::uint32_t>(v);
    }
  }
  return static_cast<double>(setting);
}

}  // namespace gustline
