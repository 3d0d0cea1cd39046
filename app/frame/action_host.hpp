#pragma once
// The window's side of the actions: the toolkit's clipboard, the desktop's
// opener run off the frame, the warnings in view, the radar tasks and the 3D
// build on the record's runtime; archived volumes through the disk cache.

#include "app/actions/action_host.hpp"
#include "app/frame/palette_run.hpp"

namespace gustline {

struct App;

class FrameActionHost final : public ActionHost {
 public:
  explicit FrameActionHost(App& app) : app_(app) {}
  void copy_text(std::string text) override;
  void open_address(std::string address) override;
  void open_address_answered(std::string address,
                             std::shared_ptr<base::Channel<std::optional<std::string>>> answer) override;
  void refresh_visible_warnings() override;
  void start_newest_volume(std::size_t pane, std::string site, std::optional<std::string> known_key) override;
  void start_frame_list(std::size_t pane, std::string site, std::chrono::sys_days day) override;
  void start_archive_volume(std::size_t pane, std::string key, std::string site) override;
  void start_prefetch_volume(std::size_t pane, std::string key, std::string site) override;
  void start_live_stream(std::size_t pane, std::string site, radar_archive::SharedScan scan,
                         std::shared_ptr<LiveStreamCancel> cancel, std::uint64_t generation) override;
  void start_storm_cells(std::string site) override;
  void start_volume3d_build(radar_archive::SharedScan scan, ColorTable table,
                            std::shared_ptr<base::Channel<Volume3dBuilt>> job) override;

 private:
  App& app_;
};

}  // namespace gustline
