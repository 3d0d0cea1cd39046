#pragma once
// The Storm Digest window's content: "↻ Generate" (disabled while the rewrite
// runs) with its note, the digest (drawn as received: a model's text may hold
// "%" and run past any format buffer) and the two hints.

#include <optional>
#include <string_view>

#include "app/ui/storm_digest/storm_digest_state.hpp"

namespace gustline {

inline constexpr std::string_view kStormDigestTitle = "Storm Digest";
inline constexpr float kStormDigestWidth = 380;

struct StormDigestOutcome {
  bool generate = false;  // "↻ Generate", never while a rewrite runs
};
StormDigestOutcome storm_digest_body(const StormDigestState& digest);

struct DrawerState;
// The Storm Digest page in the side drawer while open (none: not drawn, or
// another page stands on it); its close writes the open flag.
std::optional<StormDigestOutcome> draw_storm_digest_window(StormDigestState& digest, DrawerState& drawer);

}  // namespace gustline
