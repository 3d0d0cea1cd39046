#pragma once
// The short-lived messages over the map: status toasts (top right, 4 s, a
// click dismisses), warning banners (top centre, 45 s), the error chip (the
// active pane's error for 6 s, a click copies it), the update chip (a newer
// release until dismissed), the launch sweep, plus the load-state line. The
// bodies draw from the record's lists as they stand and return clicks; the
// apply steps remove and copy.

#include <imgui.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "app/ui/notices/notices_view.hpp"

namespace gustline {

struct RecentAlert;

// What the banners and toasts of one frame answered.
struct NoticesOutcome {
  std::optional<std::size_t> toast_clicked;
};
// What the chips of one frame answered: the error text to copy, "Download"
// of the update chip.
struct ChipsOutcome {
  std::optional<std::string> copy;
  bool download = false;
  // The settings file's read notice was dismissed.
  bool dismiss_settings_notice = false;
};

// The toast stack at the top right; the index of the toast clicked, if any
// (the last one when several were).
std::optional<std::size_t> show_toasts(std::span<const StatusToast> toasts, Instant now, ImU32 accent, bool dark);

// The banner stack at the top centre.
void show_warning_banners(std::span<const RecentAlert> banners, std::chrono::system_clock::time_point now);

// The chip at the bottom centre, 92 points up; only while it has a text.
ErrorChipOutcome show_error_chip(const ErrorChipState& chip, std::optional<float> error_line_top = std::nullopt);

// The update chip's content: "Gustline {} is available", "Download" and the
// dismiss button, which sets `dismissed`; true when "Download" was clicked
// (the caller opens the release page).
bool show_update_chip_body(std::string_view version, ImU32 accent, bool& dismissed);
// The same laid out as one row.
bool show_update_chip(std::string_view version, ImU32 accent, bool& dismissed);
// The info chip: whatever body the frame hands it (the map tool's), laid out
// as one row; the body's answer comes back.
template <class InfoChipBody>
decltype(auto) show_info_chip(InfoChipBody&& body) {
  ImGui::BeginGroup();
  struct InfoChipRowEnd {
    ~InfoChipRowEnd() { ImGui::EndGroup(); }
  } row_end;
  return std::forward<InfoChipBody>(body)();
}
// The whole chip at the top centre when a newer version is known, it was
// not dismissed and no warning banner is up.
bool show_update_area(const std::optional<std::string>& newer, bool banners_showing, ImU32 accent, bool& dismissed);

// The settings file's notices at the bottom centre, above the error chip:
// how a damaged file was read (until dismissed: true when it was) and why
// the last save failed (while saves fail). Amber, (236, 168, 64) around
// text of (250, 214, 140).
bool show_settings_notices(const std::optional<std::string>& read_notice,
                           const std::optional<std::string>& save_failure);
inline constexpr ImU32 kSettingsNoticeText = IM_COL32(250, 214, 140, 255);

void paint_launch_sweep(double time, ImU32 accent, bool animations_off);

// The error chip, the update chip, the settings file's notices and the
// launch sweep; the error chip's own state steps and takes its click here.
ChipsOutcome draw_chips(NoticesState& notices, const ChipsView& view, double ui_time, ImU32 accent);
// Warning banners and toasts as the record holds them (expired just before).
NoticesOutcome draw_notices(std::span<const RecentAlert> banners, std::chrono::system_clock::time_point wall,
                            std::span<const StatusToast> toasts, Instant now, ImU32 accent, bool dark);

}  // namespace gustline
