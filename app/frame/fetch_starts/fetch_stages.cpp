/*
 * Runs two fetch-start sequences on the one App, which each helper takes as the state parts it
 * works on. The starts functions decide what is due and return requests, and start_layer_requests
 * is handed one group's requests before the next group is evaluated. Derived-layer and blockage
 * jobs go to spawn_task instead, and only when a runtime exists. Both sequences do nothing unless
 * the active pane index is valid.
 */
#include "app/frame/fetch_starts/fetch_stages.hpp"

#include "app/frame/fetch_starts/derived_layers.hpp"
#include "app/frame/fetch_starts/grid_fetches.hpp"
#include "app/frame/fetch_starts/placefile_layers.hpp"
#include "app/frame/fetch_starts/site_layers.hpp"
#include "app/frame/fetch_starts/start_rules.hpp"
#include "app/frame/fetch_starts/switched_feeds.hpp"
#include "app/frame/fetch_starts/view_feeds.hpp"
#include "app/frame/frame_stages.hpp"
#include "app/frame/lightning.hpp"
#include "app/state/app.hpp"
#include "app/tasks/task_errors.hpp"

namespace gustline {
namespace {

void start_derived_layer_job(App& app, DerivedLayerJob job) {
  // Without a runtime the job ends here. Its `listed` handle goes with it, so the store no longer
  // counts the volume as being computed.
  if (!app.runtime) return;
  // The closure carries its own channel and repaint, so it needs nothing from App while it runs;
  // it is mutable because the job is moved out of it.
  spawn_task(*app.runtime, "Derived layers",
             [job = std::move(job), channel = app.layer_results, repaint = app.repaint]() mutable {
               const PayloadSink<GridPayload> send = [&channel](GridPayload grid) {
                 return channel->send(
                     LayerAnswer(layer_payload::Grid{std::move(grid.grid), static_cast<std::uint8_t>(grid.overlay)}));
               };
               run_derived_layer_job(send, repaint, std::move(job));
             });
}

}  // namespace

bool run_feed_fetch_starts(App& app, Instant now, base::SysTime wall_now, int local_hour) {
  if (app.panes.empty() || app.active_pane >= app.panes.size()) return false;
  start_layer_requests({app, app, app}, view_feed_starts(app, now), now);
  start_layer_requests({app, app, app}, mosaic_starts(app, app, now), now);
  start_layer_requests({app, app, app}, river_gauge_starts(app, app, now), now);
  start_layer_requests({app, app, app}, hrrr_param_starts(app, app, now), now);
  start_layer_requests({app, app, app}, recon_tropical_starts(app, app, now), now);
  alert_refresh_step(app, app, app, app, now);
  start_layer_requests({app, app, app}, grid_fetch_starts(app, app, app, now), now);
  held_alert_summary_step(app, app, app, local_hour);
  start_lightning_poll(app, app, app, app, now);
  lightning_density_step(app, app, app, app, now, wall_now);
  start_layer_requests({app, app, app}, wind_field_starts(app, app, now), now);
  start_layer_requests({app, app, app}, snowfall_analysis_starts(app, app, now), now);
  start_layer_requests({app, app, app}, mping_fronts_starts(app, app, app, now), now);
  if (auto job = derived_layer_start(app, app, app, app, now)) start_derived_layer_job(app, std::move(*job));
  return overlay_on(app.overlays, OverlayKind::Wind);
}

void run_site_layer_starts(App& app, Instant now, base::SysTime wall_now) {
  if (app.panes.empty() || app.active_pane >= app.panes.size()) return;
  // Results are taken in before a start is considered: a picture that has just arrived can then
  // match the wanted request and prevent a second job for it.
  drain_blockage_results(app, app);
  if (auto job = blockage_start(app, app, app, now); job && app.runtime)
    spawn_task(*app.runtime, "Beam blockage", [job = std::move(*job)]() mutable { run_blockage_job(std::move(job)); });
  start_layer_requests({app, app, app}, site_layer_starts(app, app, now), now);
  // Must come before the starts below, which walk the layer list: a placefile added to the
  // settings gets its layer here and can be fetched in the same frame.
  sync_placefile_layers(app, app);
  start_layer_requests({app, app, app}, placefile_layer_starts(app, app, app, now, wall_now), now);
  placefile_icon_step(app, app, app);
}

}  // namespace gustline
