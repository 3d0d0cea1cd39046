#pragma once
// The application record: the whole state of the window, built once when the
// window opens (new_app) and released when it closes. Only the UI thread
// touches it; background work gets clones of what it needs (the HTTP client,
// a channel's sending end) and answers over channels the frame drains.
//
// Fields are grouped by role. A subsystem that lands adds its fields to the
// group it belongs to; construction gives them their starting values in
// new_app's steps (app/state/construct.cpp).

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/notify/dispatch.hpp"
#include "app/pane/camera.hpp"
#include "app/pane/gridded_layers.hpp"
#include "app/pane/pane.hpp"
#include "app/pane/pane_paint.hpp"
#include "app/pane/pane_tiles.hpp"
#include "app/pane/pane_vector_tiles.hpp"
#include "app/pane/radar_layer.hpp"
#include "app/pane/satellite_time.hpp"
#include "app/render/map_frame.hpp"
#include "app/render/palettes.hpp"
#include "app/render/uploads.hpp"
#include "app/settings/settings.hpp"
#include "app/state/feed_stores.hpp"
#include "app/sync/cloud.hpp"
#include "app/sync/settings_sync.hpp"
#include "app/tasks/layer_fetch.hpp"
#include "app/tasks/radar_messages.hpp"
#include "app/tasks/release_check.hpp"
#include "app/tiles/lru_map.hpp"
#include "base/channel.hpp"
#include "base/http.hpp"
#include "base/result.hpp"
#include "base/runtime.hpp"
#include "dezova/features/geo_feature.hpp"
#include "dezova/products/model_grid.hpp"

namespace dezova {
struct SharedGlmFeed;
class DealiasReferences;
}  // namespace dezova

namespace gustline {

class BacktestProgress;
class MapRenderer;
class MqttService;
struct TileStore;

using Instant = std::chrono::steady_clock::time_point;

// The map overlays and panels with an on/off switch (OverlayKind, in the
// settings' enumerations); the settings key `overlays_on` names the
// switched-on ones.
inline constexpr std::size_t kOverlayKindCount = EnumNames<OverlayKind>::names.size();
inline constexpr const auto& kOverlayKindNames = EnumNames<OverlayKind>::names;
// Exact, case-sensitive.
std::optional<OverlayKind> overlay_kind_from_name(std::string_view name);

using OverlaySwitches = std::array<bool, kOverlayKindCount>;
inline bool& overlay_on(OverlaySwitches& s, OverlayKind k) {
  return s[static_cast<std::size_t>(k)];
}
inline bool overlay_on(const OverlaySwitches& s, OverlayKind k) {
  return s[static_cast<std::size_t>(k)];
}

enum class ToastKind : std::uint8_t { Info = 0, Success = 1, Error = 2 };
struct StatusToast {
  std::string text;
  ToastKind kind = ToastKind::Info;
  Instant at;
};

// What the window shell hands the constructor.
struct GpuState {
  std::string adapter;  // the GL renderer string
  std::uint32_t max_texture_side = 0;
  // Builds the map renderer in the window's current GL context.
  std::function<base::Result<std::shared_ptr<MapRenderer>>()> build_renderer;
};
using HttpClientFactory =
    std::function<base::Result<std::shared_ptr<base::HttpClient>>(const base::HttpClientOptions&)>;
struct CreationContext {
  std::optional<GpuState> gpu;         // none: the window has no GPU rendering
  HttpClientFactory make_http_client;  // empty: the real client
  std::function<void()> repaint;       // asks the window for another frame
};

// Precipitation classes per grid cell (0 rain, 1 snow, 2 ice), bounds west,
// south, east, north.
struct PrecipTypeRaster {
  std::vector<std::uint8_t> classes;
  float nx = 0, ny = 0;
  std::array<float, 4> bounds{};
};

struct DrawStroke {
  std::vector<LonLat> points;
  Rgba color{};
};
struct PendingZone {
  std::vector<LonLat> vertices;
  std::string name;
};
struct PaneCamera {
  double center_x = 0.5, center_y = 0.5, zoom = 8;
};

inline constexpr std::size_t kVolumeCacheEntries = 30;

struct App {
  App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  // The layer requests in flight are cancelled and the result channels
  // closed, so queued fetches are skipped and a task that still answers drops
  // its answer; then the runtime goes: its tasks, with their clones of senders
  // and the HTTP client, are gone before any receiving end is released.
  ~App();

