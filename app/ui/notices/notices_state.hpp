#pragma once
// The notices' own state: the error chip and the update chip's dismissal
// for this run. (The toasts and banners themselves are the record's: the
// tasks and the alert rules append them.)

#include <optional>
#include <string>

namespace gustline {

// The error the chip shows and when it was armed or last hovered (UI clock,
// seconds). `last_armed` is the text it last took from the pane: a pane
// error that stays is not shown again once its chip went (clicked or timed
// out); only a new text arms the chip.
struct ErrorChipState {
  std::optional<std::string> text;  // the error as it came: what a click copies
  std::string words;                // what the chip reads

  double since = 0;
  std::optional<std::string> last_armed;
};

struct NoticesState {
  ErrorChipState error_chip;
  bool update_chip_dismissed = false;
};

}  // namespace gustline
