/*
 * Starts the background requests behind the point windows, takes in their answers and applies what
 * the user did there. Starting a request puts a new channel into the shared PointWindowsState and
 * hands its sending end to a task, which asks for a repaint when it is done. The take_ functions
 * poll those channels without blocking and move what arrived into the fields the windows draw
 * from. For answers cached by cell, the key stored beside the channel decides which entry is
 * filled. apply_point_windows_outcome closes the loop by turning clicks into new requests.
 */
#include "app/ui/point_windows/point_windows_apply.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "app/alerts/cell_tracking.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/point_queries.hpp"
#include "app/platform/folders.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_ui.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/csv_export_save.hpp"
#include "base/fs.hpp"
#include "base/log.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

constexpr std::string_view kPointWindowsLog = "gustline::ui";

// The index is clamped to the last pane: an active_pane of 3 with two panes gives pane 1. The
// empty check has to come first, since size() - 1 would wrap on an empty list. The pointer refers
// into app.panes and holds only while that list is unchanged.
const Pane* point_windows_active_pane(const AppMapState& app) {
  if (app.panes.empty()) return nullptr;
  return &app.panes.at(std::min(app.active_pane, app.panes.size() - 1));
}

// Asks the cell again unless its cache holds an answer younger than 900 s;
// the request in flight, if any, is closed, so its late answer is dropped.
template <class Cache, class Message, class Run>
void point_windows_ask(const AppServices& app, const Cache& cache, std::shared_ptr<base::Channel<Message>>& rx,
                      ForecastCellKey& asked_key, ForecastCellKey key, std::chrono::steady_clock::time_point now,
                      const char* name, Run run) {
  const auto cached = cache.find(key);
  if (cached != cache.end() && point_answer_fresh(cached->second.arrived, now)) return;
  if (rx) rx->close();
  rx = base::make_channel<Message>();
  // Set together with the channel, because the answer is later filed under this key and not under
  // whatever point is shown by then.
  asked_key = key;
  if (!app.runtime || !app.http_client) return;
  // The task owns its copies of the channel, the client and the repaint callback, so it holds no
  // reference to the services or the state. The repaint comes after run, so that what run sent is
  // already waiting when the new frame polls.
  spawn_task(*app.runtime, name, [tx = rx, client = app.http_client, run = std::move(run), repaint = app.repaint] {
    run(*client, tx);
    if (repaint) repaint();
  });
}

}  // namespace

// A pane without a site and a site the table does not know end in the same error, before any
// channel or loading flag is touched.
void start_forecast_discussion_fetch(AppUi& ui, const AppMapState& map, const AppServices& app) {
  auto& w = ui.ui->point_windows;
  const dezova::RadarSite* site = nullptr;
  if (!map.panes.empty()) {
    const auto& pane = map.panes.at(std::min(map.active_pane, map.panes.size() - 1));
    if (pane.site) site = dezova::find_radar_site(*pane.site);
  }
  if (site == nullptr) {
    w->discussion_error = "no site selected";
    return;
  }
  auto channel = base::make_channel<DiscussionReply>();
  if (w->discussion_rx) w->discussion_rx->close();
  // Polling looks only at this member, so once it is replaced an answer to the earlier request can
  // no longer reach the window.
  w->discussion_rx = channel;
  w->discussion_loading = true;
  // Only the error is cleared; the discussion already on show stays until a new one replaces it.
  w->discussion_error.reset();
  if (!app.runtime || !app.http_client) return;
  spawn_task(*app.runtime, "Forecast discussion",
             [channel, client = SharedClient(app.http_client), lat = static_cast<double>(site->lat),
              lon = static_cast<double>(site->lon), repaint = app.repaint] {
               run_forecast_discussion_task(channel, client, lat, lon);
               if (repaint) repaint();
             });
}

