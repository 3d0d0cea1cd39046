#pragma once
// What the toolkit drew in the frame shown last, kept to tell whether a new
// frame draws anything else: an idle frame that draws the same lists and no
// pane layer that changed need not be drawn and shown at all.

#include <cstddef>
#include <vector>

struct ImDrawData;

namespace gustline {

class DrawnFrame {
 public:
  // True when `data` draws exactly what the kept frame drew; the data handed
  // to draw callbacks (the panes' paints, new every frame) does not count.
  // Keeps `data` for the next call either way.
  bool same_as_last(const ImDrawData& data);
  // The next frame counts as new (an expose, a lost buffer).
  void forget();

 private:
  std::vector<std::byte> last_;
  std::vector<std::byte> next_;
};

}  // namespace gustline
