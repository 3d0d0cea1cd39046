#pragma once
// The mini loop's own state: open while its overlay switch is on, its own
// camera, and its own playback over the pane's loop, apart from the frame
// the main window shows (`position` counts from the loop's first frame and
// is 0 again after a close).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/platform/instant.hpp"

namespace gustline {

struct PaneCamera {
  double center_x = 0.5, center_y = 0.5, zoom = 8;
};

struct PaneScan;  // app/pane/pane_scan.hpp

// The playback besides its position: when it last stepped, the scan of the
// frame it shows (the pane's own entry when that is the frame), and what its
// radar layer was last built from (the scan and its radials, as a live volume
// grows in place).
struct MiniLoopPlayback {
  std::optional<Instant> stepped_at;
  std::shared_ptr<PaneScan> scan;
  std::weak_ptr<PaneScan> built_from;
  std::uint64_t built_radials = 0;
};

struct MiniLoopState {
  bool open = false;
  std::optional<PaneCamera> camera;
  std::size_t position = 0;
  MiniLoopPlayback playback;
};

}  // namespace gustline
