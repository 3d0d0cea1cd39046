#pragma once
// The one writer of the record for the "Warning Verification" window: what
// its body answered, the form check and fetch start, the reply intake, and
// the fill of an empty form when the window opens.

#include <span>
#include <string>

#include "app/ui/verification/verification_body.hpp"
#include "dezova/features/geo_feature.hpp"

namespace gustline {

struct AppAlerts;
struct AppMapState;
struct AppServices;
struct AppUi;

// Typed texts and the switch stored; "Verify" drops the report and starts
// a fetch (a bad form shows its error and no report); a row clicked points
// the active pane there, on its own radar, at zoom 8.5 and that moment.
void apply_verification_outcome(AppUi& ui, AppMapState& map, AppServices& services,
                                const VerificationOutcome& outcome);

// The office typed trimmed and in capitals, the day trimmed as "%Y-%m-%d".
// A day that does not read is reported first ("Day must look like
// 2013-05-20"), then an empty office ("Enter a WFO, e.g. OUN"); otherwise
// the fetch of that UTC day starts and replaces a reply still awaited.
void start_verification_fetch(AppUi& ui, const AppServices& services);

// A reply that has arrived: a result replaces the report, an error is
// "verification unavailable: …" above the kept report. True when one came.
bool take_verification_reply(AppUi& ui);

// The office of the warning areas around a point: the office in the VTEC
// line of the nearest warning with one within two degrees (an area holding
// the point is at distance 0), its identifier without the leading K of a four-letter one
// ("KOUN" gives "OUN"). Empty when no area with a usable point has one.
std::string verification_office_from_areas(std::span<const dezova::GeoFeature> areas, double lon, double lat);

// The office field takes the view's office: that of the warning areas
// around the active pane's centre, else the one that runs its radar (KLOT,
// LOT; KTLX, OUN). An office typed over the same view's office stays; an empty
// day field takes the day the pane shows ("%Y-%m-%d").
void fill_verification_form(AppUi& ui, const AppMapState& map, const AppAlerts& alerts);

// The window opened by its command: an empty form is filled (above) and a
// filled one with no result yet is scored at once.
void open_verification(AppUi& ui, const AppMapState& map, const AppAlerts& alerts, const AppServices& services);

}  // namespace gustline
