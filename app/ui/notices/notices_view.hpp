#pragma once
// What the short-lived messages over the map show and when: toast and
// banner ages and fades, the toast colours, the error chip's arming, the
// launch sweep's figure, the load-state line and the slider binding for
// whole-number settings. Plain functions; the bodies draw them.

#include <imgui.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "app/notify/toast.hpp"
#include "app/ui/notices/notices_state.hpp"
#include "app/ui/widgets/load_line.hpp"

namespace gustline {

struct AppFeeds;
struct AppMapState;
struct AppServices;
struct AppSettings;

inline constexpr double kBannerLifeSeconds = 45.0;
inline constexpr double kErrorChipSeconds = 6.0;

// Fades: full for the first 3 s of a toast, linear to 0 over its fourth;
// a banner full until 43 s, half at 44, gone at 45.
// With animations off (motion reduced) each stays full until it ends.
float toast_fade(float age_seconds, bool animations_off = false);
float banner_fade(double age_seconds, bool animations_off = false);
// Seconds since `at`, 0 for a clock that reads earlier.
double banner_age_seconds(std::chrono::system_clock::time_point at, std::chrono::system_clock::time_point now);

// A toast's border by kind (any unknown kind draws like Info).
ImU32 toast_kind_colour(ToastKind kind, ImU32 accent);
// `colour` with red, green and blue multiplied by `a` and rounded, alpha 255 a.
ImU32 premultiplied(ImU32 colour, float a);
// A colour of channels held to 0..255, and one channel of a colour.
ImU32 notice_rgba(int r, int g, int b, int a);
int notice_channel(ImU32 colour, int shift);

// The error chip's step before drawing: a pane error with a new text arms
// the chip at `t`; the chip goes after 6 s. True while it is shown.
bool error_chip_step(ErrorChipState& chip, const std::optional<std::string>& pane_error, double t);
struct ErrorChipOutcome {
  bool hovered = false;
  bool clicked = false;
};
// After the chip: hover keeps it, a click takes its text away to be copied.
struct ErrorChipEffects {
  std::optional<std::string> copy;
};
ErrorChipEffects apply_error_chip_outcome(ErrorChipState& chip, const ErrorChipOutcome& out, double t);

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

// The value binding of a slider over a 32-bit unsigned setting: a write is
// clamped to 0..4294967295 and truncated toward zero (NaN stores 0); the
// value read back is returned.
double bind_u32_slider_value(std::uint32_t& setting, std::optional<double> write);

// What the chips stand over: the active pane's error, a newer release,
// whether warning banners show, and the settings file's notices.
struct ChipsView {
  std::optional<std::string> pane_error;
  // The top of the pane's own error line: the chip stands above it, never
  // over the line it repeats.
  std::optional<float> error_line_top;
  std::optional<std::string> newer;
  bool banners_showing = false;
  std::optional<std::string> read_notice;
  std::optional<std::string> save_failure;
};
ChipsView chips_view(const AppMapState& map, const AppServices& services, const AppFeeds& feeds,
                     const AppSettings& settings);

}  // namespace gustline
