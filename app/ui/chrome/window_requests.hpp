#pragma once
// What the drawn window chrome and the menu ask of the window shell: values
// the frame hands back, which the shell carries out after the frame.

#include <cstdint>
#include <optional>

namespace gustline {

enum class ResizeEdge : std::uint8_t { NorthWest, NorthEast, SouthWest, SouthEast, North, South, East, West };

struct WindowRequests {
  bool start_move = false;       // follow the pointer while the button is held
  std::optional<bool> maximise;  // maximised on or off
  bool minimise = false;
  bool close = false;
  bool quit = false;  // end the program as the close does, even with close-to-tray
  std::optional<ResizeEdge> resize;  // resize from that edge while the button is held
  bool screenshot = false;
  friend bool operator==(const WindowRequests&, const WindowRequests&) = default;
};

// Later requests of a frame join earlier ones.
inline void merge_window_requests(WindowRequests& into, const WindowRequests& more) {
  into.start_move = into.start_move || more.start_move;
  if (more.maximise) into.maximise = more.maximise;
  into.minimise = into.minimise || more.minimise;
  into.close = into.close || more.close;
  into.quit = into.quit || more.quit;
  if (more.resize) into.resize = more.resize;
  into.screenshot = into.screenshot || more.screenshot;
}

}  // namespace gustline
