#pragma once
// The frame's windows: each open window is drawn at its phase from its view
// model and answers with its outcome value; after the last window phase the
// one apply step changes the record. The toast phase follows.

#include <optional>

#include "app/state/app.hpp"
#include "app/actions/action_host.hpp"
#include "app/ui/placefile_manager.hpp"
#include "app/ui/windows/feature_details.hpp"

namespace gustline {

inline constexpr const char* kPlacefileManagerTitle = "Placefile Manager";

// What the windows of one frame answered (none: the window was not drawn).
struct WindowOutcomes {
  std::optional<PlacefileManagerOutcome> placefile_manager;
  std::optional<FeatureDetailsOutcome> feature_details;
};

// Phase 35: the Placefile Manager page when open. Like every window phase it
// writes only the window's own state (typed texts, open flag), never the
// rest of the record.
std::optional<PlacefileManagerOutcome> placefile_manager_phase(App& app);
// A spotter the map picked becomes the feature details' content.
void take_picked_spotter(App& app);
// The "Feature Details" popup while the record holds a clicked feature.
std::optional<FeatureDetailsOutcome> feature_details_phase(App& app);
// Closing clears the record; a link goes to the outside opener only when it
// is an http or https address (the feeds and peers that wrote it are not ours).
void apply_feature_details_outcome(App& app, const FeatureDetailsOutcome& outcome, ActionHost& host);
// After the window phases: every outcome applied, in phase order.
void apply_window_outcomes(App& app, const WindowOutcomes& outcomes, ActionHost& host);
// Phase 41: the toasts expired at `now` (their drawing is still to come).
void toasts_phase(App& app, Instant now);

}  // namespace gustline
