#pragma once
// The "Active Warnings" popover's own state: whether it is open, the
// warnings under the clicked point as they were picked (until the popover
// takes them) and as cards, and the one opened (none: the list; an index
// past the end shows the list too, the entries being rebuilt by the frame).

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/pane/map_pick.hpp"

namespace gustline {

// One warning as the cards show it.
struct WarningCardEntry {
  std::string event;
  std::string headline;
  std::string area_desc;
  std::string description;
  std::string instruction;
  std::optional<std::string> max_wind_gust;
  std::optional<std::string> tornado_detection;
  std::optional<std::string> damage_threat;
  std::optional<std::string> source;
  std::optional<float> max_hail_in;
  std::optional<std::chrono::system_clock::time_point> expires;
  std::array<std::uint8_t, 3> color{};
};

struct ActiveWarningsState {
  bool open = false;
  std::optional<std::size_t> selected;
  std::vector<WarningCardEntry> entries;
  // The warnings under an Interrogate click, until the popover takes them
  // as its entries.
  std::optional<std::vector<AlertAtPoint>> at_point;
};

}  // namespace gustline