// The three look-ups are independent, each with its own cache, channel and key: with a fresh
// forecast and a gauge answer older than 900 s, only the gauge is asked for again.
void start_point_forecast(AppUi& ui, const AppServices& app, double lon, double lat,
                          std::chrono::steady_clock::time_point now) {
  auto& w = ui.ui->point_windows;
  // The point is stored longitude first, while the cell key and the tasks below take latitude
  // first; swapping them would compile without complaint.
  w->forecast_point = LonLat{lon, lat};
  w->forecast_open = true;
  // Clicks within one cell share this key, so a second click nearby can be served the answer
  // fetched for the first click's exact coordinates.
  const ForecastCellKey key = forecast_cell_key(lat, lon);
  point_windows_ask(app, w->gauge_cache, w->gauge_rx, w->gauge_key, key, now, "River gauge",
                   [lat, lon](const base::HttpClient& client, std::shared_ptr<PointGaugeChannel> tx) {
                     run_point_gauge_task(client, lat, lon, std::move(tx));
                   });
  // The forecast and the observation read the point's metadata through one
  // look-up: the service is asked for it once.
  point_windows_ask(app, w->observation_cache, w->observation_rx, w->observation_key, key, now, "Point observation",
                   [lat, lon, points = app.nws_points, clock = app.clock](const base::HttpClient& client,
                                                                              std::shared_ptr<PointObservationChannel> tx) {
                     // The lambda's own copy of points keeps the shared look-up alive while the
                     // task uses the raw pointer.
                     run_point_observation_task(client, lat, lon, std::move(tx), *clock, points.get());
                   });
  // Unlike the other two answers, the forecast is also held in w->forecast, so a cache hit has to
  // copy it there; the entry itself stays for later clicks.
  const auto cached = w->forecast_cache.find(key);
  if (cached != w->forecast_cache.end() && point_answer_fresh(cached->second.arrived, now)) {
    w->forecast = cached->second.forecast;
    return;
  }
  // Replaces the previous point's forecast at once, so that it is not read as belonging to the new
  // point.
  w->forecast = PointForecastLoading{};
  if (w->forecast_rx) w->forecast_rx->close();
  w->forecast_rx = base::make_channel<PointForecastMessage>();
  w->forecast_key = key;
  if (!app.runtime || !app.http_client) return;
  spawn_task(*app.runtime, "Point forecast",
             [tx = w->forecast_rx, client = app.http_client, lat, lon, repaint = app.repaint,
              points = app.nws_points, clock = app.clock] {
               run_point_forecast_task(*client, lat, lon, tx, *clock, points.get());
               if (repaint) repaint();
             });
}

// The time passed in becomes the arrival stamp of the cache entries, so the 900 s run from the
// frame that took the answer and not from the click.
void take_point_window_answers(AppUi& ui, std::chrono::steady_clock::time_point now) {
  auto& w = ui.ui->point_windows;
  if (w->discussion_rx) {
    if (auto reply = w->discussion_rx->try_recv()) {
      w->discussion_loading = false;
      w->discussion_rx.reset();
      // There are two layers here: the outer optional says that a reply arrived, the inner result
      // whether it succeeded. A failure sets the error and leaves an earlier discussion in place.
      if (*reply)
        w->discussion = std::move(**reply);
      else
        w->discussion_error = reply->error();
    }
  }
  if (w->forecast_rx) {
    if (auto message = w->forecast_rx->try_recv()) {
      w->forecast_rx.reset();
      if (auto* forecast = std::get_if<dezova::PointForecast>(&*message)) {
        // The copy into the cache must come before the move on the next line, or the cache would
        // keep a moved-from forecast.
        w->forecast_cache[w->forecast_key] = ForecastCacheEntry{now, *forecast};
        w->forecast = std::move(*forecast);
      } else {
        // An error is not cached, so the next click in the same cell asks again.
        w->forecast = std::get<std::string>(std::move(*message));
      }
    }
  }
  if (w->observation_rx) {
    if (auto observation = w->observation_rx->try_recv()) {
      w->observation_rx.reset();
      // Assigning through the key overwrites an expired entry, and files the answer under its own
      // cell even if another one is open now.
      w->observation_cache[w->observation_key] = ObservationCacheEntry{now, std::move(*observation)};
    }
  }
  if (w->gauge_rx) {
    if (auto gauge = w->gauge_rx->try_recv()) {
      w->gauge_rx.reset();
      // Failures are cached like any gauge answer: one taken at 0 s is not retried for that cell
      // at 600 s, but is at 1000 s.
      w->gauge_cache[w->gauge_key] = GaugeCacheEntry{now, std::move(*gauge)};
    }
  }
  if (auto answer = w->observed_results.poll()) {
    if (auto* sounding = std::get_if<dezova::ModelSounding>(&*answer))
      w->observed_sounding = std::move(*sounding);
    else
      w->observed_sounding_error = std::get<std::string>(std::move(*answer));
  }
}

