// new_app: the application constructor. The window shell calls it once, on
// the main thread, before it makes the window (so the record's first requests
// leave while the window and its GL context come up), and gives it the GPU
// state (attach_gpu) once the context is there, before the first frame. The steps run in a fixed order; each
// one names what it builds. Steps of subsystems that have not landed yet
// (the 3D view's GPU record, terrain, MQTT, speech, the standing feeds) are
// not taken.

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/alerts/mqtt.hpp"
#include "app/alerts/sounds.hpp"
#include "app/alerts/speech.hpp"
#include "app/crash/crash_report.hpp"
#include "app/platform/desktop_notify.hpp"
#include "app/platform/folders.hpp"
#include "app/render/mercator.hpp"
#include "app/settings/settings_file.hpp"
#include "app/state/app.hpp"
#include "app/tiles/cache_trim.hpp"
#include "app/state/deep_links.hpp"
#include "app/state/settings_copy.hpp"
#include "app/state/standing_feeds.hpp"
#include "app/state/state_files.hpp"
#include "app/tiles/tile_store.hpp"
#include "base/exception_words.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"
#include "dezova/features/radar_sites.hpp"
#include "dezova/feeds/alerts/active_alerts.hpp"
#include "dezova/feeds/alerts/event_key.hpp"

#ifndef GUSTLINE_PROJECT_URL
#define GUSTLINE_PROJECT_URL "https://github.com/gustline/gustline"
#endif

namespace gustline {
namespace {

constexpr std::string_view kAppStateLog = "gustline::app";

// The view a first start without a known site opens on (97.28 W, 35.33 N).
constexpr double kFallbackCenterX = 0.22977777777777778;
constexpr double kFallbackCenterY = 0.394976519131446;

PaneSnap snap(dezova::Moment moment, bool srv, double lon, double lat, double zoom, std::uint64_t tilt) {
  PaneSnap p;
  p.moment = moment;
  p.srv = srv;
  // The theme's own basemap, whichever theme the user picks.
  p.basemap = std::string(basemap_key(BasemapKind::automatic));
  p.lon = lon;
  p.lat = lat;
  p.zoom = zoom;
  p.tilt = tilt;
  return p;
}

// The three layouts a first start offers.
Workspace workspace(std::string name, std::vector<PaneSnap> panes, StringList overlays, bool linked) {
  Workspace w;
  w.name = std::move(name);
  w.panes = std::move(panes);
  w.overlays_on = std::move(overlays);
  w.link_cameras = linked;
  w.adopt_site = linked;
  return w;
}

std::vector<Workspace> default_workspaces() {
  using M = dezova::Moment;
  Workspace chase = workspace(
      "Chase",
      {snap(M::Reflectivity, false, -97.5, 35.5, 7.5, 0), snap(M::Velocity, true, -97.5, 35.5, 7.5, 0)},
      {"Alerts", "Cells", "Spotters", "StormReports", "Tds"}, true);
  Workspace national = workspace("National overview", {snap(M::Reflectivity, false, -97.0, 38.5, 4.0, 0)},
                                 {"Alerts", "StormReports", "Fronts"}, false);
  national.fields_on = {"mrms"};
  national.panes[0].fields_on = {"mrms"};
  std::vector<PaneSnap> tilts;
  for (std::uint64_t tilt = 0; tilt < 4; ++tilt)
    tilts.push_back(snap(M::Reflectivity, false, -97.5, 35.5, 7.5, tilt));
  Workspace analysis = workspace("Analysis", std::move(tilts), {"Alerts", "Cells", "RangeRings"}, true);
  return {std::move(chase), std::move(national), std::move(analysis)};
}

base::Result<std::shared_ptr<base::HttpClient>> real_client(const base::HttpClientOptions& options) {
  return std::make_shared<base::HttpClient>(options);
}

// The first pane: the start view, else the last view, when its site is
// known; otherwise the default site at zoom 8.
Pane first_pane(const Settings& s) {
  const auto& view = s.start_view ? s.start_view : s.last_view;
  std::optional<Pane> pane;
  if (view && dezova::find_radar_site(view->site)) {
    pane = new_pane(view->site, view->x, view->y, view->zoom);
  } else if (const auto* site = dezova::find_radar_site(s.default_site)) {
    pane = new_pane(s.default_site, mercator_x(site->lon), mercator_y(site->lat), 8.0);
  } else {
    pane = new_pane(s.default_site, kFallbackCenterX, kFallbackCenterY, 8.0);
  }
  pane->smooth = s.smooth_radar;
  // A basemap the settings name is kept; without one the map follows the
  // theme, so a light theme never starts over a dark map.
  pane->basemap = s.basemap.empty() ? BasemapKind::automatic : basemap_kind_from_key(s.basemap);
  return std::move(*pane);
}

base::Result<std::unique_ptr<App>> construct(CreationContext& ctx) {
  auto app = std::make_unique<App>();
  App& a = *app;
  a.repaint = ctx.repaint;
  const HttpClientFactory make_client = ctx.make_http_client ? ctx.make_http_client : real_client;

  // 2. Async runtime: a worker per core, the window's blocking pool.
  base::RuntimeOptions rt;
  rt.worker_threads = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  rt.blocking_threads = kWindowBlockingThreads;
  a.runtime = std::make_unique<base::Runtime>(rt);

  // 3, 4. GPU state and the map renderer, unless the window gives them once
  // its context is up (attach_gpu).
  if (ctx.gpu) {
    if (auto attached = attach_gpu(a, *ctx.gpu); !attached) return std::unexpected(std::move(attached.error()));
  } else if (!ctx.gpu_attached_later) {
    return base::fail("no GPU rendering: the window has no OpenGL 3.3 context");
  }

  // 5, 6. Settings, with the default workspaces on a first start.
  auto loaded = load_settings_reporting(IdFillSave::ByCaller);
  a.settings = std::move(loaded.settings);
  if (!loaded.report.whole) a.settings_read_notice = settings_read_notice(loaded.report);
  bool save = loaded.ids_filled;
  if (a.settings.workspaces.empty() && !a.settings.seeded_workspaces) {
    a.settings.workspaces = default_workspaces();
    a.settings.seeded_workspaces = true;
    save = true;
  }
  if (save) a.settings_saves.request(a.runtime.get(), a.settings, a.repaint);
  // The copy the save check compares with is what the file holds: until the
  // writer answers for the save just asked, not these settings (a failed
  // save then stays a difference, and is tried again).
  Settings on_disk = save ? default_settings() : a.settings;

  // 8, 9. Alerts still current from the last run, and their keys; zone
  // outlines of the alerts are kept beside them.
  if (const auto cache = app_dir("cache")) dezova::set_zone_cache_folder(*cache);
  a.alert_features = load_alert_snapshot(
      std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()));
  for (const auto& f : a.alert_features)
    if (f.alert) a.seen_alert_keys.insert(dezova::alert_event_key(*f.alert));

