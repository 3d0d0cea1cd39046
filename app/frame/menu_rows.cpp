/*
 * Carries out what the menu's rows answered: the widgets report a choice, and the functions here
 * write it into the app's records. In the radio and sharing outcomes an empty optional leaves its
 * target as it was. A radio or GPS source that fails to start ends in the log, the radio's also in
 * a toast, and is not returned to the caller.
 */
#include "app/frame/menu_rows.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>

#include "app/alerts/radio.hpp"
#include "app/state/app_alerts.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/ui/ui_record.hpp"
#include "base/log.hpp"
#include "base/runtime.hpp"

namespace gustline {
namespace {

constexpr std::string_view kMenuRowsLog = "gustline::app";

}  // namespace

void apply_chase_track_action(AppMapState& map, AppServices& services, ChaseTrackAction action) {
  switch (action) {
    case ChaseTrackAction::None:
      return;
    case ChaseTrackAction::Mark:
      add_chase_mark(map.chase_track);
      return;
    case ChaseTrackAction::SaveGpx:
      save_text_via_dialog(services, "chase.gpx", "gpx", chase_track_to_gpx(map.chase_track),
                           "GPX save failed: ");
      return;
    case ChaseTrackAction::Clear:
      map.chase_track = {};
      return;
  }
}

void apply_radio_row_outcome(AppUi& app, AppSettings& settings, AppAlerts& alerts,
                             const RadioRowOutcome& outcome) {
  // The pick is stored before play is looked at, so an outcome that carries both plays the stream
  // just picked.
  if (outcome.pick) alerts.radio_pick = *outcome.pick;
  // Stop comes before play: with both set, the old stream ends and the new one starts in the same
  // call.
  if (outcome.stop) {
    if (alerts.weather_radio) alerts.weather_radio->stop();
    alerts.radio_playing.reset();
  }
  if (outcome.play) {
    const auto& streams = settings.settings.nwr_streams;
    const auto it = std::ranges::find(streams, alerts.radio_pick, &NwrStream::name);
    if (it == streams.end()) return;
    // Made on the first play and kept from then on; a stop leaves the player in place for the next
    // one.
    if (!alerts.weather_radio) alerts.weather_radio = std::make_unique<WeatherRadio>();
    // One player: Play stops and joins the previous stream first.
    if (auto s = alerts.weather_radio->play(it->url, settings.settings.alert_volume); !s) {
      base::log_warn(kMenuRowsLog, "weather radio: {}", s.error());
      push_status_toast(app, fmt::format("Weather radio: {}", s.error()), ToastKind::Error);
      // The previous stream is gone by now too, so no name may stay marked as playing.
      alerts.radio_playing.reset();
      return;
    }
    alerts.radio_playing = it->name;
  }
}

// An unset field was not edited; a set one overwrites the setting whatever it holds.
void apply_share_fields_edit(Settings& settings, const ShareFieldsEdit& edit) {
  if (edit.name) settings.share_name = *edit.name;
  if (edit.relay) settings.share_relay = *edit.relay;
  if (edit.video_url) settings.share_video_url = *edit.video_url;
}

void apply_share_section_outcome(Settings& settings, const ShareSectionOutcome& outcome) {
  if (outcome.share_position) settings.share_position = *outcome.share_position;
  apply_share_fields_edit(settings, outcome.fields);
}

void apply_gps_row_action(AppMapState& map, GpsRowAction action) {
  switch (action) {
    case GpsRowAction::None:
      return;
    case GpsRowAction::Connect:
      // Connecting again replaces the reader held before. When none can be started, the held one
      // and chase mode stay as they are.
      if (auto reader = spawn_gpsd_thread(gpsd_port())) {
        base::log_info(kMenuRowsLog, "GPS: reading positions from gpsd on port {}", gpsd_port());
        map.gps_fixes = std::move(*reader);
        map.chase_mode = true;
      } else {
        base::log_warn(kMenuRowsLog, "no position source available");
      }
      return;
    case GpsRowAction::Disconnect:
      // Only the reader is let go; chase mode stays on if it was on.
      map.gps_fixes.reset();
      return;
  }
}

// Takes every waiting toast, so several that arrived since the last frame all show in this one.
void drain_dialog_toasts(AppUi& app, AppServices& services) {
  // Stamped with the frame's clock, which their expiry is measured against.
  while (auto t = services.dialog_toasts->try_recv())
    push_toast(app.toasts, std::move(t->text), t->kind, app.frame_times.now);
}

}  // namespace gustline