  // 1. Async machinery and shared services
  std::unique_ptr<base::Runtime> runtime;
  std::shared_ptr<base::HttpClient> http_client;  // every task the frame starts
  std::shared_ptr<base::HttpClient> tile_client;  // the User-Agent client of the vector tiles
  std::shared_ptr<TileStore> tile_store;
  std::function<void()> repaint;
  // The MQTT relay and status poll, following the settings (none in a record built by hand).
  std::shared_ptr<MqttService> mqtt;

  // 2. Settings and colour tables
  Settings settings;
  Settings saved_settings;  // as last written; compared with `settings`
  std::optional<Instant> last_settings_check;
  std::optional<Instant> settings_save_retry_at;  // after a failed write
  MomentColorTables color_tables;
  PaletteMap installed_palettes;
  SyncState sync_state;
  std::optional<Tokens> google_tokens;
  std::optional<std::string> crash_report;

  // 3. Panes and view
  std::vector<Pane> panes;  // at least one
  std::size_t active_pane = 0;
  std::optional<Instant> last_goto_poll;
  std::optional<Instant> last_feed_refresh;
  // Satellite lightning: the feed the background polls merge into (made on the
  // first poll) and when the last poll started (app/frame/lightning.hpp).
  std::shared_ptr<dezova::SharedGlmFeed> glm_feed;
  std::optional<Instant> last_glm_poll;
  std::uint8_t spc_outlook_day = 0, spc_outlook_kind = 0, wssi_day = 0, ero_day = 0;
  OverlaySwitches overlays{};
  std::uint32_t max_texture_side = 0;
  bool gpu_wind = true;
  std::uint16_t rotation_track_minutes = 30;
  std::uint16_t mesh_window_minutes = 1440;
  std::array<float, 2> map_viewport_size{};  // the map area as last laid out, points

  // 3a. Map input and tools
  MapTool tool = MapTool::Interrogate;
  std::optional<Instant> last_pinch_at;
  std::vector<DrawStroke> draw_strokes;
  Rgba draw_color{255, 255, 255, 255};
  std::vector<LonLat> zone_vertices;
  std::optional<PendingZone> pending_zone;  // waits for its name
  std::vector<PaneRect> map_overlay_rects;  // floating widgets over the map this frame
  std::optional<std::size_t> selected_marker;
  std::optional<std::size_t> selected_zone;
  std::vector<LonLat> measure_points;  // at most 2
  std::vector<LonLat> section_points;  // at most 2
  bool chase_mode = false;
  std::optional<LonLat> chase_position;
  bool mini_loop_open = false;
  std::optional<PaneCamera> mini_loop_camera;

  // 3b. Map layers: radar build keys by pane, the raster tiles of this frame,
  // the dealiasing references every pane shares, and the map frames handed to
  // the painter this frame (alive until the next frame starts).
  RadarBuildKeys radar_build_keys;
  RasterFrameState raster_frame;
  std::shared_ptr<dezova::DealiasReferences> dealias_references;
  std::vector<std::unique_ptr<PanePaint>> pane_paints;
  // The vector basemap's tiles (none before the window is built) and what of
  // them the renderer holds.
  std::optional<VectorTilePipeline> vector_tiles;
  VectorFrameState vector_frame;
  // The place labels of each pane's view, by pane index, for the label layer.
  std::vector<ViewLabels> view_labels;
  // The image time of the GOES basemaps and its background request.
  SatelliteTimeState satellite;

  // 4. Result channels kept for the life of the record (both ends)
  std::shared_ptr<base::Channel<ReleaseStatus>> release_results = base::make_channel<ReleaseStatus>();
  // Every layer fetch (the standing feeds among them) answers here; the frame
  // drains it into the feed stores (app/frame/feed_results.hpp).
  std::shared_ptr<LayerChannel> layer_results = base::make_channel<LayerAnswer>();
  // The layer requests started and not answered, one wanted per slot; the
  // results pass drops the answers it no longer wants.
  LayerInFlight layer_requests;