  // 11. Held notifications.
  a.quiet_pending_list->entries = a.settings.quiet_pending;

  // 12 to 14, 17. Cache caps and the start-up trims.
  const CacheCaps caps{cache_cap_bytes(a.settings.volume_cache_mb, kDefaultVolumeCacheCap),
                       cache_cap_bytes(a.settings.tile_disk_cache_mb, kDefaultVectorTileCacheCap)};
  const auto cache_folder = app_dir("cache");
  if (cache_folder) start_cache_trims(*a.runtime, *cache_folder, caps);

  // 15. Raster tile store.
  a.tile_store = std::make_shared<TileStore>(
      spawn_tile_store(*a.runtime, tile_store_config(a.settings.tile_disk_cache_mb)));

  // 16. The User-Agent client of the vector tiles.
  base::HttpClientOptions ua;
  ua.user_agent = "Mozilla/5.0 (compatible; gustline/0.0; +" GUSTLINE_PROJECT_URL ")";
  ua.timeout = std::chrono::seconds(30);
  ua.connect_timeout = std::chrono::seconds(10);
  auto tile_client = make_client(ua);
  if (!tile_client) return base::fail("cannot build the HTTP client: " + tile_client.error());
  a.tile_client = std::move(*tile_client);
  // The vector tile cache folder is pruned by the start-up trims above, so
  // the pipeline is given it only after it is built (it would prune again).
  a.vector_tiles = make_vector_tile_pipeline(*a.runtime, a.tile_client, VectorPipelineConfig{}, a.repaint);
  if (cache_folder) a.vector_tiles->cache_folder = *cache_folder / "vector";

  // 20. The shared client of every task the frame starts; a plain default
  // client when that cannot be built.
  base::HttpClientOptions shared;
  shared.timeout = std::chrono::seconds(30);
  shared.connect_timeout = std::chrono::seconds(10);
  auto client = make_client(shared);
  if (!client) client = make_client({});
  if (!client) return base::fail("cannot build the default HTTP client: " + client.error());
  a.http_client = std::move(*client);

  // 21, 22. The first pane; the copy of the settings as loaded.
  a.panes.push_back(first_pane(a.settings));
  a.saved_settings = std::move(on_disk);

  // 23, 33. Colour tables of the configured palettes.
  a.color_tables = load_configured_color_tables(resolve_moment_palettes(a.settings));
  a.installed_palettes = a.settings.palettes;

  // 25 to 27. State of the last run.
  a.cloud = open_cloud_session(app_dir("config"));
  // The record outlives its session; the copy saved is the live one.
  a.cloud.save_settings = [&a](const Settings&) { request_settings_save(a, a); };
  a.cloud.write_state = [&a](CloudSession::StateFile file, std::function<void()> write) {
    a.cloud_file_writers[static_cast<std::size_t>(file)].post(a.runtime.get(), std::move(write));
  };
  // The start's readers take these files leniently (keys optional, unknown ones skipped).
  a.cloud.tokens = load_google_tokens();
  a.cloud.sync_state = load_sync_state();
  a.crash_report = read_last_panic_report();

