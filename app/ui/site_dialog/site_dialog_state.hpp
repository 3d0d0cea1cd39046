#pragma once
// The radar site dialog's own state, held as an optional in UiState: the
// dialog is open while it exists. Its list's filter text, order and sort key
// (0..3), and the keyboard's way in: the filter takes the keys when the
// dialog opens, Up and Down move the highlighted row, Enter picks it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace gustline {

struct SiteDialogState {
  std::string filter;
  bool reverse = false;
  std::uint8_t sort_key = 3;
  bool focus_filter = true;
  std::size_t highlight = 0;
  bool operator==(const SiteDialogState&) const = default;
};

}  // namespace gustline