// Reads the point and the forecast hour from the state, so callers must set both beforehand.
void start_model_sounding(AppUi& ui, const AppServices& app) {
  auto& w = ui.ui->point_windows;
  if (!w->sounding_point) return;
  auto tx = w->model_sounding_results.start();
  w->model_sounding_loading = true;
  w->sounding_open = true;
  // Clears the old profile, so that it does not stand under a newly chosen hour while the request
  // runs.
  w->model_sounding.reset();
  if (!app.runtime || !app.http_client) return;
  // Point and hour are copied into the task; a later click changes the state but not a request
  // already running.
  const LonLat point = *w->sounding_point;
  app.runtime->spawn([tx = std::move(tx), client = app.http_client, point, hour = w->sounding_model_option,
                      repaint = app.repaint] {
    run_model_sounding_task(tx, *client, point[0], point[1], hour);
    if (repaint) repaint();
  });
}

void open_tropical_product(AppUi& ui, const AppFeeds& feeds, const AppServices& app, std::string_view key,
                           std::uint8_t kind) {
  auto& w = ui.ui->point_windows;
  const auto* storms = feeds.feeds.tropical ? &feeds.feeds.tropical.answer()->storms : nullptr;
  const auto it = storms ? std::find_if(storms->begin(), storms->end(),
                                        [key](const dezova::TropicalStorm& s) { return s.id == key; })
                         : std::vector<dezova::TropicalStorm>::const_iterator{};
  // The order of the test matters: without a feed, it is only a default iterator, and storms must
  // not be dereferenced to compare it.
  if (!storms || it == storms->end()) {
    w->product_text_error = "that storm is no longer being advised on";
    w->product_text.reset();
    return;
  }
  const dezova::TropicalStorm storm = *it;
  // Any kind other than kTropicalAdvisory is treated as the discussion, here and in the choice of
  // address below.
  const std::string_view label = kind == kTropicalAdvisory ? "Advisory" : "Discussion";
  const std::optional<std::string>& url = kind == kTropicalAdvisory ? storm.advisory_url : storm.discussion_url;
  if (!url) {
    w->product_text_error = fmt::format("no {} published for {}", label, storm.name);
    w->product_text.reset();
    return;
  }
  std::string title = fmt::format("{} {} — {}", storm.classification, storm.name, label);
  if (w->product_text_results) w->product_text_results->close();
  w->product_text_results = base::make_channel<dezova::ProductTextResult>();
  w->product_text_loading = true;
  w->product_text_error.reset();
  if (!app.runtime || !app.http_client) return;
  app.runtime->spawn([tx = w->product_text_results, client = app.http_client, url = *url,
                      title = std::move(title), repaint = app.repaint] {
    dezova::fetch_tropical_product_text(client, url, title, tx);
    if (repaint) repaint();
  });
}

