/*
 * Drops the follow badge's hint at once, without waiting for it to expire.
 */
#include "app/ui/storm_follow/storm_follow_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {

void clear_follow_hint(UiState& ui) { ui.storm_follow->transient_hint.reset(); }

}  // namespace gustline
