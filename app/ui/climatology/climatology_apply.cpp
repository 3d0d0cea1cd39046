/*
 * Starts the fetches for a chosen point, takes their replies on later calls, and passes a CSV
 * request on. start_climatology_at either selects tracks at once or parks the point in
 * pending_point, and climatology_intake finishes that selection when the database arrives. Both
 * work on the same ClimatologyState.
 */
#include "app/ui/climatology/climatology_apply.hpp"

#include <date/date.h>

#include <utility>

#include "app/state/app_services.hpp"
#include "app/state/app_ui.hpp"
#include "app/tasks/point_tasks.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/ui/widgets/csv_export_save.hpp"
#include "app/ui/ui_state.hpp"
#include "base/log.hpp"
#include "dezova/feeds/reports/track_segments.hpp"

namespace gustline {

void start_climatology_at(AppUi& ui, const AppServices& app, double lon, double lat, base::SysTime now) {
  ClimatologyState& c = ui.ui->climatology;
  c.open = true;
  c.tracks.error.reset();
  c.history.reset();

  // Each start gets a channel of its own, so a late reply for an earlier point cannot be taken for
  // this one.
  if (c.history_reply) c.history_reply->close();
  c.history_reply = base::make_channel<WarningHistoryReply>();
  if (app.runtime && app.http_client) {
    const std::string edate = date::format("%Y-%m-%d", std::chrono::floor<std::chrono::days>(now));
    spawn_task(*app.runtime, "Warning history",
               [tx = c.history_reply, edate, client = app.http_client, lon, lat, repaint = app.repaint] {
                 run_warning_history_task(tx, edate, client, lon, lat);
                 if (repaint) repaint();
               });
  }

  const LonLat point{lon, lat};
  c.point = point;
  if (c.tracks.database) {
    c.selection = dezova::select_segments_within_40km(*c.tracks.database, lat, lon);
    c.pending_point.reset();
    return;
  }
  // The tracks are selected when the database lands (the intake).
  c.pending_point = point;
  if (app.runtime && app.http_client)
    spawn_tornado_climatology_load(c.tracks, *app.runtime, app.http_client, tornado_database_cache_path());
  else
    c.tracks.loading = true;  // no runtime in this record: the load stays asked for
}

void climatology_intake(AppUi& ui) {
  ClimatologyState& c = ui.ui->climatology;
  if (take_tornado_database_reply(c.tracks) && c.tracks.database) {
    // The exchange empties pending_point, so the selection is made once. The point holds longitude
    // first, while the selection takes latitude first.
    if (const auto point = std::exchange(c.pending_point, std::nullopt)) {
      c.selection = dezova::select_segments_within_40km(*c.tracks.database, (*point)[1], (*point)[0]);
      c.point = point;
    }
  }
  if (!c.history_reply) return;
  auto reply = c.history_reply->try_recv();
  if (!reply) return;
  // Dropping the channel after its one reply makes later calls return early.
  c.history_reply.reset();
  if (*reply)
    c.history = std::move(**reply);
  else
    base::log_warn("gustline::app", "warning history: {}", reply->error());
}

void apply_climatology_outcome(AppServices& app, const ClimatologyOutcome& outcome) {
  if (outcome.csv) apply_csv_export(app, *outcome.csv);
}

}  // namespace gustline
