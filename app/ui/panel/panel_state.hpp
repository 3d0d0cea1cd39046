#pragma once
// The side panel's own state: whether it is open, what is typed in its
// search, and the one-shot request for keyboard focus on that field (F7, the
// pill's hint). Its Alerts tab is the AlertPanel overlay switch, a layer of
// the record.

#include <string>

namespace gustline {

struct PanelState {
  bool open = false;
  bool focus_search = false;
  std::string search_text;
};

}  // namespace gustline
