#pragma once
// What the actions ask of the window around the record: the clipboard, an
// outside program opening an address, the rebuild of the warnings in view
// and the radar tasks. The frame hands the real one; tests hand one that
// records, so every action is checked on a plain record without a window.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace gustline {

class ActionHost {
 public:
  virtual ~ActionHost() = default;
  virtual void copy_text(std::string text) = 0;
  // Returns at once: the opener runs off the frame.
  virtual void open_address(std::string address) = 0;
  virtual void refresh_visible_warnings() = 0;
  // The newest volume of `site` for pane `pane`; none known: fetched whole.
  // Sites of the other networks go to their own task.
  virtual void start_newest_volume(std::size_t pane, std::string site, std::optional<std::string> known_key) = 0;
  // The archive keys of one UTC day.
  virtual void start_frame_list(std::size_t pane, std::string site, std::chrono::sys_days day) = 0;
  // One archived volume to show, or one fetched ahead for the loop.
  virtual void start_archive_volume(std::size_t pane, std::string key, std::string site) = 0;
  virtual void start_prefetch_volume(std::size_t pane, std::string key, std::string site) = 0;
};

}  // namespace gustline
