#include "app/frame/menu_rows.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include "app/alerts/radio.hpp"
#include "app/state/app.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/ui/ui_record.hpp"
#include "base/log.hpp"
#include "base/runtime.hpp"

namespace gustline {
namespace {

constexpr std::string_view kMenuRowsLog = "gustline::app";

}  // namespace

void apply_chase_track_action(App& app, ChaseTrackAction action) {
  switch (action) {
    case ChaseTrackAction::None:
      return;
    case ChaseTrackAction::Mark:
      add_chase_mark(app.chase_track);
      return;
    case ChaseTrackAction::SaveGpx:
      save_text_via_dialog(app, "chase.gpx", "gpx", chase_track_to_gpx(app.chase_track), "GPX save failed: ");
      return;
    case ChaseTrackAction::Clear:
      app.chase_track = {};
      return;
  }
}

void apply_radio_row_outcome(App& app, const RadioRowOutcome& outcome) {
  if (outcome.pick) app.radio_pick = *outcome.pick;
  if (outcome.stop) {
    if (app.weather_radio) app.weather_radio->stop();
    app.radio_playing.reset();
  }
  if (outcome.play) {
    const auto& streams = app.settings.nwr_streams;
    const auto it = std::ranges::find(streams, app.radio_pick, &NwrStream::name);
    if (it == streams.end()) return;
    if (!app.weather_radio) app.weather_radio = std::make_unique<WeatherRadio>();
    // One player: Play stops and joins the previous stream first.
    if (auto s = app.weather_radio->play(it->url, app.settings.alert_volume); !s) {
      base::log_warn(kMenuRowsLog, "weather radio: {}", s.error());
      push_status_toast(app, fmt::format("Weather radio: {}", s.error()), ToastKind::Error);
      app.radio_playing.reset();
      return;
    }
    app.radio_playing = it->name;
  }
}

void apply_share_fields_edit(Settings& settings, const ShareFieldsEdit& edit) {
  if (edit.name) settings.share_name = *edit.name;
  if (edit.relay) settings.share_relay = *edit.relay;
  if (edit.video_url) settings.share_video_url = *edit.video_url;
}

void apply_share_section_outcome(Settings& settings, const ShareSectionOutcome& outcome) {
  if (outcome.share_position) settings.share_position = *outcome.share_position;
  apply_share_fields_edit(settings, outcome.fields);
}

void apply_gps_row_action(App& app, GpsRowAction action) {
  switch (action) {
    case GpsRowAction::None:
      return;
    case GpsRowAction::Connect:
      if (auto reader = spawn_gpsd_thread(gpsd_port())) {
        base::log_info(kMenuRowsLog, "GPS: reading positions from gpsd on port {}", gpsd_port());
        app.gps_fixes = std::move(*reader);
        app.chase_mode = true;
      } else {
        base::log_warn(kMenuRowsLog, "no position source available");
      }
      return;
    case GpsRowAction::Disconnect:
      app.gps_fixes.reset();
      return;
  }
}

void drain_dialog_toasts(App& app) {
  // Stamped with the frame's clock, which their expiry is measured against.
  while (auto t = app.dialog_toasts->try_recv())
    push_toast(app.toasts, std::move(t->text), t->kind, app.frame_times.now);
}

}  // namespace gustline