  // 29. CPU wind switch.
  if (const char* v = std::getenv("GUSTLINE_CPU_WIND"); v && base::is_valid_utf8(v)) a.gpu_wind = false;

  // 30, 31. Record defaults and the overlay switches of the settings.
  for (auto k : {OverlayKind::Alerts, OverlayKind::Mds, OverlayKind::Cells, OverlayKind::Tracks,
                 OverlayKind::RadarSites})
    overlay_on(a.overlays, k) = true;
  switch_on_named_overlays(a.overlays, a.settings.overlays_on);

  // 34, 35. Deep links: the environment's first, then the hand-off file's.
  std::optional<std::string> linked;
  if (const char* link = std::getenv("GUSTLINE_GOTO"); link && base::is_valid_utf8(link))
    linked = apply_goto_link(a, link);
  if (auto handed = take_pending_goto_link(a)) linked = std::move(handed);
  // A link's view shows at once, never under the welcome (which then counts
  // as dealt with, as when it is closed). One that named a radar on a fresh
  // profile did the welcome's one job: its site becomes the default the
  // welcome would have asked for.
  if (linked && !a.settings.setup_done) {
    if (!linked->empty()) a.settings.default_site = *linked;
    base::log_info("gustline::app", "a link opened the window on a fresh profile: no welcome");
  }
  a.ui = UiHandle(a.settings.setup_done || linked.has_value());

  // The MQTT relay, when a broker is configured; it connects on its own
  // threads, and the settings check restarts it when its settings change.
  a.mqtt = std::make_shared<MqttService>();
  a.mqtt->update(a.settings);

  // Where the alert machinery's notifications, sounds and speech go; the
  // rollup's summary is flushed by a runtime timer.
  base::Runtime* runtime = a.runtime.get();
  DispatcherParts parts;
  parts.quiet = a.quiet_pending_list;
  parts.desktop = desktop_notify_on(*a.runtime, show_gustline_notification);
  parts.deliveries = std::make_shared<DeliveryService>(*a.runtime, a.http_client);
  parts.schedule = [runtime](std::chrono::milliseconds delay, std::function<void()> job) {
    (void)runtime->after(delay, std::move(job));
  };
  parts.mqtt = [mqtt = a.mqtt.get()](std::string_view prefix, std::string payload) {
    if (const auto relay = mqtt->client())
      mqtt_publish(*relay, mqtt_topic_prefix(prefix) + "/alerts", std::move(payload), false);
  };
  auto notifier = std::make_shared<Dispatcher>(std::move(parts));
  a.feeds.outputs.notify = [notifier](const Settings& settings, const std::string& title,
                                      const std::string& body,
                                      bool urgent) { notifier->dispatch(settings, title, body, urgent); };
  a.feeds.outputs.play_sound = [runtime](const AlertSound& sound, float volume) {
    play_alert_sound(*runtime, sound, volume);
  };
  // The speech program and voice as the caller's settings hold them when the text is spoken.
  a.feeds.outputs.speak = [runtime](const Settings& settings, const std::string& text) {
    speak_async(*runtime, piper_config(settings.piper_path, settings.piper_voice), text);
  };
  a.feeds.outputs.bell = [] {
    std::fputc('\a', stdout);
    std::fflush(stdout);
  };

  // The first standing-feed refresh, before the first frame.
  refresh_standing_feeds(a, a, a, a, std::chrono::steady_clock::now());
  return app;
}

}  // namespace

base::Status attach_gpu(App& a, const GpuState& gpu) {
  base::log_info(kAppStateLog, "gpu: {} (OpenGL 3.3 core)", gpu.adapter);
  a.max_texture_side = gpu.max_texture_side;
  // The map renderer, kept with the record and drawn by every pane.
  if (gpu.build_renderer) {
    auto renderer = gpu.build_renderer();
    if (!renderer) return base::fail("cannot build the map renderer: " + renderer.error());
    a.renderer = std::move(*renderer);
  }
  return {};
}

App::~App() {
  dialog_stop.request_stop();
  layer_requests.cancel_all();
  if (layer_results) layer_results->close();
  if (radar_messages) radar_messages->close();
  if (release_results) release_results->close();
  if (runtime) runtime->shutdown();
}

void push_status_toast(AppUi& app, std::string text, ToastKind kind) {
  push_toast(app.toasts, std::move(text), kind, std::chrono::steady_clock::now());
}

base::Result<std::unique_ptr<App>> new_app(CreationContext context) {
  // A step that throws (a thread that cannot start, a client library that
  // refuses to initialise) stops the start with its text, not a crash.
  try {
    return construct(context);
  } catch (const std::exception& e) {
    return base::fail("cannot start the window: " + base::exception_words(e));
  }
}

}  // namespace gustline
