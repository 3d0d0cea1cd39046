#pragma once
// The frame's side of the side panel: its draw from the view while it is
// open (its column not taken by a drawer page), and its Apply row, which
// hands the outcome to the panel's apply step and the parts it hosts to
// their own: the catalogue command, the App section and the startup pack.

#include <optional>

#include "app/actions/action_host.hpp"
#include "app/platform/instant.hpp"
#include "app/ui/chrome/window_requests.hpp"
#include "app/ui/panel/panel_apply.hpp"

namespace gustline {

struct App;

struct PanelFrame {
  float window_height = 800;
  bool os_dark = true;
};
// None while the panel is not shown. Writes only the panel's own state.
std::optional<MainPanelOutcome> panel_phase(App& app, const PanelFrame& frame);

// The panel's Apply row: the outcome on the record, the warnings in view
// gathered again when the layer options changed what is drawn, then the
// command, the App section (its window requests returned) and the pack.
WindowRequests apply_panel_row(App& app, const MainPanelOutcome& outcome, ActionHost& host, Instant now);

}  // namespace gustline
