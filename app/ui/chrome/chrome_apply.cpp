/*
 * Writes the pill's choices and the caption stamp's countdown into the app's records; the pill's
 * close request is applied after toggle and search, so it has the last word on the panel.
 */
#include "app/ui/chrome/chrome_apply.hpp"

#include <utility>

#include "app/state/app_map.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/widgets/panel_front.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/tour_anchor.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {

void apply_pill_outcome(AppUi& app, AppMapState& map, const PillOutcome& outcome) {
  if (outcome.toggle_panel) {
    if (panel_in_front(*app.ui))
      close_panel(*app.ui);
    else
      bring_panel_to_front(*app.ui);
  }
  if (outcome.open_search) {
    open_panel_search(*app.ui);
    overlay_on(map.overlays, OverlayKind::AlertPanel) = false;
  }
  if (outcome.open_site_dialog) open_site_dialog(*app.ui);
  if (outcome.close_panel) close_panel(*app.ui);
  if (outcome.rect) add_tour_anchor(*app.ui, 2, *outcome.rect);
}

void apply_caption_stamp_outcome(AppUi& app, const CaptionStampOutcome& outcome) {
  auto& c = app.captures;
  // From a countdown of 2, the first drawn card leaves 1 and the second hands the capture over.
  // The reset keeps later frames from handing it over again.
  if (!outcome.card_drawn || !c.pending_caption_capture) return;
  if (caption_countdown_step(c.caption_countdown)) {
    c.user_capture = std::move(*c.pending_caption_capture);
    c.pending_caption_capture.reset();
  }
}

}  // namespace gustline
