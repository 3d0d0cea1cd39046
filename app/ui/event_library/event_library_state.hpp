#pragma once
// The "Event Library" window's own state.

namespace gustline {

struct EventLibraryState {
  bool open = false;
};

}  // namespace gustline
