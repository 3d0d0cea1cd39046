#pragma once
// The short-lived messages over the map: status toasts (top right, 4 s, a
// click dismisses), warning banners (top centre, 45 s), the error chip (the
// active pane's error for 6 s, a click copies it), the update chip (a newer
// release until dismissed), the launch sweep, plus the load-state line and
// the slider binding for whole-number settings. Ages, fades, colours and
// the chip's arming are plain functions; the bodies return clicks.

#include <imgui.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/ui/notices/notice_state.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

struct RecentAlert;

inline constexpr double kBannerLifeSeconds = 45.0;
inline constexpr double kErrorChipSeconds = 6.0;

// Fades: full for the first 3 s of a toast, linear to 0 over its fourth;
// a banner full until 43 s, half at 44, gone at 45.
// With animations off (motion reduced) each stays full until it ends.
float toast_fade(float age_seconds, bool animations_off = false);
float banner_fade(double age_seconds, bool animations_off = false);
// Seconds since `at`, 0 for a clock that reads earlier.
double banner_age_seconds(std::chrono::system_clock::time_point at, std::chrono::system_clock::time_point now);
// Removes the banners 45 s old or older, keeping the order of the rest.
void expire_banners(std::vector<RecentAlert>& banners, std::chrono::system_clock::time_point now);

// A toast's border by kind (any unknown kind draws like Info).
ImU32 toast_kind_colour(ToastKind kind, ImU32 accent);
// `colour` with red, green and blue multiplied by `a` and rounded, alpha 255 a.
ImU32 premultiplied(ImU32 colour, float a);

// The toast stack at the top right; the index of the toast clicked, if any
// (the last one when several were).
std::optional<std::size_t> show_toasts(std::span<const StatusToast> toasts, Instant now, ImU32 accent, bool dark);
// Removes the clicked toast (the later ones move up).
void dismiss_toast(std::vector<StatusToast>& toasts, std::optional<std::size_t> clicked);

// The banner stack at the top centre.
void show_warning_banners(std::span<const RecentAlert> banners, std::chrono::system_clock::time_point now);

// The error chip's step before drawing: a pane error with a new text arms
// the chip at `t`; the chip goes after 6 s. True while it is shown.
bool error_chip_step(ErrorChipState& chip, const std::optional<std::string>& pane_error, double t);
struct ErrorChipOutcome {
  bool hovered = false;
  bool clicked = false;
};
// The chip at the bottom centre, 92 points up; only while it has a text.
ErrorChipOutcome show_error_chip(const ErrorChipState& chip);
// After the chip: hover keeps it, a click copies the text ("Error copied").
struct ErrorChipEffects {
  std::optional<std::string> copy;
};
ErrorChipEffects apply_error_chip_outcome(ErrorChipState& chip, const ErrorChipOutcome& out, double t);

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

// The launch sweep's figure at UI time `time` over a screen of centre `c`
// and half diagonal `h`: three beam segments and a ring; none after 1.4 s
// or with motion off.
struct SweepFigure {
  std::array<ImVec2, 3> beam_ends;
  std::array<float, 3> beam_alpha;  // 0..1
  float ring_radius = 0;
  float ring_alpha = 0;
};
std::optional<SweepFigure> launch_sweep_figure(double time, ImVec2 c, float h, bool animations_off);
void paint_launch_sweep(double time, ImU32 accent, bool animations_off);

// A source entry's last load for the load-state line.
struct LoadState {
  bool failed = false;
  std::optional<std::uint64_t> items;
};
// "failed" in (230, 130, 130), else "<n> items", else "loading…"; nothing
// for no state.
struct LoadStateText {
  std::string text;
  std::optional<ImU32> colour;
};
std::optional<LoadStateText> load_state_text(const std::optional<LoadState>& state);
void show_load_state_line(const std::optional<LoadState>& state);

// The value binding of a slider over a 32-bit unsigned setting: a write is
// clamped to 0..4294967295 and truncated toward zero (NaN stores 0); the
// value read back is returned.
double bind_u32_slider_value(std::uint32_t& setting, std::optional<double> write);

}  // namespace gustline
