#pragma once
// What the actions ask of the window around the record: the clipboard, an
// outside program opening an address, the rebuild of the warnings in view
// and the radar tasks. The frame hands the real one; tests hand one that
// records, so every action is checked on a plain record without a window.

#include <cstddef>
#include <string>

namespace gustline {

class ActionHost {
 public:
  virtual ~ActionHost() = default;
  virtual void copy_text(std::string text) = 0;
  // Returns at once: the opener runs off the frame.
  virtual void open_address(std::string address) = 0;
  virtual void refresh_visible_warnings() = 0;
  // The newest volume of `site` for pane `pane`, fetched whole.
  virtual void start_newest_volume(std::size_t pane, std::string site) = 0;
};

}  // namespace gustline
