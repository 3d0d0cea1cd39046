/*
 * Works out, without changing any state, which pane the mini loop follows, which of its frames it
 * runs through and what its title says. The playback step uses the span and the pane index; the
 * window is drawn from `mini_loop_view`.
 */
#include "app/ui/mini_loop/mini_loop_view.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/chrono.h>
#include <fmt/core.h>

#include "app/pane/pane_scan.hpp"
#include "app/render/timeline.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/mini_loop/mini_loop_state.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

MiniLoopSpan mini_loop_span(const Pane& pane, std::uint64_t live_loop_frames) {
  const std::size_t n = pane.frame_keys.size();
  if (n == 0) return {};
  if (pane.loop_range_on) {
    // The end is clamped first and the start to it, so the span holds at least one frame: of 10
    // frames, a range of 8 to 20 gives {8, 2}.
    const std::size_t hi = std::min(pane.loop_end, n - 1);
    const std::size_t lo = std::min(pane.loop_start, hi);
    return {lo, hi - lo + 1};
  }
  const auto window = static_cast<std::size_t>(live_loop_window(live_loop_frames));
  const std::size_t count = std::min(n, window);
  // The newest frames are at the end: 30 frames and a window of 12 give {18, 12}.
  return {n - count, count};
}

std::size_t mini_loop_pane_index(const AppMapState& app) {
  // Without panes the 0 is no valid index, so callers check for that first.
  return app.panes.empty() ? 0 : std::min(app.active_pane, app.panes.size() - 1);
}

std::string mini_loop_title(const Pane& pane) {
  const std::string site = pane.site ? *pane.site : "—";
  const std::string_view moment = dezova::moment_label(pane.product);
  std::string time = "—";
  if (pane.scan && pane.scan->scan && pane.scan->scan->volume_time)
    time = fmt::format("{:%H:%M}Z", std::chrono::floor<std::chrono::minutes>(*pane.scan->scan->volume_time));
  return fmt::format("{} {} {}", site, moment, time);
}

std::optional<MiniLoopView> mini_loop_view(const AppMapState& app, const AppUi& ui) {
  if (!ui.ui->mini_loop->open || app.panes.empty()) return std::nullopt;
  const std::size_t index = mini_loop_pane_index(app);
  return MiniLoopView{index, mini_loop_title(app.panes[index])};
}

}  // namespace gustline
