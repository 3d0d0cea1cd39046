#pragma once
// The follow badge's and the chase card's own state: the badge's short hint
// (dropped 5 s after it was set) and the card's last spoken distance (when,
// and the whole miles), so a sentence is said again only for a new count.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/platform/instant.hpp"

namespace gustline {

struct StormFollowState {
  std::optional<std::pair<std::string, Instant>> transient_hint;
  std::optional<std::pair<Instant, std::int32_t>> chase_spoken_at;
};

}  // namespace gustline
