#pragma once
// The "Startup & offline" body of the panel's Map section: "Save as startup
// view" with its "Starts at" row, and the offline pack of the view (its size,
// what goes in, the download and its progress). The body edits nothing; it
// reports what the user asked for.

#include <cstdint>
#include <optional>
#include <string>

namespace gustline {

// Past this the pack is refused (80,000 tiles at 25 kB).
inline constexpr double kMaxPackMegabytes = 2000;

struct StartupPackView {
  std::optional<std::string> start_site;  // the saved startup view's site
  std::optional<std::string> pane_site;  // the active pane's site, saved by the button
  // The pack of the view, as the panel counted it before the body runs.
  bool packable = false;
  std::uint64_t tiles = 0;
  double megabytes = 0;
  std::uint8_t min_zoom = 0, max_zoom = 0;
  bool include_vector = true, include_satellite = false, hires_dem = false;
  // The running pack, or the last one's counters.
  bool running = false;
  std::uint64_t total = 0, received = 0, failed = 0;
  bool operator==(const StartupPackView&) const = default;
};

struct StartupPackOutcome {
  bool save_start_view = false;
  bool clear_start_view = false;
  std::optional<bool> include_vector, include_satellite, hires_dem;
  bool download = false;
  bool cancel = false;
  bool operator==(const StartupPackOutcome&) const = default;
};

// "Offline pack: {} tiles ≈ {} MB (z{}–{}, current view)"
std::string startup_pack_figures(const StartupPackView& view);
bool startup_pack_too_large(const StartupPackView& view);

StartupPackOutcome show_startup_and_offline_pack(const StartupPackView& view);

}  // namespace gustline
