#pragma once
// The one writer of the record for the drawer strip: the panel and its tab,
// the basemap popup, the mute switch and the tour's fourth anchor. The
// share click is a command of the catalogue, which the frame hands on after
// this step.

#include "app/ui/drawer_strip/drawer_strip_body.hpp"

namespace gustline {

struct AppMapState;
struct AppSettings;
struct AppUi;

// The panel's flags a strip click changes.
struct DrawerStripFlags {
  bool panel_open = false;
  bool alerts_tab = false;
  bool basemap_open = false;
  bool operator==(const DrawerStripFlags&) const = default;
};
// Layers and Alerts each open the panel on their tab, or shut it when it
// already shows that tab; the background map toggles its popup alone.
DrawerStripFlags apply_drawer_strip_clicks(DrawerStripFlags flags, const DrawerStripOutcome& out);

void apply_drawer_strip_outcome(AppUi& app, AppMapState& map, AppSettings& settings,
                                const DrawerStripOutcome& outcome);

}  // namespace gustline
