/*
 * Starts the queries behind a click with a point tool and later moves their answers into the app's
 * state. The start routines run on the caller's side: they reset or reuse state, then spawn tasks
 * that get copies of what they need and a channel to answer on. Once a task has finished, it asks
 * for a repaint so that a frame comes to collect the answer. Without a runtime or an HTTP client
 * the state is still set, but no task is spawned.
 */
#include "app/frame/point_starts.hpp"

#include <date/date.h>

#include <utility>

#include "app/frame/fetch_starters.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/point_queries.hpp"
#include "app/platform/folders.hpp"
#include "dezova/feeds/reports/track_segments.hpp"

namespace gustline {

namespace {

// The active pane's volume name, or empty.
std::string point_starts_volume_name(const App& app) {
  if (app.active_pane >= app.panes.size()) return {};
  const auto& scan = app.panes[app.active_pane].scan;
  return scan ? scan->name : std::string();
}

}  // namespace

// The model sounding and the observed one are independent: the first is started from the stored
// point, the second from the nearest station, and either can be there without the other.
void start_sounding_at(App& app, double lon, double lat, base::SysTime now) {
  // Must be set before the next call, which gets no coordinates of its own.
  app.sounding_point = LonLat{lon, lat};
  start_model_sounding(app);

  ObservedSoundingState& observed = app.observed_sounding;
  observed.label.clear();
  observed.sounding.reset();
  observed.error.reset();
  observed.results.drop();  // a late answer to the last click is dropped

  const auto nearest = nearest_upper_air_station(lat, lon);
  if (!nearest) return;  // the point keeps only its model sounding
  const UpperAirStation& station = upper_air_stations()[nearest->index];
  const base::SysTime launch = sounding_launch_time(point_starts_volume_name(app), now);
  // Set before the fetch, so the station and launch are named while the answer is still out.
  observed.label = observed_sounding_label(station, launch);
  auto tx = observed.results.start();
  if (!app.runtime || !app.http_client) return;
  app.runtime->spawn([tx = std::move(tx), client = app.http_client, station, launch, repaint = app.repaint] {
    run_observed_sounding_task(tx, app_dir("cache"), *client, station, launch);
    if (repaint) repaint();
  });
}

// Observation and forecast are cached apart under the same cell key, so a click may fetch both,
// one or neither.
void start_point_forecast(App& app, double lon, double lat, std::chrono::steady_clock::time_point now) {
  PointForecastState& f = app.point_forecast;
  f.point = LonLat{lon, lat};
  f.window_open = true;
  const ForecastCellKey key = forecast_cell_key(lat, lon);
  // Gives a pointer into the cache, or null when the cell is absent or its answer too old. The
  // pointer holds only until that cache changes.
  const auto fresh = [&](const auto& cache) {
    const auto it = cache.find(key);
    return it != cache.end() && point_answer_fresh(it->second.arrived, now) ? &it->second : nullptr;
  };

  if (!fresh(f.observations)) {
    // An earlier task keeps the channel it was given, so its late answer lands where nobody polls
    // any more. The key is replaced along with the channel, so that an answer is filed under the
    // cell it was asked for.
    f.observation_rx = base::make_channel<PointObservation>();
    f.observation_key = key;
    if (app.runtime && app.http_client)
      app.runtime->spawn([tx = f.observation_rx, client = app.http_client, lat, lon, repaint = app.repaint] {
        run_point_observation_task(*client, lat, lon, tx);
        if (repaint) repaint();
      });
  }

  if (const auto* cached = fresh(f.forecasts)) {
    f.slot = PointForecastSlot{cached->value};
    return;
  }
  f.slot = PointForecastSlot{PointForecastLoading{}};
  if (f.forecast_rx) f.forecast_rx->close();
  f.forecast_rx = base::make_channel<PointForecastMessage>();
  f.forecast_key = key;
  if (app.runtime && app.http_client)
    app.runtime->spawn([tx = f.forecast_rx, client = app.http_client, lat, lon, repaint = app.repaint] {
      run_point_forecast_task(*client, lat, lon, tx);
      if (repaint) repaint();
    });
}

void start_climatology_at(App& app, double lon, double lat, base::SysTime now) {
  app.tool_windows[static_cast<std::size_t>(WindowKind::Climatology)] = true;
  app.tornado_tracks.error.reset();
  app.warning_history.reset();

  if (app.warning_history_rx) app.warning_history_rx->close();
  app.warning_history_rx = base::make_channel<WarningHistoryReply>();
  if (app.runtime && app.http_client) {
    // Flooring to days gives the UTC date, which can differ from the local one in the evening or
    // morning.
    const std::string edate = date::format("%Y-%m-%d", std::chrono::floor<std::chrono::days>(now));
    app.runtime->spawn([tx = app.warning_history_rx, edate, client = app.http_client, lon, lat,
                        repaint = app.repaint] {
      run_warning_history_task(tx, edate, client, lon, lat);
      if (repaint) repaint();
    });
  }

  const LonLat point{lon, lat};
  app.climatology_point = point;
  // With the database in memory the tracks are selected at once, and a point left waiting by an
  // earlier click is cleared.
  if (app.tornado_tracks.database) {
    app.climatology_tracks = dezova::select_segments_within_40km(*app.tornado_tracks.database, lat, lon);
    app.climatology_pending_point.reset();
    return;
  }
  // A further click before the load ends overwrites this, so the last point is the one left
  // waiting.
  app.climatology_pending_point = point;
  if (app.runtime && app.http_client)
    spawn_tornado_climatology_load(app.tornado_tracks, *app.runtime, app.http_client, tornado_database_cache_path());
  else
    app.tornado_tracks.loading = true;  // no runtime in this record: the load stays asked for
}

// Polls without waiting, so it can run every frame; a channel with no answer yet is left for the
// next one.
void take_point_query_answers(App& app, std::chrono::steady_clock::time_point now) {
  ObservedSoundingState& observed = app.observed_sounding;
  if (auto answer = observed.results.poll()) {
    observed.results.drop();
    if (auto* sounding = std::get_if<dezova::ModelSounding>(&*answer)) {
      observed.sounding = std::move(*sounding);
      observed.error.reset();
    } else {
      // The answer holds either a sounding or an error text; std::get would throw on anything
      // else.
      observed.error = std::get<std::string>(std::move(*answer));
    }
  }
  PointForecastState& f = app.point_forecast;
  if (f.observation_rx) {
    if (auto obs = f.observation_rx->try_recv()) {
      // Replaces an outdated entry for the cell, and the new stamp starts its freshness afresh.
      f.observations[f.observation_key] = {std::move(*obs), now};
      f.observation_rx.reset();
    }
  }
  if (f.forecast_rx) {
    if (auto answer = f.forecast_rx->try_recv()) {
      f.forecast_rx.reset();
      if (auto* forecast = std::get_if<dezova::PointForecast>(&*answer)) {
        // The cache takes its copy before the slot moves the forecast out; the other way round it
        // would store an emptied one.
        f.forecasts[f.forecast_key] = {*forecast, now};
        f.slot = PointForecastSlot{std::move(*forecast)};
      } else {
        // An error goes to the slot but not into the cache, so the next click on this cell asks
        // again.
        f.slot = PointForecastSlot{std::get<std::string>(std::move(*answer))};
      }
    }
  }
}

}  // namespace gustline
