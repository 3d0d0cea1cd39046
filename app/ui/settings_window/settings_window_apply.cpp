#include "app/ui/settings_window/settings_window_apply.hpp"

#include <utility>

#include "app/alerts/sounds.hpp"
#include "app/platform/folders.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/state/file_pick.hpp"
#include "app/sync/session.hpp"
#include "app/tasks/radar_messages.hpp"
#include "app/ui/settings_window/alerts_page.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {

void apply_settings_edit(Settings& s, const SettingsEdit& edit) {
  auto key = edit.keys.begin();
  std::size_t i = 0;
#define GUSTLINE_SETTINGS_TAKE(name, type, def, family, word, local) \
  if (key != edit.keys.end() && *key == i) {                         \
    s.name = edit.values.name;                                       \
    ++key;                                                           \
  }                                                                  \
  ++i;
  GUSTLINE_SETTINGS_FIELDS(GUSTLINE_SETTINGS_TAKE)
#undef GUSTLINE_SETTINGS_TAKE
}

SettingsWorkInput settings_work_input(const AppUi& ui, const AppServices& app, const AppSettings& settings) {
  SettingsWorkInput in;
  in.runner = {app.runtime.get(), app.repaint};
  in.cache_root = app_dir("cache");
  in.caps = {cache_cap_bytes(settings.settings.volume_cache_mb, kDefaultVolumeCacheCap),
             cache_cap_bytes(settings.settings.tile_disk_cache_mb, kDefaultVectorTileCacheCap)};
  if (ui.ui->settings_window->open) in.palette_folder = colortables_dir();
  in.voice_field_empty = settings.settings.piper_voice.empty();
  return in;
}

void apply_account_action(AppServices& app, Settings& settings, AccountAction action, ActionHost& host) {
  if (!app.runtime) return;
  const CloudTasks tasks{*app.runtime, *app.clock, {}};
  switch (action) {
    case AccountAction::SignIn:
      if (auto link = begin_sign_in(app.cloud, settings, tasks)) {
        // The opener runs off the frame: the status follows its answer (the
        // cloud intake), and on a failure the page keeps the link to open or
        // copy by hand. An older sign-in's answer is dropped with its channel.
        app.cloud.sign_in_opened = base::make_channel<std::optional<std::string>>();
        host.open_address_answered(*link, app.cloud.sign_in_opened);
      }
      break;
    case AccountAction::SignOut:
      sign_out(app.cloud);
      break;
    case AccountAction::SyncNow:
      start_settings_sync(app.cloud, settings, tasks);
      break;
    case AccountAction::Nothing:
      break;
  }
}

void apply_alerts_page_outcome(AppUi& ui, AppServices& app, const AlertsPageOutcome& out) {
  if (out.preview && app.runtime) play_alert_sound(*app.runtime, *out.preview, out.preview_volume);
  if (out.pick_sound_for) request_file_pick(app, PickKind::AlertSoundFile, *out.pick_sound_for);
  if (out.download_voice) {
    set_status_line(true, "starting\u2026");
    ui.ui->voice_download_requested = true;
  }
}

void apply_settings_window_outcome(AppUi& ui, AppSettings& settings, AppServices& app,
                                   const SettingsWindowOutcome& out, ActionHost& host) {
  auto& state = ui.ui->settings_window;
  if (out.edit) apply_settings_edit(settings.settings, *out.edit);
  if (out.found_voice) fill_default_voice(settings.settings, *out.found_voice);
  if (std::exchange(state->setup_again_requested, false)) restart_first_run(*ui.ui);
  if (std::exchange(state->tour_requested, false)) start_tour(*ui.ui);
  apply_account_action(app, settings.settings, out.account, host);
  if (out.open_link) host.open_address(*out.open_link);
  if (out.confirm_change) {
    if (auto s = confirm_pending_change(app.cloud, settings.settings, *out.confirm_change); !s)
      push_status_toast(ui, s.error(), ToastKind::Error);
  }
  if (out.dismiss_change) dismiss_pending_change(app.cloud, *out.dismiss_change);
  if (out.clear_cache) start_cache_clear(state, *out.clear_cache, settings_work_input(ui, app, settings));
  if (out.open_folder) host.open_address(out.open_folder->string());
  if (out.browse_palette) request_file_pick(app, PickKind::Palette, *out.browse_palette);
  apply_alerts_page_outcome(ui, app, out.alerts);
}

}  // namespace gustline