// The product text is handled last because a missing channel for it returns from the function.
void take_point_answers(AppUi& ui) {
  auto& w = ui.ui->point_windows;
  if (auto answer = w->model_sounding_results.poll()) {
    w->model_sounding_loading = false;
    if (auto* sounding = std::get_if<dezova::ModelSounding>(&*answer)) {
      w->model_sounding = std::move(*sounding);
      w->model_sounding_error.reset();
    } else {
      // No sounding has to be cleared here, since start_model_sounding already did that when the
      // request began.
      w->model_sounding_error = std::get<std::string>(std::move(*answer));
    }
  }
  if (!w->product_text_results) return;
  if (auto answer = w->product_text_results->try_recv()) {
    w->product_text_results.reset();
    w->product_text_loading = false;
    // A product or an error, never both: a stale product never stands beside
    // an error about another one.
    if (*answer) {
      w->product_text = std::move(answer->value());
      w->product_text_error.reset();
    } else {
      w->product_text.reset();
      w->product_text_error = answer->error();
    }
  }
}

void start_sounding_at(AppUi& ui, const AppMapState& map, const AppServices& app, double lon, double lat) {
  auto& w = ui.ui->point_windows;
  // Hour and point are set before start_model_sounding, which reads both.
  w->sounding_model_option = 0;
  w->sounding_point = LonLat{lon, lat};
  start_model_sounding(ui, app);
  w->model_sounding_error.reset();
  w->observed_sounding_label.clear();
  w->observed_sounding.reset();
  w->observed_sounding_error.reset();
  w->observed_results.drop();  // a late answer to the last click is dropped
  const auto nearest = nearest_upper_air_station(lat, lon);
  if (!nearest) return;  // the point keeps only its model sounding
  auto tx = w->observed_results.start();
  const UpperAirStation station = upper_air_stations()[nearest->index];
  const Pane* pane = point_windows_active_pane(map);
  const std::string volume = pane && pane->scan ? pane->scan->name : std::string();
  const base::SysTime launch = sounding_launch_time(volume, ui.frame_times.wall);
  // The label and the task use the same station and launch, so the label names exactly the
  // sounding asked for, even before it arrives.
  w->observed_sounding_label = observed_sounding_label(station, launch);
  if (!app.runtime || !app.http_client) return;
  spawn_task(*app.runtime, "Observed sounding",
             [tx, client = app.http_client, station, launch, repaint = app.repaint] {
               run_observed_sounding_task(tx, app_dir("cache"), *client, station, launch);
               if (repaint) repaint();
             });
}

void update_point_nowcast(AppUi& ui, const AppMapState& map, const AppFeeds& feeds, const AppServices& app) {
  auto& w = ui.ui->point_windows;
  if (!w->forecast_open || map.panes.empty()) return;
  const Pane& pane = map.panes.at(std::min(map.active_pane, map.panes.size() - 1));
  const LonLat point = w->forecast_point.value_or(LonLat{0, 0});
  // The key goes along with the samples; otherwise a return to live with an unchanged key would
  // match below and leave the nowcast empty.
  if (!pane.live) {
    w->nowcast_key.reset();
    w->nowcast.reset();
    return;
  }
  const auto motion = mean_storm_motion(feeds.feeds.cells.cells);
  if (!motion) return;
  const std::string volume = pane.scan ? pane.scan->name : std::string();
  std::string key = nowcast_key_of(volume, point[0], point[1], *motion);
  // This runs for each frame with the popover open, so an equal key is what spares the sampling.
  if (w->nowcast_key == key) return;
  w->nowcast.reset();
  // Three cases follow. Without a scan this stays an engaged optional around an empty sweep: the
  // key is stored and nothing is sampled. With a scan whose image is not ready it becomes nullopt:
  // the key is not stored, so the next call tries again. With a ready image the key is stored and
  // the samples are taken.
  std::optional<SharedSweep> image = SharedSweep{};
  // The image is built off the frame: the key is kept once it is there.
  if (pane.scan) image = pane_sweep_ready(*pane.scan, 0, pane.tilt, false, {{app.runtime.get(), app.repaint}, nullptr});
  if (!image) return;
  w->nowcast_key = std::move(key);
  if (!*image) return;
  w->nowcast = sample_nowcast(**image, point[0], point[1], *motion);
}

