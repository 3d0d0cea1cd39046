/*
 * Carries out what the popup's user and the map asked for. A picked spotter is turned into the
 * same kind of card that other features use, so drawing needs no case for it. Once the popup has
 * been drawn, its outcome may open a link, clear the card, or both.
 */
#include "app/ui/feature_details/feature_details_apply.hpp"

#include <utility>

#include "app/pane/spotter_details.hpp"
#include "app/pane/time_labels.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/feature_details/feature_details_state.hpp"
#include "app/ui/ui_state.hpp"
#include "base/http.hpp"
#include "base/log.hpp"

namespace gustline {

void take_picked_spotter(AppUi& app, const AppMapState& map, const AppSettings& settings) {
  if (!app.ui->feature_details->picked_spotter) return;
  const dezova::Spotter spotter = std::move(*app.ui->feature_details->picked_spotter);
  // Moving out of an optional leaves it engaged, so without this reset the same pick would rebuild
  // the card on the next call.
  app.ui->feature_details->picked_spotter.reset();
  // The index is checked before use; with no such pane the time zone is worked out without a site.
  const std::optional<std::string> site =
      map.active_pane < map.panes.size() ? map.panes[map.active_pane].site : std::nullopt;
  app.ui->feature_details->card =
      spotter_detail(spotter, site_time_zone(site, settings.settings.time_display));
}

void apply_feature_details_outcome(AppUi& app, const FeatureDetailsOutcome& outcome, ActionHost& host) {
  if (outcome.open_address) {
    if (base::is_http_url(*outcome.open_address))
      host.open_address(*outcome.open_address);
    else
      base::log_warn("gustline::ui::detail_window", "could not open {}: not a web address", *outcome.open_address);
  }
  if (outcome.closed) {
    // The anchor goes with the card, so that a later popup does not stand beside an old click.
    app.ui->feature_details->card.reset();
    app.ui->popover_anchor.reset();
  }
}

}  // namespace gustline
