#pragma once
// The side drawer's and the popovers' bookkeeping, held by the record and
// lent to every window that docks in the drawer or opens next to the
// pointer. Plain data: the functions that move it are beside it in
// app/ui/widgets (drawer, popover).

#include <cstdint>
#include <string>
#include <vector>

namespace gustline {

// The windows the drawer holds: `stack` in first-shown order (the last is
// drawn), `requested` the titles asked for since frame `frame_nr` began.
// A title is in `stack` at most once, and only while its owner keeps asking:
// a frame in which nobody asked empties it.
struct DrawerState {
  std::vector<std::string> stack;
  std::vector<std::string> requested;
  std::uint64_t frame_nr = 0;
  double opened_at = 0;  // UI clock, seconds: the drawer went from empty to one window
  bool quick_settings = false;
  // Escape asked the top window to close (as its Close or Back would); its
  // next call takes it.
  bool close_top = false;
  // The panel was asked for in front of the pages: every page closes at its
  // next call, until a frame ends with none left.
  bool close_all = false;
};

// One popover remembered while its owner keeps calling: where it opened
// (points) and when (UI clock, seconds).
struct PopoverEntry {
  std::string key;
  float pos_x = 0, pos_y = 0;
  double opened_at = 0;
};

struct PopoverState {
  std::vector<PopoverEntry> entries;  // at most one per key, first-shown order
  std::vector<std::string> requested;
  std::uint64_t frame_nr = 0;
  // Escape asked the newest popover to close; its next call takes it.
  bool close_front = false;
};

}  // namespace gustline
