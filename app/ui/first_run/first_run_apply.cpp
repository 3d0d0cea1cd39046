/*
 * Moves the guide from open to done. It can finish by a position fix or by a choice on the page,
 * and both routes write the default site, shut the guide and then share finish_first_run. A plain
 * close skips that finish and reaches the check at the end of apply_first_run_outcome, which marks
 * setup as done.
 */
#include "app/ui/first_run/first_run_apply.hpp"

#include <string>

#include "app/alerts/home_status.hpp"
#include "app/render/mercator.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/state/settings_copy.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

void save_first_run_settings(AppSettings& settings, AppServices& services) {
  // A failed write is shown by the settings notice; the guide goes on either way.
  request_settings_save(settings, services);
}

void close_first_run(FirstRunState& state) {
  state.open = false;
  // Dropping the receiver ends the wait, so a late fix cannot move the pane after the guide has
  // shut.
  state.fix.reset();
}

void finish_first_run(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services,
                      const std::string& site, bool by_gps, bool tour, Instant now) {
  // Set before the save so that the flag is part of what is written. Callers must likewise have
  // set the default site by now.
  settings.settings.setup_done = true;
  save_first_run_settings(settings, services);
  Pane& pane = active_pane(map);
  pane.site = site;
  // A site missing from the table is still given to the pane, but the view's centre stays where it
  // was.
  if (const auto* s = dezova::find_radar_site(site)) {
    pane.center_x = mercator_x(s->lon);
    pane.center_y = mercator_y(s->lat);
  }
  if (by_gps)
    push_toast(app.toasts, "Nearest radar: " + site + " \u2014 change it any time in the panel", ToastKind::Info, now);
  if (tour) start_tour(*app.ui);
}

}  // namespace

void take_first_run_fix(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services,
                        Instant now) {
  auto& state = app.ui->first_run;
  if (!state->open || !state->fix) return;
  const auto fix = state->fix->latest();
  if (!fix) return;
  // The name is copied into a string of its own before the guide's receiver is released below.
  const std::string site(nearest_nexrad_site(fix->latitude, fix->longitude));
  settings.settings.default_site = site;
  close_first_run(state);
  finish_first_run(app, map, settings, services, site, true, false, now);
}

void apply_first_run_outcome(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services,
                             const std::optional<FirstRunOutcome>& outcome, Instant now) {
  auto& state = app.ui->first_run;
  if (outcome && state->open) {
    // Taken before the choice, because Enter in the search field sends both at once and the finish
    // reads the default site from the settings.
    if (outcome->picked_site) settings.settings.default_site = *outcome->picked_site;
    if (outcome->locate_clicked) {
      // A new lookup replaces any earlier receiver. An empty result raises the "No gpsd" note, and
      // a later success clears it.
      state->fix = spawn_gpsd_thread(state->gpsd_port);
      state->no_gpsd = !state->fix;
    }
    if (outcome->choice != FirstRunChoice::Nothing) {
      close_first_run(state);
      finish_first_run(app, map, settings, services, settings.settings.default_site, false,
                       outcome->choice == FirstRunChoice::WithTour, now);
    } else if (outcome->closed) {
      close_first_run(state);
    }
  }
  // Runs even without an outcome, so it catches a guide shut elsewhere. After a finish the flag is
  // already set, which avoids a second save.
  if (!state->open && !settings.settings.setup_done) {
    settings.settings.setup_done = true;
    save_first_run_settings(settings, services);
  }
}

}  // namespace gustline
