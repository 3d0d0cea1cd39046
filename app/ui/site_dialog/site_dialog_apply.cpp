#include "app/ui/site_dialog/site_dialog_apply.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "app/pane/site_pick.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/ui_state.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

// The site the pane shows, chosen again, brings the map back to it (after
// a fly to a place or a pan away); another one is a new radar.
void choose_site(Pane& pane, std::string_view id) {
  if (pane.site == id && return_pane_to_site(pane)) return;
  point_pane_at_site(pane, std::string(id));
}

}  // namespace

void apply_site_dialog_outcome(AppUi& app, AppMapState& map, AppSettings& settings,
                               const SiteDialogOutcome& outcome, Instant now) {
  auto& presets = settings.settings.presets;
  if (outcome.toggle_preset) {
    const auto it = std::ranges::find(presets, *outcome.toggle_preset);
    if (it != presets.end())
      presets.erase(it);
    else
      presets.push_back(*outcome.toggle_preset);
  }
  Pane& pane = map.panes.at(map.active_pane);
  if (outcome.clear_site) {
    point_pane_at_site(pane, std::nullopt);
  } else if (outcome.home_site) {
    // A home site the tables do not know would reach the pane's requests and
    // cache keys as it stands: only a known radar, in its table spelling.
    const dezova::RadarSite* home = dezova::find_radar_site(settings.settings.default_site);
    if (!home) {
      push_toast(app.toasts,
                 fmt::format("Home site \"{}\" is not a known radar", settings.settings.default_site),
                 ToastKind::Error, now);
      return;
    }
    choose_site(pane, home->id);
  } else if (outcome.pick) {
    choose_site(pane, *outcome.pick);
  } else {
    return;
  }
  app.ui->site_dialog.reset();
}

}  // namespace gustline
