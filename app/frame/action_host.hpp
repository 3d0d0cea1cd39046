#pragma once
// The window's side of the actions: the toolkit's clipboard, the desktop's
// opener run off the frame, the warnings in view and the radar tasks on the
// record's runtime.

#include "app/actions/action_host.hpp"

namespace gustline {

struct App;

class FrameActionHost final : public ActionHost {
 public:
  explicit FrameActionHost(App& app) : app_(app) {}
  void copy_text(std::string text) override;
  void open_address(std::string address) override;
  void refresh_visible_warnings() override;
  void start_newest_volume(std::size_t pane, std::string site, std::optional<std::string> known_key) override;
  void start_frame_list(std::size_t pane, std::string site, std::chrono::sys_days day) override;
  void start_archive_volume(std::size_t pane, std::string key, std::string site) override;
  void start_prefetch_volume(std::size_t pane, std::string key, std::string site) override;

 private:
  App& app_;
};

}  // namespace gustline
