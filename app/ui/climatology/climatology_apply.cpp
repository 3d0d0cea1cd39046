#include "app/ui/climatology/climatology_apply.hpp"

#include <utility>

#include "app/state/app_alerts.hpp"
#include "app/tasks/point_tasks.hpp"
#include "app/ui/csv_export/csv_export_apply.hpp"
#include "base/log.hpp"
#include "dezova/feeds/reports/track_segments.hpp"

namespace gustline {

void climatology_intake(AppAlerts& app) {
  if (take_tornado_database_reply(app.tornado_tracks) && app.tornado_tracks.database) {
    if (const auto point = std::exchange(app.climatology_pending_point, std::nullopt)) {
      app.climatology_tracks =
          dezova::select_segments_within_40km(*app.tornado_tracks.database, (*point)[1], (*point)[0]);
      app.climatology_point = point;
    }
  }
  if (!app.warning_history_rx) return;
  auto reply = app.warning_history_rx->try_recv();
  if (!reply) return;
  app.warning_history_rx.reset();
  if (*reply)
    app.warning_history = std::move(**reply);
  else
    base::log_warn("gustline::app", "warning history: {}", reply->error());
}

void apply_climatology_outcome(AppServices& app, const ClimatologyOutcome& outcome) {
  if (outcome.csv) apply_csv_export(app, *outcome.csv);
}

}  // namespace gustline
