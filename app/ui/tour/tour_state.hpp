#pragma once
// The guided tour's own state: open, its step, the baseline it waits to see
// changed and the anchors the chrome registered this frame.

#include <array>
#include <cstdint>
#include <optional>

namespace gustline {

// A screen rectangle the chrome registered this frame for the tour.
struct TourAnchor {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool operator==(const TourAnchor&) const = default;
};

// What the active pane showed when the tour's step began.
struct TourBaseline {
  std::int64_t time_position = 0;
  std::uint8_t moment = 0;
  bool storm_relative = false;
  std::uint8_t tilt = 0;
  bool live = false;
  bool operator==(const TourBaseline&) const = default;
};

struct TourState {
  bool open = false;
  std::uint64_t step = 0;
  std::optional<TourBaseline> baseline;  // none: taken anew next frame
  // Filled by the chrome as it draws: 0 the scrubber, 1 the product and tilt
  // rows, 2 the panel pill, 3 the right-edge buttons. Emptied every frame.
  std::array<std::optional<TourAnchor>, 4> anchors{};
};

// Restarts the tour at its first stop with no baseline (the first-run
// guide, the settings' request, the help page and the catalogue start it).
inline void start_tour(TourState& tour) {
  tour.open = true;
  tour.step = 0;
  tour.baseline.reset();
}

}  // namespace gustline
