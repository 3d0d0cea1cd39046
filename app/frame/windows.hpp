#pragma once
// The frame's windows: each open window is drawn at its phase from its view
// model and answers with its outcome value; after the last window phase the
// one apply step changes the record. The toast phase follows.

#include <optional>

#include "app/state/app.hpp"
#include "app/ui/placefile_manager.hpp"

namespace gustline {

inline constexpr const char* kPlacefileManagerTitle = "Placefile Manager";

// What the windows of one frame answered (none: the window was not drawn).
struct WindowOutcomes {
  std::optional<PlacefileManagerOutcome> placefile_manager;
};

// Phase 35: the Placefile Manager page when open. Like every window phase it
// writes only the window's own state (typed texts, open flag), never the
// rest of the record.
std::optional<PlacefileManagerOutcome> placefile_manager_phase(App& app);
// After the window phases: every outcome applied, in phase order.
void apply_window_outcomes(App& app, const WindowOutcomes& outcomes);

}  // namespace gustline
