#pragma once
// The Storm Digest window's content: "↻ Generate" (disabled while the rewrite
// runs) with its note, the digest (drawn as received: a model's text may hold
// "%" and run past any format buffer) and the two hints.

#include <string_view>

#include "app/ui/ui_state.hpp"

namespace gustline {

inline constexpr std::string_view kStormDigestTitle = "Storm Digest";

// True when "↻ Generate" was pressed.
bool storm_digest_body(const StormDigestState& digest);

}  // namespace gustline
