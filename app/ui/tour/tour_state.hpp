#pragma once
// The guided tour's own state: open, its step, the baseline it waits to see
// changed and the anchors the chrome registered this frame.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "app/settings/enums.hpp"
#include "app/ui/widgets/tour_anchor.hpp"
#include "dezova/radar/moment.hpp"

namespace gustline {

// What the active pane showed when the tour's step began.
struct TourBaseline {
  std::int64_t time_position = 0;
  dezova::Moment moment = dezova::Moment::Reflectivity;
  bool storm_relative = false;
  std::uint8_t tilt = 0;
  bool live = false;
  bool operator==(const TourBaseline&) const = default;
};

struct TourState {
  bool open = false;
  std::uint64_t step = 0;
  std::optional<TourBaseline> baseline;  // none: taken anew next frame
  // Filled from what the chrome and the panel drew: 0 the scrubber, 1 the
  // product and tilt rows, 2 the panel pill (and the panel while it shows),
  // 3 the right-edge buttons. Emptied every frame.
  std::array<std::optional<TourAnchor>, 4> anchors{};
  // The side panel was drawn in the frame the anchors come from: the third
  // stop then speaks of the panel on screen rather than of the pill alone.
  bool panel_drawn = false;
  // How the card and its spotlight stood in the last frame drawn: the card
  // settles over a few frames (a stop's panel scrolls to its rows, the card
  // fits its text), and while it moves the next frame must follow.
  struct Shown {
    std::size_t index = 0;
    TourAnchor card, content;
    std::optional<TourAnchor> target;
    bool operator==(const Shown&) const = default;
  };
  std::optional<Shown> shown;
};

// Grows stop `step`'s anchor to take in `r` too (a stop can describe
// controls of two windows, the moment row and the panel's tilt row).
inline void add_tour_anchor(TourState& tour, std::size_t step, const TourAnchor& r) {
  if (step >= tour.anchors.size()) return;
  auto& a = tour.anchors[step];
  if (!a) {
    a = r;
    return;
  }
  a = TourAnchor{std::min(a->min_x, r.min_x), std::min(a->min_y, r.min_y), std::max(a->max_x, r.max_x),
                 std::max(a->max_y, r.max_y)};
}

// Restarts the tour at its first stop with no baseline (the first-run
// guide, the settings' request, the help page and the catalogue start it).
inline void start_tour(TourState& tour) {
  tour.open = true;
  tour.step = 0;
  tour.baseline.reset();
}

// The open flag of `WindowKind::Tour` (none for another kind): every way that
// opens a window by its kind sets it.
inline bool* window_flag(TourState& s, WindowKind kind) {
  return kind == WindowKind::Tour ? &s.open : nullptr;
}

}  // namespace gustline
