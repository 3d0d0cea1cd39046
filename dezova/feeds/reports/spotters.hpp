#pragma once
// Positions of the storm spotters who share their location with the Spotter
// Network, read from its placefile feed by a reader of its own that looks at
// the "Object:", "Icon:" and "End:" lines only.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.hpp"
#include "base/result.hpp"

namespace dezova {

struct Spotter {
  std::string name;              // first kept line of the hover text
  std::string detail;            // third kept line, or empty
  std::optional<float> heading;  // the arrow icon's angle, degrees as written
  double lat = 0;
  double lon = 0;
  std::chrono::sys_seconds reported{};
  bool operator==(const Spotter&) const = default;
};

// GET of the position feed; the spotters in feed order. Only the request can fail.
base::Result<std::vector<Spotter>> fetch_spotter_positions(const base::HttpClient& client);

// The spotters of a feed text. Hover lines beginning "Email:" are dropped, so
// no address reaches a record.
std::vector<Spotter> read_spotter_feed(std::string_view text);

}  // namespace dezova
