#pragma once
// The first-run guide's own state: open, the search and its highlighted row,
// the running lookup of the user's position (a receiver on a local gpsd;
// dropping it shuts its socket) and whether no gpsd answered.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/platform/gps.hpp"
#include "app/settings/enums.hpp"

namespace gustline {

inline constexpr const char* kWelcomeTitle = "Welcome to Gustline";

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

// The open flag of `WindowKind::Setup` (none for another kind): every way
// that opens a window by its kind sets it.
inline bool* window_flag(FirstRunState& s, WindowKind kind) {
  return kind == WindowKind::Setup ? &s.open : nullptr;
}

}  // namespace gustline
