#pragma once
// The one writer of the record for the "Feature Details" popup: a spotter
// the map picked becomes its content, a clicked link goes to the outside
// opener, and closing clears the detail and the click it stood beside.

#include "app/actions/action_host.hpp"
#include "app/ui/feature_details/feature_details_body.hpp"

namespace gustline {

struct AppMapState;
struct AppSettings;
struct AppUi;

// A spotter the map picked becomes the feature details' content.
void take_picked_spotter(AppUi& app, const AppMapState& map, const AppSettings& settings);

// Closing clears the record; a link goes to the outside opener only when it
// is an http or https address (the feeds and peers that wrote it are not ours).
void apply_feature_details_outcome(AppUi& app, const FeatureDetailsOutcome& outcome, ActionHost& host);

}  // namespace gustline