base::Result<std::string> write_product_reader_page(const ProductReaderRequest& request,
                                                    const std::optional<std::filesystem::path>& cache) {
  const auto failed = [](std::string why) {
    base::log_warn(kPointWindowsLog, "reader failed: {}", why);
    return base::fail(std::move(why));
  };
  if (!cache) return failed("no cache directory");
  // The error_code overloads return file system failures as values instead of throwing; a folder
  // that already exists is not an error.
  std::error_code ec;
  std::filesystem::create_directories(*cache, ec);
  if (ec) return failed(ec.message());
  const std::filesystem::path path = *cache / product_reader_file_name(request.title);
  if (auto s =
          base::write_file_atomic(path, product_reader_page(request.title, request.issued, request.text));
      !s)
    return failed(s.error());
  // Only pages of the cache folder go to the desktop's opener.
  const auto absolute = std::filesystem::absolute(path, ec);
  // ec is tested before the second call reuses it. Should that call fail, it returns an empty
  // path, which does not equal the page's folder, so the page is still refused.
  if (ec || absolute.parent_path() != std::filesystem::absolute(*cache, ec))
    return failed("page outside the cache folder");
  return absolute.string();
}

void open_product_reader_or_say(AppUi& app, AppServices& services, const ProductReaderRequest& request,
                                ActionHost& host) {
  services.user_file_writer.queue(
      services.runtime.get(), [request, cache = app_dir("cache"), pages = app.ui->point_windows->reader_pages,
                               repaint = services.repaint] {
        // Pages share one channel that is not replaced per request, so two quick reads both get
        // opened, and the task's copy keeps the channel alive.
        pages->send(write_product_reader_page(request, cache));
        if (repaint) repaint();
      });
  // Written at once without a runtime: opened in the same step.
  take_product_reader_pages(app, host);
}

void take_product_reader_pages(AppUi& app, ActionHost& host) {
  // Drains all waiting pages in one call, as several may have been written since the last frame.
  while (auto page = app.ui->point_windows->reader_pages->try_recv()) {
    if (*page)
      host.open_address(product_reader_file_url(**page));
    else
      push_status_toast(app, fmt::format("Couldn't write the reading page \u2014 {}", page->error()),
                        ToastKind::Error);
  }
}

void apply_point_windows_outcome(AppUi& app, const AppMapState& map, const AppFeeds& feeds, AppServices& services,
                                 const PointWindowsOutcome& outcome, ActionHost& host) {
  auto& ui = app.ui->point_windows;
  if (const auto& d = outcome.discussion) {
    if (d->read) open_product_reader_or_say(app, services, *d->read, host);
    if (d->refresh) start_forecast_discussion_fetch(app, map, services);
  }
  if (const auto& t = outcome.tropical) {
    if (t->select) ui->selected_tropical_storm = *t->select;
    if (t->kind) ui->tropical_product_kind = static_cast<std::uint8_t>(*t->kind);
    // The request carries its own storm and kind, so it does not depend on the selection stored
    // just above.
    if (t->request)
      open_tropical_product(app, feeds, services, t->request->storm, static_cast<std::uint8_t>(t->request->kind));
    if (t->read) open_product_reader_or_say(app, services, *t->read, host);
  }
  if (const auto& s = outcome.sounding) {
    // Tests presence, not value: an engaged optional holding false is how the switch is turned
    // off.
    if (s->show_observed) ui->show_observed_sounding = *s->show_observed;
    if (s->forecast_hour) {
      // Stored first, because start_model_sounding takes the hour from the state.
      ui->sounding_model_option = *s->forecast_hour;
      start_model_sounding(app, services);
    }
    if (s->csv) apply_csv_export(services, *s->csv);
  }
}

}  // namespace gustline
