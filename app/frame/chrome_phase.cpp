/*
 * Applies what the App menu reported in a frame to the app's state, and packs the settings with
 * their palette files into one text for saving. The menu's outcome holds a value only for what was
 * touched, so untouched rows leave the state as it is. Settings export starts from that same
 * outcome and reads the palette files before the save dialog is asked for.
 */
#include "app/frame/chrome_phase.hpp"

#include <imgui.h>

#include "app/actions/palette_actions.hpp"
#include "app/frame/captures.hpp"
#include "app/frame/menu_rows.hpp"
#include "app/frame/palette_run.hpp"
#include "app/frame/theme.hpp"
#include "app/settings/foreign_copy.hpp"
#include "app/state/app.hpp"
#include "app/ui/chrome/chrome_body.hpp"
#include "app/ui/ui_state.hpp"
#include "base/fs.hpp"
#include "base/log.hpp"

namespace gustline {

StringMap bundle_palette_files(const Settings& settings) {
  StringMap out;
  for (const auto& [key, path] : settings.palettes) {
    if (path.starts_with("builtin:")) continue;
    // A file that can't be read costs the bundle only that palette: the failure is logged and the
    // loop goes on.
    auto text = base::read_regular_file(path, kBundlePaletteMaxBytes);
    if (!text) {
      base::log_warn("gustline::settings", "bundle: skipping palette {} ({}): {}", key, path, text.error());
      continue;
    }
    out.emplace(key, std::move(*text));
  }
  return out;
}

void export_settings_bundle(App& app) {
  const std::string text = settings_bundle_text(app.settings, bundle_palette_files(app.settings));
  save_text_via_dialog(app, "gustline-settings.json", "json", text, "Settings export failed: ",
                       "Settings saved to ");
}

// The order matters where rows touch the same state: tour comes after streamer, so an outcome with
// streamer off and tour on ends with both on.
void apply_app_menu_outcome(App& app, const AppMenuOutcome& o, WindowRequests& window, ActionHost& host) {
  Pane& pane = active_pane(app);
  // Switching on always selects this one kind, replacing whichever basemap the pane had.
  if (o.basemap_on) pane.basemap = *o.basemap_on ? BasemapKind::usgs_imagery_topo : BasemapKind::none;
  if (o.radar_on) pane.radar_on = *o.radar_on;
  if (o.legend_on) pane.legend_on = *o.legend_on;
  if (o.streamer) {
    app.ui->streamer_mode = *o.streamer;
    // The tour doesn't outlive streamer mode, just as starting it below switches the mode on.
    if (!app.ui->streamer_mode) app.ui->streamer_tour = false;
  }
  if (o.tour) {
    app.ui->streamer_tour = *o.tour;
    app.ui->tour_last_step.reset();
    if (app.ui->streamer_tour) app.ui->streamer_mode = true;
  }
  if (o.chase_mode) {
    app.chase_mode = *o.chase_mode;
    // Leaving chase mode drops the last followed fix, so a later chase doesn't start from an old
    // one.
    if (!app.chase_mode) app.last_followed_fix.reset();
  }
  if (o.chase_log) app.settings.chase_log = *o.chase_log;
  apply_chase_track_action(app, app, o.track);
  // The one connect step of the GPS row (the reader on the configured port).
  if (o.connect_gps) apply_gps_row_action(app, GpsRowAction::Connect);
  if (o.disconnect_gps) apply_gps_row_action(app, GpsRowAction::Disconnect);
  if (o.share_position) app.settings.share_position = *o.share_position;
  apply_share_fields_edit(app.settings, o.share_fields);
  apply_radio_row_outcome(app, app, app, o.radio);
  if (o.share_card) app.settings.share_card = *o.share_card;
  apply_capture_rows_action(app, o.capture);
  if (o.clear_measurement) app.measure_points.clear();
  if (o.export_settings) export_settings_bundle(app);
  if (o.import_settings) request_file_pick(app, PickKind::SettingsBundle, "");
  if (o.setup_again) run_palette_action(app, palette_action::OpenWindow{WindowKind::Setup}, host);
  if (o.take_tour) run_palette_action(app, palette_action::OpenWindow{WindowKind::Tour}, host);
  // Only ever set here, never cleared, so a close requested elsewhere stands.
  if (o.exit) window.close = true;
}

Rgb chrome_accent(const Settings& settings, bool os_dark) {
  return settings.accent.value_or(theme_colours(settings.theme, os_dark).accent);
}


}  // namespace gustline
