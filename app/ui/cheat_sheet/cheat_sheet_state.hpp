#pragma once
// The keyboard cheat sheet's own state: open, and the UI time its fade
// began (none while it is shut). It writes nothing of the record: the frame
// opens it from the key bindings and closes it by its own close rule.

#include <optional>

namespace gustline {

struct CheatSheetState {
  bool open = false;
  std::optional<double> opened_at;
};

}  // namespace gustline