  // 4a. Radar data (app/frame/radar_intake.hpp): the radar-data channel, whose
  // sending end every radar task gets a clone of; the decoded volumes by key,
  // shared by every pane and the live stream; the loads started per pane and
  // not answered yet; the keys being fetched ahead; the live stream in flight;
  // the newest scan time the new-scan chime has seen.
  std::shared_ptr<RadarChannel> radar_messages = base::make_channel<RadarFetchMessage>();
  LruMap<std::string, radar_archive::SharedScan> volume_cache{kVolumeCacheEntries};
  std::map<std::size_t, PendingLoad> pending_loads;
  std::set<std::string, std::less<>> prefetching;
  std::optional<LiveStreamRecord> live_stream_of;
  std::optional<base::SysTime> last_chimed_scan;

  // 6. Feed and layer data
  std::vector<dezova::GeoFeature> alert_features;
  SeenSet seen_alert_keys;
  FeedStores feeds;
  // Counted up by every change of what the overlay mesh is built from (the
  // alert features above, the placefile layers); it starts ahead of the mesh's
  // so the first frame builds one.
  std::uint64_t overlay_generation = 1;
  // The mesh of warning polygons and placefile shapes (app/frame/overlay_mesh.hpp),
  // the generation and doubled zoom it was built for, whether it has triangles,
  // and whether a rebuilt mesh still waits to be handed to the renderer.
  OverlayGeometry overlay_mesh;
  std::uint64_t overlay_mesh_generation = 0;
  std::int32_t overlay_mesh_zoom2 = 0;
  bool overlay_mesh_ready = false;
  bool overlay_mesh_upload = false;
  // Gridded overlays by field kind (app/frame/grid_overlays): an entry without
  // a record is a field switched on whose result has not arrived; the window
  // adds and removes entries as fields are switched.
  std::map<GridOverlayKind, std::optional<GridUpload>> grid_overlays;
  // The precipitation classes of the newest precipitation-type field, replaced
  // whole (readers keep the one they hold), and a count of replacements.
  std::shared_ptr<const PrecipTypeRaster> precip_type_raster;
  std::uint32_t precip_type_generation = 0;
  std::uint8_t model_diff_selector = 0;  // which model field the difference shows (0..6)
  std::optional<dezova::ModelGrid> model_diff_grid;
  std::string model_diff_description;
  // The 10 m wind field the feed results install, the stamp the GPU wind
  // texture was last built for (one texture for every pane), and the wind
  // layer's frame time: seconds since the previous frame with the Wind
  // overlay on, at most 0.15.
  WindField wind_field;
  std::optional<WindStamp> wind_texture_key;
  float wind_dt = 0;
  std::optional<Instant> wind_frame_at;

  // 7. Alert and notification state
  std::shared_ptr<QuietQueue> quiet_pending_list = std::make_shared<QuietQueue>();
  std::vector<StatusToast> toasts;
  std::set<std::string, std::less<>> reported_task_names;
  // The rule backtest: the day the rule window asked for (taken by the frame),
  // which rule, and the progress of the latest replay (the window reads it).
  std::optional<std::chrono::sys_days> backtest_request;
  std::size_t backtest_rule_index = 0;
  std::shared_ptr<BacktestProgress> backtest_status;

  // 9. GPU resources of the map (the window's context must be current when
  // they are released)
  std::shared_ptr<MapRenderer> renderer;

  // 10. Window and frame state
  std::uint64_t frame_count = 0;
  std::optional<Instant> previous_frame_at;  // start of the previous frame
  bool previous_focused = true;
  bool show_welcome = false;
  // Set by the settings window's "Download a voice" button; the frame takes it.
  bool voice_download_requested = false;
  ReleaseStatus release_check;
  std::optional<std::string> pending_paste;
  // Inputs the current style was built from (theme step); none before the first.
  struct AppliedStyle {
    UiTheme theme;
    Density density;
    std::optional<Rgb> accent;
    bool os_dark;
    bool operator==(const AppliedStyle&) const = default;
  };
  std::optional<AppliedStyle> applied_style;
  float applied_ui_scale = 0;
  float ui_zoom = 1.0f;  // the zoom the UI is drawn at (fonts and sizes)
  bool started_hidden = false;
  bool user_active = false;
};

// Builds the record; see construct.cpp for its steps. A window without GPU
// rendering or an HTTP client that cannot be built is the one failure,
// reported as a text for the user.
base::Result<std::unique_ptr<App>> new_app(CreationContext context);

// The pane tools and links act on.
inline Pane& active_pane(App& app) {
  return app.panes.at(app.active_pane);
}

// Appends a toast stamped now.
void push_status_toast(App& app, std::string text, ToastKind kind);

}  // namespace gustline
