#pragma once
// The notices' and guides' own state held by the record: the error chip,
// the update chip's dismissal, the guided tour and the first-run guide.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/platform/gps.hpp"

namespace gustline {

// The error the chip shows and when it was armed or last hovered (UI clock,
// seconds). `last_armed` is the text it last took from the pane: a pane
// error that stays is not shown again once its chip went (clicked or timed
// out); only a new text arms the chip.
struct ErrorChipState {
  std::optional<std::string> text;
  double since = 0;
  std::optional<std::string> last_armed;
};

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

struct FirstRunState {
  std::optional<GpsReceiver> fix;
  std::string query;
  // The search takes the keys when the guide shows; Up and Down move the
  // highlighted radar, Enter opens it.
  bool focus_search = true;
  std::size_t highlight = 0;
  bool open = false;
  bool no_gpsd = false;
  std::uint16_t gpsd_port = kGpsdPort;  // another port only in tests
};

// Shows the guide again: its search emptied, a running lookup released.
inline void restart_first_run(FirstRunState& state) {
  state.open = true;
  state.query.clear();
  state.focus_search = true;
  state.highlight = 0;
  state.fix.reset();
  state.no_gpsd = false;
}

}  // namespace gustline
