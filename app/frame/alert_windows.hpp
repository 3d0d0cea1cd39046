#pragma once
// The frame's warning and place windows: the "Warning Verification" window
// (its reply taken, its form, fetch and fly-to applied), the "Active
// Warnings" cards, the "Alert rules" editor, the watch-zone naming card, the
// "Marker" and "Watch zone" popovers, the "Location Markers" list and the
// "Tornado climatology". The verification, the rules, the markers list and
// the climatology are drawer pages; the cards and the two place windows are
// popovers at the click.

#include "app/actions/action_host.hpp"
#include "app/ui/alert_rules/alert_rules_body.hpp"
#include "app/ui/place_windows/marker_window.hpp"
#include "app/ui/climatology/climatology_body.hpp"
#include "app/ui/place_windows/place_windows_body.hpp"
#include "app/ui/place_windows/zone_name_card.hpp"
#include "app/ui/verification/verification_body.hpp"
#include "app/ui/warning_cards/warning_cards_body.hpp"

namespace gustline {

struct App;

inline constexpr const char* kVerificationTitle = "Warning Verification";
inline constexpr const char* kActiveWarningsTitle = "Active Warnings";
inline constexpr const char* kAlertRulesTitle = "Alert rules";
// The drawer widths of the pages.
inline constexpr float kVerificationWidth = 560;
inline constexpr float kAlertRulesWidth = 380;

// The verification page while it is open; what the user did waits for
// `apply_verification_outcome`.
std::optional<VerificationOutcome> draw_verification_window(App& app);
// While open, the cards of the warnings under the clicked point (taken by
// `take_warnings_at_point` before); what the user did waits for
// `apply_active_warnings_outcome`.
std::optional<ActiveWarningsOutcome> draw_active_warnings_window(App& app);
// While open: the rule editor, backtest and add rows; what the user did
// waits for `apply_alert_rules_outcome`.
std::optional<AlertRulesOutcome> draw_alert_rules_window(App& app);
// The naming card while a drawn zone waits for its name; what the user did
// waits for `apply_zone_name_card_outcome`.
std::optional<ZoneNameCardOutcome> draw_zone_name_card(const App& app);

// "▶ Watch" opens the link trimmed (before a removal of the same frame),
// "All markers…" the list, "✖ Remove" deletes the marker and closes.
void apply_marker_popover_outcome(App& app, std::size_t index, const MarkerPopoverOutcome& outcome,
                                  bool still_open, ActionHost& host);
// The clicked marker's and zone's popovers, then the markers list while open;
// an index that no longer fits draws no popover.
PlaceWindowsOutcome draw_place_windows(App& app);
// What the place windows answered, after every window drew: the zone's
// popover, the marker's, then the list (its address search started, its
// icon pick asked of the dialog); an index that no longer fits is closed.
// The list's address search is the panel's place search, so this apply
// stays with the frame.
void apply_place_windows_outcome(App& app, const PlaceWindowsOutcome& outcome, ActionHost& host);

// The "Tornado climatology" page while it is open (its replies are taken
// at its intake row); what the user did waits for `apply_climatology_outcome`.
std::optional<ClimatologyOutcome> draw_climatology_window(App& app);

}  // namespace gustline
