#pragma once
// What the actions ask of the window around the record: the clipboard, an
// outside program opening an address, the rebuild of the warnings in view,
// the radar tasks and the 3D view's volume build. The frame hands the real one; tests hand one that
// records, so every action is checked on a plain record without a window.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/render/colormap.hpp"
#include "app/render/volume3d.hpp"
#include "base/channel.hpp"
#include "radar-archive/scan.hpp"

namespace gustline {

class LiveStreamCancel;

class ActionHost {
 public:
  virtual ~ActionHost() = default;
  virtual void copy_text(std::string text) = 0;
  // Returns at once: the opener runs off the frame.
  virtual void open_address(std::string address) = 0;
  // The same for a caller that says the outcome itself: `answer` gets none
  // once the desktop took the address, else why it did not (no toast).
  virtual void open_address_answered(std::string address,
                                     std::shared_ptr<base::Channel<std::optional<std::string>>> answer) = 0;
  virtual void refresh_visible_warnings() = 0;
  // The newest volume of `site` for pane `pane`; none known: fetched whole.
  // Sites of the other networks go to their own task.
  virtual void start_newest_volume(std::size_t pane, std::string site, std::optional<std::string> known_key) = 0;
  // The archive keys of one UTC day.
  virtual void start_frame_list(std::size_t pane, std::string site, std::chrono::sys_days day) = 0;
  // One archived volume to show, or one fetched ahead for the loop.
  virtual void start_archive_volume(std::size_t pane, std::string key, std::string site) = 0;
  virtual void start_prefetch_volume(std::size_t pane, std::string key, std::string site) = 0;
  // The live stream of `site` for pane `pane`, growing `scan`; it runs while
  // `cancel` stands at `generation`.
  virtual void start_live_stream(std::size_t pane, std::string site, radar_archive::SharedScan scan,
                                 std::shared_ptr<LiveStreamCancel> cancel, std::uint64_t generation) = 0;
  // The storm-cell table of a radar site, answered on the layer channel.
  virtual void start_storm_cells(std::string site) = 0;
  // The reflectivity sweeps of `scan` as the 3D view's texture coloured by
  // `table`, answered on `job`, which closes without an answer when the build
  // fails.
  virtual void start_volume3d_build(radar_archive::SharedScan scan, ColorTable table,
                                    std::shared_ptr<base::Channel<Volume3dBuilt>> job) = 0;
};

}  // namespace gustline
