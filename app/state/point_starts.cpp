/*
 * Starts background fetches for the point windows and moves their answers into the application
 * record. A start closes the channel it replaces, stores a new one and gives the task a shared
 * copy. The frame then polls the stored channels without waiting and drops each one once its
 * answer is taken. Cached answers are filed under the cell stored beside the channel, because the
 * popover may have moved to another point by the time they land.
 */
#include "app/state/point_starts.hpp"

#include "app/pane/point_queries.hpp"
#include "app/tasks/task_errors.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

// Asks the cell again unless its cache holds an answer younger than 900 s;
// the request in flight, if any, is closed, so its late answer is dropped.
template <class Cache, class Message, class Run>
void point_starts_ask(App& app, const Cache& cache, std::shared_ptr<base::Channel<Message>>& rx,
                      ForecastCellKey& asked_key, ForecastCellKey key, std::chrono::steady_clock::time_point now,
                      const char* name, Run run) {
  // A stale entry stays in the cache while the new request runs and is overwritten when the answer
  // is taken.
  const auto cached = cache.find(key);
  if (cached != cache.end() && point_answer_fresh(cached->second.arrived, now)) return;
  if (rx) rx->close();
  rx = base::make_channel<Message>();
  asked_key = key;
  if (!app.runtime || !app.http_client) return;
  // The task holds its own pointers to channel and client, so a later click can replace rx while
  // this task is still running.
  spawn_task(*app.runtime, name, [tx = rx, client = app.http_client, run = std::move(run), repaint = app.repaint] {
    run(*client, tx);
    if (repaint) repaint();
  });
}

}  // namespace

void start_forecast_discussion_fetch(App& app) {
  auto& w = app.point_windows;
  const dezova::RadarSite* site = nullptr;
  if (!app.panes.empty()) {
    // The pane index is clamped to the last pane: with two panes and an active index of 3, pane 1
    // is used. The emptiness check above keeps size() - 1 from wrapping around.
    const auto& pane = app.panes.at(std::min(app.active_pane, app.panes.size() - 1));
    if (pane.site) site = dezova::find_radar_site(*pane.site);
  }
  if (site == nullptr) {
    w.discussion_error = "no site selected";
    return;
  }
  auto channel = base::make_channel<DiscussionReply>();
  if (w.discussion_rx) w.discussion_rx->close();
  w.discussion_rx = channel;
  w.discussion_loading = true;
  w.discussion_error.reset();
  if (!app.runtime || !app.http_client) return;
  spawn_task(*app.runtime, "Forecast discussion",
             [channel, client = SharedClient(app.http_client), lat = static_cast<double>(site->lat),
              lon = static_cast<double>(site->lon), repaint = app.repaint] {
               run_forecast_discussion_task(channel, client, lat, lon);
               if (repaint) repaint();
             });
}

void start_point_forecast(App& app, double lon, double lat, std::chrono::steady_clock::time_point now) {
  auto& w = app.point_windows;
  w.forecast_point = LonLat{lon, lat};
  w.forecast_open = true;
  // Longitude comes first in this function and in LonLat, but the cell key and the tasks take
  // latitude first.
  const ForecastCellKey key = forecast_cell_key(lat, lon);
  // Gauge and observation are asked for before the forecast, because a fresh cached forecast
  // returns early and would skip them.
  point_starts_ask(app, w.gauge_cache, w.gauge_rx, w.gauge_key, key, now, "River gauge",
                   [lat, lon](const base::HttpClient& client, std::shared_ptr<PointGaugeChannel> tx) {
                     run_point_gauge_task(client, lat, lon, std::move(tx));
                   });
  point_starts_ask(app, w.observation_cache, w.observation_rx, w.observation_key, key, now, "Point observation",
                   [lat, lon](const base::HttpClient& client, std::shared_ptr<PointObservationChannel> tx) {
                     run_point_observation_task(client, lat, lon, std::move(tx));
                   });
  // The forecast also drives what the popover shows, so it has its own path: a fresh entry is
  // shown at once, anything else switches the popover to loading.
  const auto cached = w.forecast_cache.find(key);
  if (cached != w.forecast_cache.end() && point_answer_fresh(cached->second.arrived, now)) {
    w.forecast = cached->second.forecast;
    return;
  }
  w.forecast = PointForecastLoading{};
  if (w.forecast_rx) w.forecast_rx->close();
  w.forecast_rx = base::make_channel<PointForecastMessage>();
  w.forecast_key = key;
  if (!app.runtime || !app.http_client) return;
  spawn_task(*app.runtime, "Point forecast",
             [tx = w.forecast_rx, client = app.http_client, lat, lon, repaint = app.repaint] {
               run_point_forecast_task(*client, lat, lon, tx);
               if (repaint) repaint();
             });
}

void take_point_window_answers(App& app, std::chrono::steady_clock::time_point now) {
  auto& w = app.point_windows;
  if (w.discussion_rx) {
    if (auto reply = w.discussion_rx->try_recv()) {
      w.discussion_loading = false;
      w.discussion_rx.reset();
      // A failure sets only the error text; a discussion taken earlier stays in the record.
      if (*reply)
        w.discussion = std::move(**reply);
      else
        w.discussion_error = reply->error();
    }
  }
  if (w.forecast_rx) {
    if (auto message = w.forecast_rx->try_recv()) {
      w.forecast_rx.reset();
      if (auto* forecast = std::get_if<dezova::PointForecast>(&*message)) {
        // The cache gets a copy first, since the next line moves the forecast away. Its age counts
        // from the frame that took it.
        w.forecast_cache[w.forecast_key] = ForecastCacheEntry{now, *forecast};
        w.forecast = std::move(*forecast);
      } else {
        // The error is not cached, so the next click in this cell asks again unless an older entry
        // is still fresh.
        w.forecast = std::get<std::string>(std::move(*message));
      }
    }
  }
  if (w.observation_rx) {
    if (auto observation = w.observation_rx->try_recv()) {
      w.observation_rx.reset();
      w.observation_cache[w.observation_key] = ObservationCacheEntry{now, std::move(*observation)};
    }
  }
  if (w.gauge_rx) {
    if (auto gauge = w.gauge_rx->try_recv()) {
      w.gauge_rx.reset();
      w.gauge_cache[w.gauge_key] = GaugeCacheEntry{now, std::move(*gauge)};
    }
  }
  if (auto answer = w.observed_results.poll()) {
    if (auto* sounding = std::get_if<dezova::ModelSounding>(&*answer))
      w.observed_sounding = std::move(*sounding);
    else
      w.observed_sounding_error = std::get<std::string>(std::move(*answer));
  }
}

}  // namespace gustline
