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
  // One-shot: the panel takes the keyboard (opened by a key, its rows are
  // worked with the arrows and Enter at once).
  bool focus_window = false;
  std::string search_text;
  // From a request for the search until its field has the keyboard: what is
  // typed meanwhile is the search's (held in `typed_ahead`, typed into the
  // field once it has the keys), never a shortcut's.
  bool awaiting_search = false;
  std::string typed_ahead;
  // An Enter pressed while awaiting: it runs the search once the field
  // holds the text typed ahead of it (pending from the frame that text was
  // typed in to the next).
  bool enter_typed_ahead = false;
  bool enter_pending = false;
  // The search opened a panel the user did not see: a command run from it
  // acts on the screen as it was before, where the panel was not in front.
  bool opened_for_search = false;
};

}  // namespace gustline
