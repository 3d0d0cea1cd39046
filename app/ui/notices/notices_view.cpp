/*
 * Works out, without drawing, what the short-lived messages over the map show: fades, colours, the
 * launch figure and what the chips stand on. The error chip is the part with memory:
 * error_chip_step runs before drawing and arms or expires it, then apply_error_chip_outcome feeds
 * the hover or click back into the same ErrorChipState. The rest keep nothing between calls and
 * take their ages and times from the caller.
 */
#include "app/ui/notices/notices_view.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/pane/frame_on_screen.hpp"

namespace gustline {

ImU32 notice_rgba(int r, int g, int b, int a) {
  return IM_COL32(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255), std::clamp(a, 0, 255));
}

int notice_channel(ImU32 c, int shift) {
  return static_cast<int>((c >> shift) & 0xFF);
}

float toast_fade(float age, bool animations_off) {
  if (animations_off) return age < kToastLifeSeconds ? 1.0f : 0.0f;
  return std::clamp(kToastLifeSeconds - age, 0.0f, 1.0f);
}

float banner_fade(double age, bool animations_off) {
  if (animations_off) return age < kBannerLifeSeconds ? 1.0f : 0.0f;
  // Halving the seconds left spreads the fade over the last two: at 44.5 s it is 0.5 * 0.5 = 0.25.
  return static_cast<float>(std::clamp((kBannerLifeSeconds - age) * 0.5, 0.0, 1.0));
}

double banner_age_seconds(std::chrono::system_clock::time_point at, std::chrono::system_clock::time_point now) {
  if (now <= at) return 0;
  return std::chrono::duration<double>(now - at).count();
}

ImU32 toast_kind_colour(ToastKind kind, ImU32 accent) {
  switch (kind) {
    case ToastKind::Success:
      return IM_COL32(61, 213, 107, 255);
    case ToastKind::Error:
      return IM_COL32(220, 90, 90, 255);
    case ToastKind::Warning:
      return IM_COL32(236, 168, 64, 255);
    case ToastKind::Info:
      break;
  }
  return accent | IM_COL32_A_MASK;
}

// The alpha of `c` itself is ignored: red 200 at a = 0.5 becomes 100, and the new alpha is 128,
// from 127.5 rounded.
ImU32 premultiplied(ImU32 c, float a) {
  const auto scale = [&](int v) { return static_cast<int>(std::lround(v * a)); };
  return notice_rgba(scale(notice_channel(c, IM_COL32_R_SHIFT)), scale(notice_channel(c, IM_COL32_G_SHIFT)),
                     scale(notice_channel(c, IM_COL32_B_SHIFT)), scale(255));
}

bool error_chip_step(ErrorChipState& chip, const std::optional<std::string>& pane_error, double t) {
  // `last_armed` outlives the text, so an error that stays in the pane compares equal after the
  // chip has gone and does not arm it again.
  if (pane_error && !pane_error->empty() && pane_error != chip.last_armed) {
    chip.text = *pane_error;
    chip.words = pane_error_words(*pane_error);
    chip.last_armed = *pane_error;
    chip.since = t;
  }
  if (!chip.text) return false;
  if (t - chip.since > kErrorChipSeconds) {
    chip.text.reset();
    return false;
  }
  return true;
}

ErrorChipEffects apply_error_chip_outcome(ErrorChipState& chip, const ErrorChipOutcome& out, double t) {
  ErrorChipEffects fx;
  if (!chip.text) return fx;
  if (out.hovered) chip.since = t;
  if (out.clicked) {
    fx.copy = std::move(*chip.text);
    // Moving the string out leaves the optional engaged; without the reset the chip would go on
    // showing.
    chip.text.reset();
  }
  return fx;
}

std::optional<SweepFigure> launch_sweep_figure(double time, ImVec2 c, float h, bool animations_off) {
  // The negated comparison makes a NaN time end the sweep too.
  if (animations_off || !(time <= 1.4)) return std::nullopt;
  const double u = time / 1.4;
  // Full until 0.7 s, then down to 0 at 1.4: at 1.05 s `u` is 0.75 and the fade 0.5.
  const double fade = std::clamp(1 - 2 * std::max(u - 0.5, 0.0), 0.0, 1.0);
  const double e = 1 - std::pow(1 - std::clamp(u, 0.0, 1.0), 3);
  // One whole turn from straight up, clockwise on screen because y grows downwards; `e` slows it,
  // with 0.875 of the turn done at half time.
  const double theta = 2 * std::numbers::pi * e - std::numbers::pi / 2;
  SweepFigure f;
  for (int i = 0; i < 3; ++i) {
    const double phi = 0.12 * i;
    f.beam_ends[i] = ImVec2(c.x + h * static_cast<float>(std::cos(theta - phi)),
                            c.y + h * static_cast<float>(std::sin(theta - phi)));
    f.beam_alpha[i] = static_cast<float>(std::min(255.0, 150 * fade / (1.6 * i + 1)) / 255.0);
  }
  f.ring_radius = static_cast<float>(e * h);
  f.ring_alpha = static_cast<float>(fade / 4);
  return f;
}

double bind_u32_slider_value(std::uint32_t& setting, std::optional<double> write) {
  if (write) {
    const double v = *write;
    if (!(v >= 0)) {
      setting = 0;  // below the range, and NaN, whose conversion is undefined
    } else if (v >= 4294967295.0) {
      setting = 4294967295u;
    } else {
      // In range here, so the cast is defined and drops the fraction: 2.9 stores 2.
      setting = static_cast<std::uint32_t>(v);
    }
  }
  return static_cast<double>(setting);
}

ChipsView chips_view(const AppMapState& map, const AppServices& services, const AppFeeds& feeds,
                     const AppSettings& settings) {
  ChipsView v;
  const Pane& pane = map.panes.at(map.active_pane);
  if (!pane.error.empty()) v.pane_error = pane.error;
  v.error_line_top = map.pane_error_line_top;
  if (const auto* n = std::get_if<release_status::Newer>(&services.release_check)) v.newer = n->tag;
  // Looks at whether the list is empty and not at ages, so expired alerts have to be removed
  // before this.
  v.banners_showing = !feeds.feeds.rules.recent_alerts.empty();
  v.read_notice = settings.settings_read_notice;
  v.save_failure = settings.settings_save_failure;
  return v;
}

}  // namespace gustline
