#pragma once
// What the mini loop shows: the pane it follows, the frames it cycles, the
// frame at its position and its title bar's text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace gustline {

struct AppMapState;
struct AppUi;
struct Pane;

// The mini loop's renderer view and radar-layer slot, apart from every
// pane's (a pane's are its index).
inline constexpr std::int32_t kMiniLoopView = 1 << 16;

// The frames the mini loop cycles: the pane's loop range when it is on, else
// the newest `live_loop_frames` (held to the live window's limits where read).
struct MiniLoopSpan {
  std::size_t first = 0, count = 0;
};
MiniLoopSpan mini_loop_span(const Pane& pane, std::uint64_t live_loop_frames);

// The pane the mini loop shows: the active one, or the last when the active
// index lies beyond the list.
std::size_t mini_loop_pane_index(const AppMapState& map);

// "KLOT REF 21:04Z": site, moment, scan time; a dash for what is missing.
std::string mini_loop_title(const Pane& pane);

struct MiniLoopView {
  std::size_t pane = 0;
  std::string title;
};
// None while the window is shut or there is no pane.
std::optional<MiniLoopView> mini_loop_view(const AppMapState& map, const AppUi& ui);

}  // namespace gustline
