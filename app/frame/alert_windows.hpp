#pragma once
// The frame's warning and place windows: the "Warning Verification" window
// (its reply taken, its form, fetch and fly-to applied), the "Active
// Warnings" cards, the "Alert rules" editor, the watch-zone naming card, the
// "Marker" and "Watch zone" popovers, the "Location Markers" list and the
// "Tornado climatology". The verification, the rules, the markers list and
// the climatology are drawer pages; the cards and the two place windows are
// popovers at the click.

#include "app/state/app.hpp"
#include "app/ui/windows/marker_window.hpp"
#include "app/ui/windows/rules_window.hpp"
#include "app/ui/climatology/climatology_body.hpp"
#include "app/ui/verification/verification_body.hpp"
#include "app/ui/warning_cards/warning_cards_body.hpp"

namespace gustline {

inline constexpr const char* kVerificationTitle = "Warning Verification";
inline constexpr const char* kActiveWarningsTitle = "Active Warnings";
inline constexpr const char* kAlertRulesTitle = "Alert rules";
inline constexpr const char* kZoneNameTitle = "Name this watch zone";
// The drawer widths of the pages.
inline constexpr float kVerificationWidth = 560;
inline constexpr float kAlertRulesWidth = 380;
inline constexpr float kMarkersWidth = 520;

// The verification page while it is open; what the user did waits for
// `apply_verification_outcome`.
std::optional<VerificationOutcome> draw_verification_window(App& app);
// While open, the cards of the warnings under the clicked point (taken by
// `take_warnings_at_point` before); what the user did waits for
// `apply_active_warnings_outcome`.
std::optional<ActiveWarningsOutcome> draw_active_warnings_window(App& app);
// While open: the rule editor, backtest and add rows (edits reach the file
// through the once-a-second autosave, never a write per frame of a drag).
void alert_rules_phase(App& app);
// While a drawn zone waits for its name: Save (or Enter) appends it to the
// zones, Cancel drops it.
void zone_name_card_phase(App& app);

inline constexpr const char* kMarkerTitle = "Marker";
inline constexpr const char* kZonePopoverTitle = "Watch zone";
inline constexpr const char* kMarkersTitle = "Location Markers";

// "▶ Watch" opens the link trimmed (before a removal of the same frame),
// "All markers…" the list, "✖ Remove" deletes the marker and closes.
void apply_marker_popover_outcome(App& app, std::size_t index, const MarkerPopoverOutcome& outcome,
                                  bool still_open);
// The clicked marker's and zone's popovers, then the markers list; an index
// that no longer fits closes its popover.
void place_windows_phase(App& app);

// The "Tornado climatology" page while it is open (its replies are taken
// at its intake row); what the user did waits for `apply_climatology_outcome`.
std::optional<ClimatologyOutcome> draw_climatology_window(App& app);

}  // namespace gustline
